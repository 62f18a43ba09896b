// The one reset of all static state: registered resets run stage by stage, the before-engine
// stage while the scene's objects still exist, the engine's and the platform's own resets next,
// every later stage after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/StaticReset.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"

namespace {

std::vector<std::string> g_order;
engine::Ref<engine::GameObject> g_object;
bool g_objectAliveAt[3] = {false, false, false};
bool g_prefsKeptAt[3] = {false, false, false};

// Registered in reverse stage order: the stage decides when each runs, not the registration.
const Tamri::StaticReset kLate(
    "test-late", [] { g_order.push_back("services"); }, Tamri::StaticReset::Stage::Services);
const Tamri::StaticReset kMiddle(
    "test-middle",
    [] {
    g_order.push_back("framework");
    g_objectAliveAt[2] = static_cast<bool>(g_object);
    g_prefsKeptAt[2] = engine::PlayerPrefs::HasKey("K");
    },
    Tamri::StaticReset::Stage::Framework);
// Last of the platform's stage: after every reset of the engine and the platform.
const engine::StaticReset kPlatformLast(
    "test-platform-last",
    [] {
    g_order.push_back("platform");
    g_objectAliveAt[1] = static_cast<bool>(g_object);
    g_prefsKeptAt[1] = engine::PlayerPrefs::HasKey("K");
    },
    engine::StaticReset::Stage::Platform, 1000);
const Tamri::StaticReset kEarly(
    "test-early",
    [] {
    g_order.push_back("before-engine");
    g_objectAliveAt[0] = static_cast<bool>(g_object);
    g_prefsKeptAt[0] = engine::PlayerPrefs::HasKey("K");
    },
    Tamri::StaticReset::Stage::BeforeEngine);

class Counter : public Tamri::MonoSingleton<Counter> {};

TEST(StaticResetTest, StagesRunInOrderAroundTheEnginesAndPlatformsResets) {
    Tamri::ResetAll();
    g_order.clear();
    g_object = engine::GameObject::Create("held");
    engine::PlayerPrefs::SetInt("K", 3);
    Tamri::ResetAll();
    EXPECT_EQ(g_order, (std::vector<std::string>{"before-engine", "platform", "framework", "services"}));
    EXPECT_TRUE(g_objectAliveAt[0] && g_prefsKeptAt[0])
        << "the before-engine stage still reaches the scene's objects and the store";
    EXPECT_FALSE(g_objectAliveAt[1] || g_prefsKeptAt[1]) << "the engine's resets run before the platform's stage ends";
    EXPECT_FALSE(g_objectAliveAt[2] || g_prefsKeptAt[2]) << "later stages run after the engine's and the platform's";
}

TEST(StaticResetTest, ASingletonTypeRegistersOnFirstUse) {
    Tamri::ResetAll();
    // The registration lasts for the process: only this test makes a Counter, and it registers
    // the first time it runs (a repeated run finds it registered already).
    static bool s_registered = false;
    const int before = Tamri::StaticReset::Count();
    ASSERT_NE(Counter::Instance(), nullptr);
    EXPECT_EQ(Tamri::StaticReset::Count(), before + (s_registered ? 0 : 1));
    s_registered = true;
    const int once = Tamri::StaticReset::Count();
    ASSERT_NE(Counter::Instance(), nullptr);
    EXPECT_EQ(Tamri::StaticReset::Count(), once) << "once per type";
    Tamri::ResetAll();
    EXPECT_FALSE(Counter::IsInstantiated()) << "the reset forgot the destroyed instance";
    EXPECT_NE(Counter::Instance(), nullptr) << "and a new one can be made";
    Tamri::ResetAll();
}

} // namespace
