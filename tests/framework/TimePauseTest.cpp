// The counted pause, the game speed and the background handling of the clock component.
#include "ClockServerFixture.h"

#include "framework/EventEx.h"

using clocktest::ClockCase;
using clocktest::TimeServer;
using Tamri::TimeManager;

namespace {

// Counts the clock's announcements, so a test can tell how often each one came and not only that
// it came.
struct Counter {
    int pauses = 0, resumes = 0, speeds = 0, timeOuts = 0;
    void OnPause() { ++pauses; }
    void OnResume() { ++resumes; }
    void OnSpeed() { ++speeds; }
    void OnTimeOut() { ++timeOuts; }
};

class PauseCase : public ClockCase {
protected:
    // The handlers are given the address of a member of this fixture, so the counter has to
    // outlive their registration. Google Test builds a new fixture for each test, which starts the
    // counts at zero.
    void SetUp() override {
        ClockCase::SetUp();
        TimeManager::onPauseGame.Add(Tamri::EventEx::Bind<&Counter::OnPause>(&events));
        TimeManager::onResumeGame.Add(Tamri::EventEx::Bind<&Counter::OnResume>(&events));
        TimeManager::onGameSpeed.Add(Tamri::EventEx::Bind<&Counter::OnSpeed>(&events));
        TimeManager::onTimeOut.Add(Tamri::EventEx::Bind<&Counter::OnTimeOut>(&events));
    }
    // Game time that one frame of a tenth of a second adds.
    double GameTimeOfAFrame() {
        // Running the frame moves the clock, so each call is also a step of the test. The result
        // is 0 while game time stands still, 0.1 at speed 1 and 0.06 at speed 0.6.
        const double before = engine::Time::time();
        Frame(1, 0.1);
        return engine::Time::time() - before;
    }
    Counter events;
};

// Two holders overlap here. The count goes 0, 1, 2, 1, 0, and only the steps 0 to 1 and 1 to 0 are
// announced or change the speed.
TEST_F(PauseCase, PausesAreCountedAndTheLastResumeRestoresTheSpeed) {
    TimeManager::PauseHandler popup, panel;
    popup.Pause();
    panel.Pause();
    EXPECT_EQ(TimeManager::pauseCount(), 2);
    EXPECT_EQ(events.pauses, 1);
    EXPECT_DOUBLE_EQ(GameTimeOfAFrame(), 0.0);

    popup.Resume();
    EXPECT_TRUE(TimeManager::isGamePaused());
    EXPECT_EQ(events.resumes, 0);
    EXPECT_DOUBLE_EQ(GameTimeOfAFrame(), 0.0);

    panel.Resume();
    EXPECT_FALSE(TimeManager::isGamePaused());
    EXPECT_EQ(events.resumes, 1);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_NEAR(GameTimeOfAFrame(), 0.1, 1e-9);
}

// A handler remembers whether it holds a pause, so its second Pause and its second Resume leave
// the count alone.
TEST_F(PauseCase, ATokenHoldsOnePauseAndSurplusResumesAreIgnored) {
    TimeManager::PauseHandler token;
    token.Pause();
    token.Pause();
    EXPECT_EQ(TimeManager::pauseCount(), 1);
    token.Resume();
    token.Resume();
    EXPECT_EQ(TimeManager::pauseCount(), 0);
    EXPECT_EQ(events.resumes, 1);

    // This resume comes with the count already at 0. If it went down to -1, the next pause would
    // only bring it back to 0 and the game would run on behind a popup.
    TimeManager::ResumeGame();
    EXPECT_EQ(TimeManager::pauseCount(), 0);
    EXPECT_EQ(events.resumes, 1);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.f);
}

// The flag silences the pause event alone. Listeners of the resume must therefore cope with a
// resume that had no announced pause before it.
TEST_F(PauseCase, SilentPauseStillAnnouncesTheResume) {
    TimeManager::PauseGame(true);
    EXPECT_EQ(events.pauses, 0);
    EXPECT_TRUE(TimeManager::IsPaused());
    TimeManager::ResumeGame();
    EXPECT_EQ(events.resumes, 1);
    EXPECT_FALSE(TimeManager::IsPaused());
}

// The time stop is kept apart from the pause count: the resume is announced at count 0, yet the
// scale stays 0 until the stop is released too. What comes back then is the set speed 2, not 1.
TEST_F(PauseCase, TimeStopOutlastsTheLastResume) {
    TimeManager::SetTimeScale(2.f);
    TimeManager::PauseGame(false);
    TimeManager::TimeStop(true);
    TimeManager::ResumeGame();
    EXPECT_EQ(events.resumes, 1);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.f);
    TimeManager::TimeStop(false);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 2.f);
    // A stop released while paused leaves game time still.
    TimeManager::TimeStop(true);
    TimeManager::PauseGame(false);
    TimeManager::TimeStop(false);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.f);
}

TEST_F(PauseCase, ASpeedSetWhilePausedWaitsForTheResume) {
    TimeManager::PauseHandler popup;
    popup.Pause();
    TimeManager::SetTimeScale(0.3f);
    // The new speed is stored and announced at once, even though game time does not move yet.
    EXPECT_EQ(events.speeds, 1);
    EXPECT_FLOAT_EQ(TimeManager::playTimeScale.Value(), 0.3f);
    EXPECT_EQ(TimeManager::pauseCount(), 1);
    EXPECT_DOUBLE_EQ(GameTimeOfAFrame(), 0.0);
    // Applying the speed explicitly must not set time going while a pause is held.
    TimeManager::SetTimeBaseScale(2.f);
    TimeManager::ApplyGameSpeed();
    EXPECT_DOUBLE_EQ(GameTimeOfAFrame(), 0.0);

    popup.Resume();
    // Play speed times base speed: 0.3 x 2 = 0.6, so a frame of 0.1 s adds 0.06 s of game time.
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.6f);
    EXPECT_NEAR(GameTimeOfAFrame(), 0.06, 1e-6);
    TimeManager::SetTimeScale(1.f); // not paused: at once
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 2.f);
}

// ---------------------------------------------------------------- background and focus

TEST_F(PauseCase, RepeatedBackgroundReportsHoldOnePause) {
    AddClock();
    Frame();
    engine::Engine::NotifyPause(true);
    engine::Engine::NotifyPause(true);
    Frame();
    EXPECT_EQ(TimeManager::pauseCount(), 1);
    EXPECT_EQ(events.pauses, 1);
    EXPECT_DOUBLE_EQ(GameTimeOfAFrame(), 0.0);
    engine::Engine::NotifyPause(false);
    engine::Engine::NotifyPause(false);
    Frame();
    EXPECT_EQ(TimeManager::pauseCount(), 0);
    EXPECT_NEAR(GameTimeOfAFrame(), 0.1, 1e-9);
}

// The server counts the fetches. The first fetch is finished before the absences begin, so one hit
// is the baseline and a second one can only come from the long return.
TEST_F(PauseCase, ALongAbsenceIsHandledOnceAndAShortOneNotAtAll) {
    TimeServer server;
    server.Set("/ft", 200, clocktest::FileTimeJson(deviceUtc));
    platform::Settings::Set(Tamri::TimeWorldClockApi::URL_SETTING, server.Url("/ft"));
    auto* tm = AddClock();
    Frame(1, 0.0);
    ASSERT_TRUE(WaitForFetch(tm));
    ASSERT_EQ(server.Hits("/ft"), 1);

    // Short: back within the resume time-out.
    engine::Engine::NotifyFocus(false);
    engine::Engine::NotifyPause(true);
    Frame();
    // The absence is one long frame between the two reports: 100 s stays below the time-out, 601 s
    // further down exceeds it.
    Frame(1, 100.0);
    engine::Engine::NotifyPause(false);
    engine::Engine::NotifyFocus(true);
    Frame();
    EXPECT_EQ(events.timeOuts, 0);
    EXPECT_FALSE(tm->isFetching());

    // Long: the return is reported twice (resume and focus), handled once.
    engine::Engine::NotifyFocus(false);
    engine::Engine::NotifyPause(true);
    Frame();
    Frame(1, 601.0);
    engine::Engine::NotifyPause(false);
    engine::Engine::NotifyFocus(true);
    Frame();
    EXPECT_EQ(events.timeOuts, 1);
    ASSERT_TRUE(WaitForFetch(tm));
    EXPECT_EQ(server.Hits("/ft"), 2);
    // More frames give a second, late handling of the same return the chance to show up.
    Frame(3);
    EXPECT_EQ(events.timeOuts, 1);
    EXPECT_EQ(TimeManager::pauseCount(), 0);
}

TEST_F(PauseCase, ResumeRefusedByTheCheckKeepsTheBackgroundPause) {
    bool allow = false;
    // The check reads the local variable by reference, so setting it to true further down changes
    // the answer without registering again.
    TimeManager::onCheckResume = Tamri::EventEx::Check<>([&allow] { return allow; });
    AddClock();
    Frame();
    engine::Engine::NotifyPause(true);
    Frame();
    engine::Engine::NotifyPause(false);
    Frame();
    EXPECT_TRUE(TimeManager::isGamePaused());
    EXPECT_EQ(events.resumes, 0);
    // The next round trip holds no second pause, and an allowed return gives the one back.
    allow = true;
    engine::Engine::NotifyPause(true);
    Frame();
    // Had the second trip added a pause of its own, the count would be 2 and the one allowed
    // return would leave the game paused.
    EXPECT_EQ(TimeManager::pauseCount(), 1);
    engine::Engine::NotifyPause(false);
    Frame();
    EXPECT_FALSE(TimeManager::isGamePaused());
    EXPECT_EQ(events.resumes, 1);
}

} // namespace
