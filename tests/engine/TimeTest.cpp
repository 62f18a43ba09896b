/*
 * Drives the engine's clock and input with hand-made frames, and tests the hand-over queue and the
 * random numbers on their own. Engine::Tick takes the real length of a frame in seconds, from
 * which scaled, unscaled and real time are derived. Injected input is read from inside a
 * component's update, because it is meant to last for one frame only.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "EngineFixture.h"
#include "engine/HandOverQueue.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "tests/FrameWait.h"

using namespace engine;
using namespace enginetest;

TEST_F(EngineTest, TimeScaleIsNeverNegativeAndZeroFreezesGameTime) {
    // NaN is in the list because it compares false with everything, so a plain "below zero" test
    // would let it through.
    for (float bad : {-1.f, -0.0001f, std::numeric_limits<float>::quiet_NaN()}) {
        Time::SetTimeScale(bad);
        EXPECT_EQ(Time::timeScale(), 0.f) << bad;
    }
    Time::SetTimeScale(std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isfinite(Time::timeScale()));

    Time::SetTimeScale(0.f);
    const double t0 = Time::time(), u0 = Time::unscaledTime();
    Engine::Tick(0.1);
    EXPECT_EQ(Time::time(), t0);
    EXPECT_EQ(Time::deltaTime(), 0.0);
    EXPECT_NEAR(Time::unscaledTime() - u0, 0.1, 1e-12);
    Time::SetTimeScale(2.f);
    Engine::Tick(0.1);
    EXPECT_NEAR(Time::deltaTime(), 0.2, 1e-12);
    // The frozen frame counts as well: scale zero stops game time, not the frames.
    EXPECT_EQ(Time::frameCount(), 2);
}

TEST_F(EngineTest, LongFramesAreClampedButRealTimeKeepsCount) {
    const double r0 = Time::realtimeSinceStartup();
    Engine::Tick(601.0); // e.g. back from the background
    // Game time advances by at most a third of a second per frame, while the real clock takes in
    // all 601 seconds.
    EXPECT_NEAR(Time::deltaTime(), 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(Time::realtimeSinceStartup() - r0, 601.0, 1e-9);
    Engine::Tick(-5.0);
    EXPECT_EQ(Time::deltaTime(), 0.0);
}

TEST_F(EngineTest, InputOfAFrameIsSeenDuringItAndClearedAfter) {
    Input::InjectKey(Key::Escape, true);
    Input::InjectTap({10.f, 20.f});
    Input::InjectText("가");
    bool sawEscape = false, sawDown = false;
    size_t events = 0;
    std::string text;
    // Lets the test sample the input in the middle of a frame, from OnUpdate.
    struct Probe : Component {
        std::function<void()> f;
        void OnUpdate() override { f(); }
    };
    auto* p = GameObject::Create("p")->AddComponent<Probe>();
    p->f = [&] {
        sawEscape = Input::GetKeyDown(Key::Escape);
        sawDown = Input::GetMouseButtonDown(0);
        events = Input::pointerEvents().size();
        text = Input::inputString();
    };
    Frame();
    EXPECT_TRUE(sawEscape);
    EXPECT_TRUE(sawDown);
    // One tap gives two pointer events within the same frame, and the button still reads as
    // pressed in it.
    EXPECT_EQ(events, 2u);
    EXPECT_EQ(text, "가");
    // The probe runs again and overwrites its samples. No release was injected for Escape, so the
    // key stays held although its "down" is over.
    Frame();
    EXPECT_FALSE(sawEscape);
    EXPECT_TRUE(Input::GetKey(Key::Escape)) << "still held";
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(events, 0u);
    EXPECT_EQ(Input::pointerPosition(), glm::vec2(10.f, 20.f));
}

TEST(HandOverQueue, WorkersPostAndTheOwnerDrainsEverythingOnce) {
    HandOverQueue<> q;
    constexpr int kThreads = 4, kEach = 5000;
    std::vector<std::vector<int>> seen(kThreads);
    // Holds the workers back until all are started, so that their posts overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            // The item runs in Drain() on the main thread, so seen needs no lock.
            for (int i = 0; i < kEach; ++i) q.Post([&seen, t, i] { seen[t].push_back(i); });
        });
    go = true;
    size_t drained = 0; // the main thread drains meanwhile
    const bool all =
        frames::StepUntil([&] { return drained >= size_t(kThreads) * kEach; }, [&] { drained += q.Drain(); });
    // Joined before the assertion: a failed ASSERT returns at once, and destroying a joinable
    // thread ends the process.
    for (auto& w : workers) w.join();
    ASSERT_TRUE(all) << drained << " drained";
    EXPECT_EQ(q.Drain(), 0u);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t(kEach));
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i) << "posting order of one worker is kept";
    }
}

TEST(HandOverQueue, AThrowingItemDoesNotStopTheRest) {
    Engine::SetErrorSink([](const std::string&) {});
    HandOverQueue<> q;
    int ran = 0;
    q.Post([] { throw std::runtime_error("bad"); });
    q.Post([&] { ++ran; });
    // The throwing item counts as drained too, hence 2 here but only one run.
    EXPECT_EQ(q.Drain(), 2u);
    EXPECT_EQ(ran, 1);
    Engine::SetErrorSink(nullptr);
}

TEST(Random, SameSeedRepeatsAndRangesHoldTheirBounds) {
    Random::Seed(42);
    std::vector<int> a;
    for (int i = 0; i < 50; ++i) a.push_back(Random::Range(0, 48));
    Random::Seed(42);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Range(0, 48), a[size_t(i)]);

    EXPECT_EQ(Random::Range(5, 5), 5);
    // An empty or reversed range gives its first argument.
    EXPECT_EQ(Random::Range(5, 2), 5);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        // The upper bound is left out for integers: the values are -2, -1, 0 and 1.
        const int v = Random::Range(-2, 2);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 2);
        sawLow |= v == -2;
        sawHigh |= v == 1;
        // The width of this range, 4294967295, does not fit in an int, so computing it as one
        // would overflow.
        const int wide = Random::Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        ASSERT_LT(wide, std::numeric_limits<int>::max());
        const float f = Random::Range(1.f, 2.f);
        ASSERT_GE(f, 1.f);
        ASSERT_LE(f, 2.f);
        const float g = Random::value();
        ASSERT_GE(g, 0.f);
        ASSERT_LE(g, 1.f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
}
