/*
 * Checks how the engine runs coroutines: when their steps fall within a frame, what ends them, and
 * how they wait for requests, timers, signals and one another. A Host component starts a Routine,
 * whose first step runs at once, and later frames step it between the update and late update
 * passes. Steps writes each step to the shared log, and Alive counts coroutine frames still in
 * existence, so a test sees both the order of work and whether an ended routine was freed. The
 * last tests read what a frame notes about the next moment it is needed.
 */
#include <functional>
#include <memory>
#include <stdexcept>

#include "EngineFixture.h"
#include "engine/Routine.h"
#include "engine/ui/Tween.h"

using namespace engine;
using namespace enginetest;
using Strings = std::vector<std::string>;

namespace {

// Counts live coroutine frames: a routine holds one while it has not been destroyed.
struct Alive {
    static int& count() {
        static int n = 0;
        return n;
    }
    Alive() { ++count(); }
    ~Alive() { --count(); }
};

// Logs one entry per step and ".end" in the step after the last yield: with n = 2 the steps log
// r0, r1 and r.end, and with n = 0 the routine ends in its first step. The tag is taken by value
// so that the coroutine keeps its own copy between steps.
Routine Steps(std::string tag, int n) {
    Alive alive;
    for (int i = 0; i < n; ++i) {
        Log().push_back(tag + std::to_string(i));
        co_yield nullptr;
    }
    Log().push_back(tag + ".end");
}

// A polled request: done once `done` is set.
struct FakeRequest : IEnumerator {
    bool done = false;
    int polls = 0;
    // True means still pending. Each call is counted, so a test can tell how often the scheduler
    // asked.
    bool MoveNext() override {
        ++polls;
        return !done;
    }
};

class Stepper : public Recorder {
public:
    using Recorder::Recorder;
};

} // namespace

TEST_F(EngineTest, FirstStepRunsInsideStartAndThenOncePerFrameAfterUpdates) {
    auto* s = GameObject::Create("s")->AddComponent<Stepper>("s");
    RoutineHandle h;
    // r0 is logged before StartRoutine returns, which places it between s.Start and s.Update in
    // the log below.
    s->onStart = [&] { h = s->StartRoutine(Steps("r", 2)); };
    Frame();
    // Started in the start pass: not stepped again in that frame.
    EXPECT_EQ(Log(), (Strings{"s.Create", "s.Enabled", "s.Start", "r0", "s.Update", "s.LateUpdate"}));
    EXPECT_TRUE(h.running());
    Log().clear();
    Frame();
    // The second step falls after the update pass and before the late update pass.
    EXPECT_EQ(Log(), (Strings{"s.Update", "r1", "s.LateUpdate"}));
    Log().clear();
    Frame();
    EXPECT_EQ(Log(), (Strings{"s.Update", "r.end", "s.LateUpdate"}));
    EXPECT_FALSE(h.running());
    EXPECT_EQ(Alive::count(), 0);
}

TEST_F(EngineTest, RoutineThatEndsInItsFirstStepIsNotRunning) {
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    RoutineHandle r = h->StartRoutine(Steps("r", 0));
    // No frame has run: the whole body finished inside StartRoutine, and the handle it returned
    // has already ended.
    EXPECT_EQ(Log(), (Strings{"r.end"}));
    EXPECT_FALSE(r.running());
    EXPECT_EQ(Alive::count(), 0);
}

// One way of ending a routine, with a name that is shown when its case fails.
struct EndCase {
    const char* name;
    std::function<void(Host*)> act;
};

TEST_F(EngineTest, RoutinesEndWhenTheirHostIsDisabledDeactivatedOrDestroyed) {
    const std::vector<EndCase> cases = {
        {"component disabled", [](Host* h) { h->SetEnabled(false); }},
        {"object deactivated", [](Host* h) { h->gameObject().SetActive(false); }},
        {"parent deactivated", [](Host* h) { h->transform().parent()->gameObject().SetActive(false); }},
        {"component destroyed", [](Host* h) { Destroy(h); }},
        {"object destroyed", [](Host* h) { Destroy(&h->gameObject()); }},
        {"stopped", [](Host* h) { h->StopAllRoutines(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one test body, so the engine and the log are cleared by hand between
        // them.
        Engine::Reset();
        Log().clear();
        auto* parent = GameObject::Create("p");
        auto* h = GameObject::Create("h", &parent->transform())->AddComponent<Host>();
        // With 100 steps the routine cannot finish by itself in the four frames, so it stops only
        // through the action.
        RoutineHandle r = h->StartRoutine(Steps("r", 100));
        Frame();
        ASSERT_TRUE(r.running());
        c.act(h);
        Frame(3);
        EXPECT_FALSE(r.running());
        EXPECT_EQ(Alive::count(), 0) << "the coroutine frame is freed";
        // r0 comes from the start and r1 from the frame before the action. No r2 may follow in the
        // three frames after it.
        EXPECT_EQ(Log(), (Strings{"r0", "r1"}));
    }
}

// The scheduler reuses the bookkeeping of ended routines: a handle kept from an ended routine
// must neither read as running nor reach the routine that took its place.
TEST_F(EngineTest, HandleOfAnEndedRoutineStaysEndedWhenItsPlaceIsReused) {
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    // Logs a0 at the start and ends in the first frame, so its bookkeeping is free for reuse when
    // the new routines begin.
    RoutineHandle old = h->StartRoutine(Steps("a", 1));
    Frame(2);
    ASSERT_FALSE(old.running());
    std::vector<RoutineHandle> fresh;
    for (int i = 0; i < 4; ++i) fresh.push_back(h->StartRoutine(Steps("b" + std::to_string(i) + "_", 3)));
    for (const auto& f : fresh) {
        EXPECT_TRUE(f.running());
        EXPECT_FALSE(f == old);
    }
    EXPECT_FALSE(old.running());
    h->StopRoutine(old);
    RoutineHandle copy = fresh[0];
    EXPECT_TRUE(copy == fresh[0]);
    for (const auto& f : fresh) EXPECT_TRUE(f.running()) << "a stale handle stops nothing";
    // Each new routine took its first step at the start. Two frames give the steps numbered 1 and
    // 2, and the third reaches the end.
    Frame(3);
    for (const auto& f : fresh) EXPECT_FALSE(f.running());
    EXPECT_EQ(Alive::count(), 0);
}

TEST_F(EngineTest, StartIsRefusedOnAnInactiveHost) {
    auto* go = GameObject::Create("h");
    auto* h = go->AddComponent<Host>();
    go->SetActive(false);
    // The refused routine never runs its body: nothing is logged and no coroutine frame is left
    // behind.
    RoutineHandle r = h->StartRoutine(Steps("r", 3));
    EXPECT_FALSE(r.running());
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(Alive::count(), 0);
}

TEST_F(EngineTest, RoutineCanStopItselfAndStartAnother) {
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    RoutineHandle self, next;
    // The lambda is kept in a named variable because a coroutine reaches its captures through the
    // lambda object, which must outlive the routine.
    auto body = [&]() -> Routine {
        Alive alive;
        // self is assigned only after StartRoutine returns from the first step, so the routine has
        // to yield once before it can use that handle.
        co_yield nullptr;
        // Stopping the routine that is running does not cut it off here. The next two lines still
        // run, which is why n0 is logged.
        h->StopRoutine(self);
        next = h->StartRoutine(Steps("n", 1));
        co_yield nullptr; // the stop takes effect here
        Log().push_back("never");
    };
    self = h->StartRoutine(body());
    Frame();
    EXPECT_FALSE(self.running());
    EXPECT_TRUE(next.running());
    Frame(2);
    EXPECT_EQ(Log(), (Strings{"n0", "n.end"}));
    EXPECT_EQ(Alive::count(), 0);
}

TEST_F(EngineTest, YieldedRequestHoldsTheRoutineUntilItEnds) {
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    FakeRequest req;
    int frame = 0;
    auto body = [&]() -> Routine {
        // The request is passed by pointer and stays on the test's stack, so it has to outlive the
        // routine.
        co_yield &req;
        Log().push_back("after request @" + std::to_string(frame));
    };
    RoutineHandle r = h->StartRoutine(body());
    EXPECT_EQ(req.polls, 1) << "stepped once at the yield";
    // One poll per frame: with the one at the yield, three frames make four. The body reads the
    // loop variable by reference, so its log entry names the frame in which it went on.
    for (frame = 1; frame <= 3; ++frame) Frame();
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(req.polls, 4);
    req.done = true;
    frame = 4;
    Frame();
    EXPECT_EQ(Log(), (Strings{"after request @4"})) << "goes on in the frame the request ends";
    EXPECT_FALSE(r.running());
}

TEST_F(EngineTest, NestedRoutinesAndHandlesAreAwaited) {
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    // Waits in two ways: first for a nested routine yielded directly, then for a separate routine
    // through its handle.
    auto outer = [&]() -> Routine {
        co_yield Steps("in", 2);
        Log().push_back("outer.mid");
        co_yield h->StartRoutine(Steps("other", 1));
        Log().push_back("outer.end");
    };
    RoutineHandle r = h->StartRoutine(outer());
    // The nested routine takes its first step within the start of the outer one, without waiting
    // for a frame.
    EXPECT_EQ(Log(), (Strings{"in0"}));
    Frame(6);
    EXPECT_EQ(Log(), (Strings{"in0", "in1", "in.end", "outer.mid", "other0", "other.end", "outer.end"}));
    EXPECT_FALSE(r.running());
    EXPECT_EQ(Alive::count(), 0);
}

TEST_F(EngineTest, SteppingByHandIgnoresWaits) {
    FakeRequest never;
    auto body = [&]() -> Routine {
        co_yield &never;
        Log().push_back("went on");
    };
    Routine r = body();
    // No scheduler is involved. The first call runs to the yield, and the second goes on although
    // the request never ends, because honouring a wait is the scheduler's work.
    EXPECT_TRUE(r.MoveNext());
    EXPECT_EQ(r.Current().kind, YieldValue::Kind::Await);
    EXPECT_FALSE(r.MoveNext());
    EXPECT_EQ(Log(), (Strings{"went on"}));
    EXPECT_FALSE(r.MoveNext()) << "stays ended";
}

TEST_F(EngineTest, ThrowingRoutineEndsAndOthersGoOn) {
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    auto bad = []() -> Routine {
        Alive alive;
        // Yields first, so that the exception is thrown during a frame and not inside
        // StartRoutine.
        co_yield nullptr;
        throw std::runtime_error("routine failed");
    };
    RoutineHandle b = h->StartRoutine(bad());
    RoutineHandle g = h->StartRoutine(Steps("g", 3));
    Frame();
    EXPECT_FALSE(b.running());
    EXPECT_TRUE(g.running());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("routine failed"), std::string::npos);
    Frame(3);
    // The other routine loses no step: g0 at the start, g1 in the frame of the failure, then g2
    // and the end.
    EXPECT_EQ(Only("g"), (Strings{"g0", "g1", "g2", "g.end"}));
    EXPECT_EQ(Alive::count(), 0);
}

TEST_F(EngineTest, GameTimeWaitsStandStillAtTimeScaleZero) {
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    Time::SetTimeScale(0.f);
    RoutineHandle scaled = h->StartRoutine(WaitForSeconds(0.5));
    RoutineHandle unscaled = h->StartRoutine(WaitForUnscaledSeconds(0.5));
    // A wait of zero ends within the start, even while game time stands still.
    RoutineHandle zero = h->StartRoutine(WaitForSeconds(0));
    EXPECT_FALSE(zero.running());
    // Enough frames for half a second of unscaled time, while game time does not move.
    Frame(40);
    EXPECT_TRUE(scaled.running());
    EXPECT_FALSE(unscaled.running());
    Time::SetTimeScale(1.f);
    Frame(40);
    EXPECT_FALSE(scaled.running());
}

namespace {

// Steps the wait itself and yields nullptr in between. The table below expects this to be noted as
// a timed wake-up and not as polling.
Routine WaitByHand(double seconds) {
    for (auto w = WaitForSeconds(seconds); w.MoveNext();) co_yield nullptr;
}

// Yields the same nullptr as WaitByHand but steps no wait, so it counts as wanting the very next
// frame.
Routine PollForever() {
    for (;;) co_yield nullptr;
}

// Looks at the flag again after each wake-up. Yielding WakeOnSignal does not ask for the next
// frame, so whoever sets the flag must also signal.
Routine WaitForFlag(const bool* flag) {
    while (!*flag) co_yield WakeOnSignal{};
}

Routine AwaitOther(RoutineHandle other) { co_yield other; }

} // namespace

// What a frame notes for a scheduler that skips idle frames: the earliest wake-up of the waits,
// however they are nested, and polling for anything that wants the very next frame.
TEST_F(EngineTest, FramesNoteTheEarliestWakeUpOrThatSomethingPolls) {
    struct Case {
        const char* name;
        std::function<void(Host*)> start;
        bool polling;
        double wakeIn; // game seconds from the frame's time; < 0: none
    };
    const std::vector<Case> cases =
        {
            {"awaited wait", [](Host* h) { h->StartRoutine(WaitForSeconds(2.0)); }, false, 2.0},
            {"wait stepped by hand", [](Host* h) { h->StartRoutine(WaitByHand(1.5)); }, false, 1.5},
            {"earliest of two",
             [](Host* h) {
        h->StartRoutine(WaitForSeconds(3.0));
        h->StartRoutine(WaitByHand(0.5));
             },
             false, 0.5},
            {"tween", [](Host* h) { h->StartRoutine(ui::Tween(1.0f, [](float) {})); }, false, 1.0},
            {"a poll beside a wait",
             [](Host* h) {
        h->StartRoutine(WaitForSeconds(2.0));
        h->StartRoutine(PollForever());
             },
             true, 2.0},
                            {"polled request", [](Host* h) { h->StartRoutine(std::make_unique<FakeRequest>()); }, true,
                             -1},
                            {"waiting for a signal",
                             [](Host* h) {
        // Static because the routine keeps the pointer after this function has returned.
        static bool never = false;
        h->StartRoutine(WaitForFlag(&never));
                             },
                             false, -1},
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the previous case's routines, whose waits would otherwise be noted too.
        Engine::Reset();
        auto* h = GameObject::Create("h")->AddComponent<Host>();
        Frame();
        c.start(h);
        // Taken before the next frame moves the time on, because the waits count from the moment
        // they were started.
        const double startedAt = Time::time();
        Frame();
        const RoutineWakes& w = RoutineWakes::Noted();
        EXPECT_EQ(w.polling, c.polling);
        // With no timed wait the noted time is a huge value, so it is compared with a bound
        // instead of an exact number.
        if (c.wakeIn < 0) EXPECT_GE(w.wakeTime, 1e299);
        else EXPECT_NEAR(w.wakeTime, startedAt + c.wakeIn, 1e-9);
    }
}

TEST_F(EngineTest, SignalsAndAwaitedEndsAskForTheNextFrame) {
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    bool flag = false;
    h->StartRoutine(WaitForFlag(&flag));
    RoutineHandle inner = h->StartRoutine(WaitForSeconds(1.0));
    RoutineHandle outer = h->StartRoutine(AwaitOther(inner));
    Frame();
    // A signal wait, a timed wait and a wait for a handle are pending, and none of them needs the
    // very next frame.
    EXPECT_FALSE(RoutineWakes::Noted().polling);
    // A long frame straight to the wake-up: the awaited wait ends, and its waiter is due next.
    Time::SetMaximumDeltaTime(5.0);
    // The raised maximum above lets the whole second count, so this one tick reaches the end of
    // the 1.0 wait.
    Engine::Tick(1.0);
    EXPECT_FALSE(inner.running());
    // The outer routine has not gone on yet, although what it waited for has ended. The noted
    // polling asks for the frame that resumes it.
    EXPECT_TRUE(RoutineWakes::Noted().polling);
    Frame();
    EXPECT_FALSE(outer.running());
    Frame();
    // Only the routine waiting for the flag is left, so the request for another frame is gone.
    EXPECT_FALSE(RoutineWakes::Noted().polling);
    flag = true;
    // The signal is noted at once, without a frame in between, so that a scheduler skipping idle
    // frames runs one and the flag is looked at.
    RoutineWakes::Signal();
    EXPECT_TRUE(RoutineWakes::Noted().polling);
}
