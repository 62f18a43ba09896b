#pragma once
// The device's network reachability in one static observable field, so services react when the
// connection comes and goes without asking the platform themselves.
//
//     NetworkStatus::currentStatus.AddObserver(EventEx::Bind<&AdManager::OnNetwork>(this), false);
//     bool offline = NetworkStatus::currentStatus.value() == NetworkReachability::NotReachable;
//
// The scene holds one NetworkStatus object. It registers as its run-long single instance when it
// is created (so IsInstantiated() tells the cloud layer that the status can be trusted), reads the
// status then, and refreshes it every checkStatusInterval seconds of real time (not affected by
// pause or time scale) for as long as it lives. The field is static: it keeps its value and its
// observers across scene reloads and after the component is gone. Main thread only.
#include "framework/EventEx.h"
#include "framework/MonoSingleton.h"
#include "platform/Network.h"

namespace Tamri {

class IntervalProcessor;

using NetworkReachability = platform::NetworkReachability;

class NetworkStatus : public MonoSingleton<NetworkStatus> {
public:
    NetworkStatus() = default;

    // Not reachable (0) until the first refresh; observers hear every change.
    static inline EventEx::Value<NetworkReachability> currentStatus;

    // Seconds of real time between two refreshes.
    float checkStatusInterval = 0.5f;

    // Reads the platform's reachability into currentStatus (observers hear a change only).
    static void UpdateNetworkStatus();

protected:
    void OnAwake() override;
    void OnStart() override;

private:
    IntervalProcessor* m_intervalProcessor = nullptr;
};

} // namespace Tamri
