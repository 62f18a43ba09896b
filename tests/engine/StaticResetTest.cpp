// The one registry of resets: stage by stage, by place within a stage, in registration order for
// one place; an owner registered by a reset runs from its own stage on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/StaticReset.h"

namespace {

using Stage = engine::StaticReset::Stage;

std::vector<std::string> g_order;
bool g_registeredLate = false;

// Registered in another order than they run: the stage and the place decide, and the registration
// only between owners of one place.
const engine::StaticReset kAboveSecond(
    "test-above-2", [] { g_order.push_back("above 2"); }, Stage::Above, 2);
const engine::StaticReset kPlatform(
    "test-platform", [] { g_order.push_back("platform"); }, Stage::Platform, 90);
const engine::StaticReset kAboveFirst(
    "test-above-1", [] { g_order.push_back("above 1"); }, Stage::Above, 1);
const engine::StaticReset kAboveFirstToo(
    "test-above-1 too", [] { g_order.push_back("above 1 too"); }, Stage::Above, 1);
const engine::StaticReset kEngine(
    "test-engine",
    [] {
    g_order.push_back("engine");
    if (g_registeredLate) return;
    g_registeredLate = true;
    engine::StaticReset::Register(
        "test-late-before", [] { g_order.push_back("late before"); }, Stage::BeforeEngine, 0);
    engine::StaticReset::Register(
        "test-late-above", [] { g_order.push_back("late above"); }, Stage::Above, 0);
    },
    Stage::Engine, 90);
const engine::StaticReset kBefore(
    "test-before", [] { g_order.push_back("before"); }, Stage::BeforeEngine, 0);

TEST(StaticResetTest, RunsByStageThenPlaceThenRegistration) {
    const bool first = !g_registeredLate;
    g_order.clear();
    engine::StaticReset::RunAll();
    if (first) {
        // The owners the engine's reset registered: the stage before it has run, the later one
        // has not.
        EXPECT_EQ(g_order, (std::vector<std::string>{"before", "engine", "platform", "late above", "above 1",
                                                     "above 1 too", "above 2"}));
    }
    g_order.clear();
    engine::StaticReset::RunAll();
    EXPECT_EQ(g_order, (std::vector<std::string>{"before", "late before", "engine", "platform", "late above", "above 1",
                                                 "above 1 too", "above 2"}));
}

} // namespace
