// Reachability: the override in code, then the setting, then the interfaces.
#include <gtest/gtest.h>

#include "platform/Network.h"
#include "platform/Settings.h"

using platform::Network;
using platform::NetworkReachability;

namespace {

// The settings and the override are static state shared by the whole process, so they are cleared
// both before and after a test.
class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Settings::Reset();
        Network::ClearOverride();
    }
    void TearDown() override {
        platform::Settings::Reset();
        Network::ClearOverride();
    }
};

TEST_F(NetworkTest, OverrideThenSettingThenInterfaces) {
    // The result depends on the machine running the test, so it is kept and compared with later
    // instead of expecting a fixed value.
    const NetworkReachability probed = Network::ProbeInterfaces();
    EXPECT_TRUE(probed == NetworkReachability::NotReachable ||
                probed == NetworkReachability::ReachableViaLocalAreaNetwork)
        << "a desktop has no carrier network";
    EXPECT_EQ(Network::Reachability(), probed);

    // Each setting takes effect at once on the next query, with no restart or refresh.
    platform::Settings::Set("NETWORK_REACHABILITY", 0);
    EXPECT_EQ(Network::Reachability(), NetworkReachability::NotReachable);
    platform::Settings::Set("NETWORK_REACHABILITY", 1);
    EXPECT_EQ(Network::Reachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
    platform::Settings::Set("NETWORK_REACHABILITY", 7);
    EXPECT_EQ(Network::Reachability(), probed) << "a value outside 0..2 is ignored";

    // The setting stays at 0 beneath the override, so clearing the override has to bring back
    // NotReachable and not the probed value.
    platform::Settings::Set("NETWORK_REACHABILITY", 0);
    Network::SetOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(Network::Reachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    ASSERT_TRUE(Network::GetOverride().has_value());
    Network::ClearOverride();
    EXPECT_FALSE(Network::GetOverride().has_value());
    EXPECT_EQ(Network::Reachability(), NetworkReachability::NotReachable);
}

} // namespace
