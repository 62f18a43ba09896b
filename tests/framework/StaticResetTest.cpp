// The one reset of all static state: registered resets run stage by stage, the before-engine
// stage while the scene's objects still exist, every later stage after the engine's own reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"

namespace {

std::vector<std::string> g_order;
engine::Ref<engine::GameObject> g_object;
bool g_objectAliveAt[2] = {false, false};

// Registered in reverse stage order: the stage decides when each runs, not the registration.
const Tamri::StaticReset kLate(
    "test-late", [] { g_order.push_back("services"); }, Tamri::StaticReset::Stage::Services);
const Tamri::StaticReset kMiddle(
    "test-middle",
    [] {
    g_order.push_back("framework");
    g_objectAliveAt[1] = static_cast<bool>(g_object);
    },
    Tamri::StaticReset::Stage::Framework);
const Tamri::StaticReset kEarly(
    "test-early",
    [] {
    g_order.push_back("before-engine");
    g_objectAliveAt[0] = static_cast<bool>(g_object);
    },
    Tamri::StaticReset::Stage::BeforeEngine);

class Counter : public Tamri::MonoSingleton<Counter> {};

TEST(StaticResetTest, StagesRunInOrderAroundTheEnginesReset) {
    Tamri::ResetAll();
    g_order.clear();
    g_object = engine::GameObject::Create("held");
    engine::PlayerPrefs::SetInt("K", 3);
    Tamri::ResetAll();
    EXPECT_EQ(g_order, (std::vector<std::string>{"before-engine", "framework", "services"}));
    EXPECT_TRUE(g_objectAliveAt[0]) << "the before-engine stage still reaches the scene's objects";
    EXPECT_FALSE(g_objectAliveAt[1]) << "later stages run after the objects are gone";
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("K")) << "the engine's own state is reset too";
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
