// NetworkStatus: the reading at creation, the single-instance registration, the real-time polling
// interval and the static field that outlives the component.
#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "framework/MonoSingleton.h"
#include "framework/NetworkStatus.h"
#include "framework/StaticReset.h"
#include "platform/Network.h"

using Tamri::NetworkReachability;
using Tamri::NetworkStatus;
namespace EventEx = Tamri::EventEx;

namespace {

// The observed status is static and outlives every component, so each test starts from a fresh
// value. That also drops observers left by an earlier test, whose fixture they point to. The clock
// is fixed, so time moves only by what Frames passes in.
class NetworkStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tamri::ResetAll();
        engine::Time::SetFixedClock(true);
        NetworkStatus::currentStatus = EventEx::Value<NetworkReachability>();
        platform::Network::SetOverride(NetworkReachability::NotReachable);
        seen.clear();
    }
    // The reset comes first, while the override still stands, so that no live component polls the
    // machine's real network.
    void TearDown() override {
        Tamri::ResetAll();
        platform::Network::ClearOverride();
    }
    // With the default step, ten frames make one second.
    static void Frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(dt);
    }
    EventEx::On<NetworkReachability> Observer() { return EventEx::On<NetworkReachability>(m_observer); }
    NetworkStatus* Create() { return engine::GameObject::Create("NetworkStatus")->AddComponent<NetworkStatus>(); }
    std::vector<NetworkReachability> seen;

private:
    EventEx::On<NetworkReachability> m_observer{[this](NetworkReachability r) { seen.push_back(r); }};
};

// A fresh value already equals NotReachable, so storing the same reading at creation is no change
// and no later poll produces one either.
TEST_F(NetworkStatusTest, NoConnectionAtStartNotifiesNobody) {
    NetworkStatus::currentStatus.AddObserver(Observer(), false);
    EXPECT_FALSE(NetworkStatus::IsInstantiated());
    Create();
    EXPECT_TRUE(NetworkStatus::IsInstantiated()) << "registered as the single instance at creation";
    Frames(10);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(NetworkStatus::currentStatus.value(), NetworkReachability::NotReachable);
}

TEST_F(NetworkStatusTest, ConnectionAtStartIsReadAtCreation) {
    platform::Network::SetOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
    // Added before the component exists, and with no immediate call, so an entry in seen can only
    // come from the reading at creation.
    NetworkStatus::currentStatus.AddObserver(Observer(), false);
    Create();
    EXPECT_EQ(seen, (std::vector<NetworkReachability>{NetworkReachability::ReachableViaLocalAreaNetwork}))
        << "before any frame has run";
    Frames(10);
    EXPECT_EQ(seen.size(), 1u) << "a stable connection notifies once";
}

TEST_F(NetworkStatusTest, PollsOnRealTimeAtItsInterval) {
    NetworkStatus* status = Create();
    status->checkStatusInterval = 0.5f;
    NetworkStatus::currentStatus.AddObserver(Observer(), false);
    Frames(2); // start, first run of the poll
    // Game time stopped: polling goes on by real time.
    engine::Time::SetTimeScale(0.f);

    // A drop that returns within one interval is never seen.
    Frames(1);
    // The first poll ran in frame 2, at 0.2 s, so the next is due near 0.7 s. The connection is up
    // only for frames 4 and 5 and is gone again before that poll reads it.
    platform::Network::SetOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
    Frames(2);
    platform::Network::SetOverride(NetworkReachability::NotReachable);
    Frames(6);
    EXPECT_TRUE(seen.empty());

    // A change that lasts is seen within one interval.
    platform::Network::SetOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
    // Six frames are 0.6 s, longer than the 0.5 s interval, so at least one poll falls among them
    // wherever the last one was. A further poll would read the same value and notify nobody.
    Frames(6);
    EXPECT_EQ(seen, (std::vector<NetworkReachability>{NetworkReachability::ReachableViaCarrierDataNetwork}));
}

TEST_F(NetworkStatusTest, FieldOutlivesTheComponent) {
    platform::Network::SetOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
    NetworkStatus* status = Create();
    Frames(2);
    NetworkStatus::currentStatus.AddObserver(Observer(), false);
    // The object goes away during the next frame, so one frame has to run before the instance can
    // be expected gone.
    engine::Destroy(&status->gameObject());
    Frames(1);
    EXPECT_FALSE(NetworkStatus::IsInstantiated());
    platform::Network::SetOverride(NetworkReachability::NotReachable);
    Frames(10);
    EXPECT_EQ(NetworkStatus::currentStatus.value(), NetworkReachability::ReachableViaLocalAreaNetwork)
        << "no polling without the component; the last value stays";
    // The static update reads the network directly and needs no component. The observer joined
    // after the first reading was stored, so this drop is the only thing it hears.
    NetworkStatus::UpdateNetworkStatus();
    EXPECT_EQ(seen, (std::vector<NetworkReachability>{NetworkReachability::NotReachable})) << "observers kept";
}

} // namespace
