/*
 * Copies the platform's reachability into the static observable, once at creation and then from an
 * interval processor added at start.
 */
#include "framework/NetworkStatus.h"

#include "engine/GameObject.h"
#include "framework/IntervalProcessor.h"
#include "framework/StaticReset.h"

namespace Tamri {

namespace {
const StaticReset kResetNetworkStatus(
    "NetworkStatus", [] { NetworkStatus::currentStatus = EventEx::Value<NetworkReachability>(); },
    StaticReset::Stage::Framework);
} // namespace

void NetworkStatus::UpdateNetworkStatus() { currentStatus.value(platform::Network::Reachability()); }

// Reached only by the registered instance; a duplicate is destroyed first.
void NetworkStatus::OnAwake() { UpdateNetworkStatus(); }

void NetworkStatus::OnStart() {
    m_intervalProcessor = gameObject().AddComponent<IntervalProcessor>();
    m_intervalProcessor->interval(checkStatusInterval);
    m_intervalProcessor->isRealtime(true);
    // The bound method is static, so no target is passed.
    m_intervalProcessor->AddProcessor(EventEx::Bind<&NetworkStatus::UpdateNetworkStatus>());
}

} // namespace Tamri
