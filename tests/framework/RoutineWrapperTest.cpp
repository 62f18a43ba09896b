/*
 * Checks the wrappers that start, stop and finish engine routines, one through a runner component
 * and one through a plain object the caller holds, along with timed waits, the interval processor
 * and the destroy timer. A start runs the routine's first step at once, and each later frame runs
 * one more. Routines and finish callbacks write to the same log, so it shows where the callback
 * falls among the steps. The callback runs on a natural end or a finishing stop, at most once, and
 * not after a silent stop, a deactivation or an exception.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FrameworkFixture.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "framework/IntervalProcessor.h"
#include "framework/MonoCoroutine.h"

using namespace Tamri;
using fwtest::Host;
using fwtest::Log;
using Strings = std::vector<std::string>;

namespace {

// Yields n times and then logs its end, so n = 2 takes three steps and n = 0 ends in the first.
// The tag is taken by value because the coroutine keeps its parameters across yields, when a
// caller's temporary would be gone.
engine::Routine Steps(std::string tag, int n) {
    for (int i = 0; i < n; ++i) {
        Log().push_back(tag + std::to_string(i));
        co_yield nullptr;
    }
    Log().push_back(tag + ".end");
}

engine::Routine Throws() {
    // Puts the exception in the second step, so that it is raised during a frame and not inside
    // the start.
    co_yield nullptr;
    throw std::runtime_error("step failed");
}

// Yields a long wait; under a wrapper it must still advance every frame.
engine::Routine YieldsAWait() {
    Log().push_back("w0");
    co_yield engine::WaitForSeconds(5.0);
    Log().push_back("w1");
}

class RoutineWrapperTest : public fwtest::EngineCase {
protected:
    void SetUp() override {
        EngineCase::SetUp();
        host = engine::GameObject::Create("host")->AddComponent<Host>();
    }
    EventEx::On<> Finished(const std::string& tag) {
        return [tag] { Log().push_back(tag + ".finished"); };
    }
    Host* host = nullptr;
    // Empty at first. SafeStartCo fills it, after which the tests also use the runner directly.
    engine::Ref<MonoCoroutine> runner;
};

} // namespace

TEST_F(RoutineWrapperTest, RoutineEndingInItsFirstStepFinishesInsideStartCo) {
    auto h = MonoCoroutineExtension::SafeStartCo(host, runner, Steps("r", 0), Finished("r"));
    EXPECT_FALSE(h.running());
    EXPECT_EQ(Log(), (Strings{"r.end", "r.finished"}));
    EXPECT_FALSE(MonoCoroutineExtension::IsRunning(runner));
    MonoCoroutineExtension::SafeStopCo(host, runner, true); // nothing to stop: no second callback
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(RoutineWrapperTest, RoutineAdvancesOneStepPerFrameAndFinishesOnce) {
    MonoCoroutineExtension::SafeStartCo(host, runner, Steps("r", 2), Finished("r"));
    EXPECT_TRUE(MonoCoroutineExtension::IsRunning(runner));
    // One frame more than needed: r0 ran at the start, the first frame logs r1, the second ends
    // the routine and calls back, and the third must add nothing.
    Frame(3);
    EXPECT_EQ(Log(), (Strings{"r0", "r1", "r.end", "r.finished"}));
    EXPECT_FALSE(runner->isRunning());
    runner->StopCo(true); // after the natural end: nothing
    EXPECT_EQ(Log().size(), 4u);
}

TEST_F(RoutineWrapperTest, SecondStartIsRefusedWhileOneRuns) {
    MonoCoroutineExtension::SafeStartCo(host, runner, Steps("a", 3), Finished("a"));
    // The refused routine does not even run its first step, so neither b0 nor its callback appears
    // in the log.
    auto h = MonoCoroutineExtension::SafeStartCo(host, runner, Steps("b", 1), Finished("b"));
    EXPECT_FALSE(h.running());
    Frame(4);
    EXPECT_EQ(Log(), (Strings{"a0", "a1", "a2", "a.end", "a.finished"}));
}

TEST_F(RoutineWrapperTest, StopWithFinishRunsTheCallbackOnceAndSilentStopNever) {
    MonoCoroutineExtension::SafeStartCo(host, runner, Steps("a", 5), Finished("a"));
    runner->StopCo(true);
    runner->StopCo(true);
    EXPECT_EQ(Log(), (Strings{"a0", "a.finished"}));
    EXPECT_FALSE(runner->isRunning());

    runner->StartCo(Steps("b", 5), Finished("b"));
    runner->StopCo(false);
    Frame(2);
    EXPECT_EQ(Log(), (Strings{"a0", "a.finished", "b0"}));
}

TEST_F(RoutineWrapperTest, FinishCallbackThatStartsTheNextRoutineKeepsItsCallback) {
    MonoCoroutineExtension::SafeStartCo(host, runner, Steps("a", 5), [this] {
        Log().push_back("a.finished");
        // Runs inside the StopCo that ends a. The stopped routine's callback must be detached
        // before it is called; clearing it afterwards would wipe the one just registered for b.
        runner->StartCo(Steps("b", 5), Finished("b"));
    });
    runner->StopCo(true);
    EXPECT_TRUE(runner->isRunning());
    runner->StopCo(true); // the new routine's own callback
    EXPECT_EQ(Log(), (Strings{"a0", "a.finished", "b0", "b.finished"}));
}

TEST_F(RoutineWrapperTest, DisablingTheRunnerStopsSilentlyAndAllowsANewStart) {
    MonoCoroutineExtension::SafeStartCo(host, runner, Steps("a", 5), Finished("a"));
    // Deactivating ends the routine for good. Switching the object back on does not resume it, so
    // a1 is missing from the log.
    runner->gameObject().SetActive(false);
    EXPECT_FALSE(runner->isRunning());
    runner->gameObject().SetActive(true);
    Frame();
    auto h = runner->StartCo(Steps("b", 1), Finished("b"));
    EXPECT_TRUE(h.running());
    Frame();
    EXPECT_EQ(Log(), (Strings{"a0", "b0", "b.end", "b.finished"}));
}

TEST_F(RoutineWrapperTest, ThrowingRoutineLeavesTheRunnerIdleWithoutCallback) {
    MonoCoroutineExtension::SafeStartCo(host, runner, Throws(), Finished("t"));
    EXPECT_TRUE(runner->isRunning());
    Frame();
    EXPECT_FALSE(runner->isRunning());
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(runner->StartCo(Steps("b", 1)).running());
}

TEST_F(RoutineWrapperTest, YieldedWaitsDoNotDelayAWrappedRoutine) {
    MonoCoroutineExtension::SafeStartCo(host, runner, YieldsAWait(), Finished("w"));
    // One frame is enough although the routine yielded a five-second wait: the wrapper steps it
    // each frame and ignores what it yields.
    Frame();
    EXPECT_EQ(Log(), (Strings{"w0", "w1", "w.finished"}));
}

TEST_F(RoutineWrapperTest, ManagedCoroutineGoesIdleWhenItsHostIsDeactivated) {
    ManagedCoroutine mc;
    EXPECT_FALSE(mc.StartCoroutine(nullptr, Steps("x", 1)).running());
    EXPECT_TRUE(mc.StartCoroutine(host, Steps("a", 5), Finished("a")).running());
    EXPECT_FALSE(mc.StartCoroutine(host, Steps("b", 1)).running()); // refused
    host->gameObject().SetActive(false);
    EXPECT_FALSE(mc.isRunning());
    host->gameObject().SetActive(true);
    EXPECT_TRUE(mc.StartCoroutine(host, Steps("c", 5), Finished("c")).running());
    // This stop has no silent form, so c.finished is logged, whereas the deactivation above ended
    // a without its callback.
    mc.StopCoroutine(host); // always finishes
    EXPECT_EQ(Log(), (Strings{"a0", "c0", "c.finished"}));
}

TEST_F(RoutineWrapperTest, WaitsFollowGameTimeAndStandStillWhilePaused) {
    // A wait of zero is over on its first step, without yielding once.
    auto zero = MonoCoroutine::CoWaitForSeconds(0.f);
    EXPECT_FALSE(zero.MoveNext());
    auto managedZero = ManagedCoroutine::CoWaitForSeconds(0.f);
    EXPECT_FALSE(managedZero.MoveNext());

    engine::Time::SetTimeScale(0.f);
    auto wait = MonoCoroutine::CoWaitForSeconds(1.f);
    auto unscaled = MonoCoroutine::CoWaitForUnscaledSeconds(1.f);
    // The waits are stepped by hand, not started on a host, so each MoveNext asks whether the time
    // is up at that moment.
    EXPECT_TRUE(wait.MoveNext());
    EXPECT_TRUE(unscaled.MoveNext());
    Frame(90); // 1.5 s of real time at scale 0
    EXPECT_TRUE(wait.MoveNext());
    EXPECT_FALSE(unscaled.MoveNext());
    engine::Time::SetTimeScale(1.f);
    // 70 frames of 1/60 s are about 1.17 s of game time, enough for the one-second wait that stood
    // still until now.
    Frame(70);
    EXPECT_FALSE(wait.MoveNext());
}

TEST_F(RoutineWrapperTest, IntervalProcessorRunsOnItsFirstFrameThenAfterEachInterval) {
    const double dt = 0.125; // exact in binary: no rounding at the borders
    int runs = 0;
    auto* p = IntervalProcessor::CreateProcessor(&host->gameObject(), 0.5f, {[&] { ++runs; }, nullptr});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(IntervalProcessor::CreateProcessor(nullptr, 0.5f, {}), nullptr);
    Frame(1, dt);
    EXPECT_EQ(runs, 1);
    Frame(3, dt); // 0.375 s after the first run
    EXPECT_EQ(runs, 1);
    Frame(1, dt); // 0.5 s after it
    EXPECT_EQ(runs, 2);
    p->ClearProcessor();
    // A full second, two intervals, in which a cleared processor must not run.
    Frame(8, dt);
    EXPECT_EQ(runs, 2);
}

TEST_F(RoutineWrapperTest, DestroyTimerCountsFromTheLatestEnabling) {
    auto* go = engine::GameObject::Create("timed");
    auto* timer = go->AddComponent<MonoDestroyTimer>();
    // With this set the timer deactivates its object when the time is up. The second object below
    // leaves it unset and is destroyed.
    timer->m_bDisable = true;
    Frame(30);
    go->SetActive(false);
    go->SetActive(true); // counts again from here
    // 75 frames after creation but only 45 since the enabling. The next 20 bring that to 65, about
    // 1.08 s, and the timer fires; counted from creation it would have fired before this check.
    Frame(45);
    EXPECT_TRUE(go->activeSelf());
    Frame(20);
    EXPECT_FALSE(go->activeSelf());

    auto* doomed = engine::GameObject::Create("doomed");
    doomed->AddComponent<MonoDestroyTimer>();
    engine::Ref<engine::GameObject> ref(doomed);
    Frame(70);
    EXPECT_FALSE(ref);
}
