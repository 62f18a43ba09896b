// The advertising manager over the simulated ad network, and the rewarded-video button: consent
// and set-up, the hand-over of ad callbacks to the main thread, network changes, the
// interstitial flag and click cool-down, the button's outcome events, its streak cool-down and
// the limit popup.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "data/CloudDailyObservableValue.h"
#include "data/StringLocalizer.h"
#include "engine/DateTime.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "engine/ui/Build.h"
#include "engine/ui/Text.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "framework/TimeManager.h"
#include "platform/AdNetwork.h"
#include "platform/Network.h"
#include "platform/Settings.h"
#include "services/AdManager.h"
#include "services/UIButtonRV.h"
#include "tests/FrameWait.h"
#include "ui/framework/UILocalizedText.h"
#include "ui/framework/UIPopupPause.h"

namespace {

using Tamri::ADX::AdManager;
using Tamri::ADX::UIButtonRV;
using Tamri::ADX::UIPopupRvLimit;
using Tamri::EventEx::On;

// The manager, button, settings and network override are static state shared by the whole process,
// so it is reset both before and after each test.
class AdsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    static void ResetAll() {
        // The order matters: the settings are cleared first and the test values written
        // afterwards, or the reset would drop them. Loads then have no delay, the sponsor video
        // lasts no time and consent is already given, so tests can count frames instead of
        // waiting.
        Tamri::ResetAll();
        engine::Time::SetFixedClock(true);
        platform::Settings::Reset();
        platform::Network::SetOverride(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
        platform::Settings::Set("AD_LOAD_DELAY_MS", 0);
        platform::Settings::Set("AD_SPONSOR_SECONDS", 0.0);
        platform::Settings::Set("AD_CONSENT", "granted");
    }

    // Lets the network's thread finish, then runs a frame.
    static void Frames(int n) {
        // One round lets the network thread finish and then delivers its callbacks on the main
        // thread. A callback may start a new request whose answer needs a further round, which is
        // why chains such as consent, set-up and load take several frames.
        for (int i = 0; i < n; ++i) {
            platform::AdNetwork::WaitIdle();
            engine::Engine::Tick(1.0 / 60.0);
        }
    }
    static AdManager* StartManager() {
        auto* m = engine::GameObject::Create("AdManager")->AddComponent<AdManager>();
        // Set-up takes several rounds, so it is polled for at most 20 frames. The pointer is
        // returned even if set-up did not complete; a test that depends on it asserts
        // isInitialized() itself.
        for (int i = 0; i < 20 && !AdManager::isInitialized(); ++i) Frames(1);
        return m;
    }
    // Advances the real-time clock (fixed clock) to `t` seconds.
    static void RealTimeTo(double t) { engine::Time::BeginFrame(t - engine::Time::realtimeSinceStartup()); }
};

// ---------------------------------------------------------------- manager

TEST_F(AdsTest, ConsentSetsUpBothUnitsAndAVideoBecomesReady) {
    // The listeners are added before the manager exists, so its first announcements cannot be
    // missed.
    int initialized = 0, loaded = 0;
    AdManager::onInitialized.Add(On<>([&] { ++initialized; }));
    AdManager::onLoadedRewardVideo.Add(On<>([&] { ++loaded; }));
    StartManager();
    ASSERT_TRUE(AdManager::isInitialized());
    Frames(5);
    EXPECT_EQ(initialized, 1);
    EXPECT_EQ(loaded, 1);
    // A single request shows that set-up asks for one video and does not ask again once it has
    // arrived.
    EXPECT_EQ(platform::AdNetwork::requestCount(AdManager::rewardVideoUnit()), 1);
    EXPECT_TRUE(AdManager::isLoadedInterstitial());

    bool ready = false, notReady = false;
    // The answer arrives through the hand-over queue, not inside this call, so a frame has to run
    // before the flags are read. Exactly one of the two listeners is called.
    AdManager::CallbackLoadedRV(On<>([&] { ready = true; }), On<>([&] { notReady = true; }));
    Frames(1);
    EXPECT_TRUE(ready);
    EXPECT_FALSE(notReady);
    EXPECT_TRUE(AdManager::isLoadedRewardVideo());
}

TEST_F(AdsTest, WithoutAnAnswerTheConsentQuestionWaitsAndItsAnswerCompletesTheSetUp) {
    // The reset has stored a granted consent, so it is removed to make the question appear.
    // StartManager is not used because its loop would run all 20 frames without the set-up
    // completing.
    platform::Settings::Erase("AD_CONSENT");
    engine::GameObject::Create("AdManager")->AddComponent<AdManager>();
    Frames(3);
    EXPECT_TRUE(platform::AdConsent::isAsking());
    EXPECT_FALSE(AdManager::isInitialized());
    platform::AdConsent::Answer(false);
    Frames(2);
    EXPECT_TRUE(AdManager::isInitialized()) << "ads run whatever the answer";
    EXPECT_EQ(platform::AdConsent::GetConsentState(), platform::AdConsent::Denied);
}

TEST_F(AdsTest, AvailabilityIsAnsweredBeforeTheSetUpAndAShowThenDoesNothing) {
    // No manager has been created here, so both calls come before set-up and must leave the
    // network without a show or a request.
    AdManager::ShowRewardVideo();
    AdManager::LoadRewardVideo();
    // Asked after the load, on the same thread and the same hand-over queue: once its answer is
    // heard, a "not loaded" answer to a load would have been heard and would have requested.
    bool notReady = false;
    AdManager::CallbackLoadedRV(nullptr, On<>([&] { notReady = true; }));
    // The queue is drained by hand instead of by a frame. The short sleep gives the answering
    // thread time to post between two attempts.
    const auto handOver = [] {
        platform::AdNetwork::WaitIdle();
        AdManager::DrainQueues();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    ASSERT_TRUE(frames::StepUntil([&] { return notReady; }, handOver));
    Frames(2);
    EXPECT_FALSE(platform::AdNetwork::isShowing());
    EXPECT_EQ(platform::AdNetwork::requestCount(AdManager::rewardVideoUnit()), 0);
}

// A callback takes the listener chain as it is when the callback is queued, not when it is
// delivered. Removing or adding a listener in between therefore changes nothing for callbacks
// already waiting.
TEST_F(AdsTest, CallbacksFromAnotherThreadReachListenersInArrivalOrderWithTheirChainOfThatMoment) {
    std::vector<std::string> heard;
    AdManager::onRewardedVideo.Add(On<>([&] { heard.push_back("reward"); }));
    // The listener is kept in a variable because Delete needs the same one that was added.
    const On<> closeListener([&] { heard.push_back("close"); });
    AdManager::onClosedVideo.Add(closeListener);
    std::thread([] {
        AdManager::OnRewardedVideoRewarded("u", "label", 1.f);
        // Joining before the checks guarantees that both callbacks are queued, in this order, when
        // the chains are changed.
        AdManager::OnRewardedVideoClosed("u");
    }).join();
    EXPECT_TRUE(heard.empty()) << "nothing runs on the network's thread";
    AdManager::onClosedVideo.Delete(closeListener); // removed meanwhile: still hears it
    AdManager::onRewardedVideo.Add(On<>([&] { heard.push_back("late"); })); // added meanwhile: does not
    AdManager::DrainQueues();
    EXPECT_EQ(heard, (std::vector<std::string>{"reward", "close"}));
}

TEST_F(AdsTest, NetworkLossHidesTheVideoAndItsReturnAnnouncesItAtOnce) {
    StartManager();
    Frames(3);
    // Either listener may be null. The question is asked only to have the availability settled
    // before the network goes away.
    AdManager::CallbackLoadedRV(nullptr, nullptr);
    Frames(1);
    ASSERT_TRUE(AdManager::isLoadedRewardVideo());
    int loaded = 0, unavailable = 0;
    AdManager::onLoadedRewardVideo.Add(On<>([&] { ++loaded; }));
    AdManager::onUnavailableRewardVideo.Add(On<>([&] { ++unavailable; }));

    platform::Network::SetOverride(platform::NetworkReachability::NotReachable);
    // The two flags take the network state into account when read, so they turn false before any
    // status callback. The unavailable event is raised only by OnNetworkStatus.
    EXPECT_FALSE(AdManager::isLoadedRewardVideo());
    EXPECT_FALSE(AdManager::isLoadedInterstitial());
    AdManager::OnNetworkStatus(platform::NetworkReachability::NotReachable);
    EXPECT_EQ(unavailable, 1);

    // The count is taken before the network returns, so the last check proves that the video
    // loaded earlier is announced again and not requested anew. A carrier connection serves as
    // well as the local one used at the start.
    const int requests = platform::AdNetwork::requestCount(AdManager::rewardVideoUnit());
    platform::Network::SetOverride(platform::NetworkReachability::ReachableViaCarrierDataNetwork);
    AdManager::OnNetworkStatus(platform::NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(loaded, 1) << "raised at once, without a new check";
    EXPECT_EQ(platform::AdNetwork::requestCount(AdManager::rewardVideoUnit()), requests);
}

TEST_F(AdsTest, EveryLoadFailureRequestsAgainAtOnce) {
    const std::string unit = AdManager::rewardVideoUnit();
    // The failure callback is called directly and the count is read without a frame in between:
    // each failure adds one request within the call itself, without a pause.
    AdManager::OnRewardedVideoFailedToLoad(unit, "no fill");
    EXPECT_EQ(platform::AdNetwork::requestCount(unit), 1);
    AdManager::OnRewardedVideoFailedToLoad(unit, "no fill");
    EXPECT_EQ(platform::AdNetwork::requestCount(unit), 2);
    // The requests made above are still with the network's thread; they are finished before the
    // tear-down resets the shared state.
    platform::AdNetwork::WaitIdle();
}

// The manager's own interstitial interval, banner and consent read-out, which nothing in the
// system calls: the interval counts requests and shows a loaded interstitial once it is reached,
// a banner request reaches the banner listener, and the read-out sets consent state 3.
TEST_F(AdsTest, OwnIntervalBannerAndConsentReadOut) {
    // The argument true counts this call before the comparison. The count is static, so this 1
    // survives until the manager is created: the increment below makes 2, and the next counting
    // call reaches the interval of 3.
    EXPECT_FALSE(AdManager::ShowInterstitialInterval(true)) << "not set up yet: counts only";
    engine::GameObject* go = engine::GameObject::Create("AdManager");
    // The object stays inactive while the interval is set, so the value is in place before
    // activation starts the manager.
    go->SetActive(false);
    AdManager* m = go->AddComponent<AdManager>();
    m->m_iInterstitialInterval = 3;
    go->SetActive(true);
    for (int i = 0; i < 20 && !AdManager::isInitialized(); ++i) Frames(1);
    ASSERT_TRUE(AdManager::isInitialized());
    AdManager::OnInterstitialLoaded("u");
    AdManager::IncInterstitialCount();
    // With false the call only compares: 2 is below 3, so nothing is shown and the loaded flag
    // stays set.
    EXPECT_FALSE(AdManager::ShowInterstitialInterval(false)) << "two of three";
    EXPECT_TRUE(AdManager::isLoadedInterstitial());
    EXPECT_TRUE(AdManager::ShowInterstitialInterval(true));
    EXPECT_FALSE(AdManager::isLoadedInterstitial());
    // An interstitial is marked as loaded again, so the refusal that follows can come only from
    // the count, which is back at 1 of 3.
    AdManager::OnInterstitialLoaded("u");
    EXPECT_FALSE(AdManager::ShowInterstitialInterval(true)) << "the count started again";

    m->InitBanner();
    std::vector<std::string> banners;
    platform::AdNetwork::BannerListener listener;
    listener.onLoaded = [&](const std::string& unit, float) { banners.push_back(unit); };
    // The test's listener is set after InitBanner, so it is the last one set when the banner is
    // requested.
    platform::AdNetwork::SetBannerListener(listener);
    AdManager::LoadBanner(platform::BannerPosition::BottomCenter);
    Frames(2);
    EXPECT_EQ(banners, std::vector<std::string>{AdManager::bannerUnit()});
    AdManager::DestroyBanner();

    m->GetData();
    EXPECT_EQ(platform::AdConsent::GetConsentState(), 3);
}

TEST_F(AdsTest, ShowingAnInterstitialClearsTheFlagAndAnswersTrueEvenWithNoneLoaded) {
    // The answer does not say whether an ad was on screen: it is true with nothing loaded too.
    // What a show changes is the loaded flag, which is false afterwards in both cases.
    EXPECT_TRUE(AdManager::ShowInterstitial());
    EXPECT_FALSE(AdManager::isLoadedInterstitial());
    AdManager::OnInterstitialLoaded("u");
    EXPECT_TRUE(AdManager::isLoadedInterstitial());
    EXPECT_TRUE(AdManager::ShowInterstitial());
    EXPECT_FALSE(AdManager::isLoadedInterstitial());
}

TEST_F(AdsTest, InterstitialClickCoolDownRefusesTheThirdClickUntil180SecondsAfterTheFirst) {
    struct Click {
        double at;
        bool allowed;
    };
    // The clicks at 10 and 11 pass. The one at 110 is the third, only 100 s after the first, and
    // is refused. The limit ends at 10 + 180 = 190, so 191 passes, and 192 after it.
    const Click clicks[] = {{10, true}, {11, true}, {110, false}, {191, true}, {192, true}};
    for (const Click& c : clicks) {
        // The helper hands the clock the difference to the present time, so the list has to
        // ascend: going from 10 to 11 adds one second. No frame is ticked.
        RealTimeTo(c.at);
        const bool allowed = AdManager::CheckInterstitialClickTime();
        EXPECT_EQ(allowed, c.allowed) << "click at " << c.at;
        // Only an allowed click is recorded, so the refused one at 110 does not lengthen the wait.
        if (allowed) AdManager::SetInterstitialClickedTime();
    }
}

TEST_F(AdsTest, PausePopupClosesWhenTheInterstitialIsDismissed) {
    auto* pause = engine::GameObject::Create("Pause", true)->AddComponent<Tamri::UIPopupPause>();
    Frames(1);
    // The time-out event is what opens the popup here; no interstitial has to be shown for it.
    Tamri::TimeManager::onTimeOut.Call();
    ASSERT_TRUE(pause->isOpend());
    AdManager::OnInterstitialDismissed("u");
    // The dismissal is queued like the other ad callbacks, so the popup closes only when the queue
    // is drained. Closing it also ends the game's pause.
    AdManager::DrainQueues();
    EXPECT_FALSE(pause->isOpend());
    EXPECT_FALSE(Tamri::TimeManager::isGamePaused());
}

// ---------------------------------------------------------------- button

class RvButtonTest : public AdsTest {
protected:
    // Collects the button's events in the order they are raised, so one comparison checks order,
    // arguments and repeats together.
    struct Log {
        std::vector<std::string> events;
    };
    // Builds a button with its handle wired by hand. The listeners hold a reference to the log, so
    // the log must outlive every event the button can raise.
    UIButtonRV* MakeButton(Log& log, const std::string& name = "RvButton") {
        engine::GameObject* canvas = engine::ui::MakeCanvas("Canvas");
        auto* control = engine::ui::MakeButton(canvas, name, "RV", {}, {100, 40});
        auto* b = control->gameObject().AddComponent<UIButtonRV>();
        b->m_uiHandle.m_objButton = &control->gameObject();
        b->m_uiHandle.m_btnReward = control;
        // The argument tells which half came first: the reward event says whether the video had
        // already closed, the close event whether the reward had already been given.
        b->m_eventOnReward.AddPersistentListener(
            [&log](bool closed) { log.events.push_back(closed ? "reward(closed)" : "reward"); });
        b->m_eventOnClose.AddPersistentListener(
            [&log](bool rewarded) { log.events.push_back(rewarded ? "close(rewarded)" : "close"); });
        b->m_eventOnRewardComplete.AddPersistentListener([&log] { log.events.push_back("complete"); });
        b->m_eventOnVideoUnavailable.AddPersistentListener([&log] { log.events.push_back("unavailable"); });
        return b;
    }
};

TEST_F(RvButtonTest, APressPlaysTheSponsorVideoAndReportsRewardCloseAndCompleteOnce) {
    StartManager();
    Log log;
    UIButtonRV* b = MakeButton(log);
    Frames(5);
    ASSERT_TRUE(b->m_uiHandle.m_btnReward);
    // This goes through the control's own press, while other tests call the click method directly,
    // so it also proves that the component listens to its control.
    b->m_uiHandle.m_btnReward->Press();
    for (int i = 0; i < 10 && log.events.size() < 3; ++i) Frames(1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"reward", "close(rewarded)", "complete"}));
    EXPECT_FALSE(b->m_bPlayingVideo);
    // A paid reward moves the streak index from 0 to 1, which is what the cool-down counts from.
    EXPECT_EQ(UIButtonRV::s_iRewardedIndex, 1);
}

TEST_F(RvButtonTest, APressWithoutAVideoReportsUnavailableAndAsksForOne) {
    // No fill and a minute's load delay together make sure that no video can turn up during the
    // few frames this test runs.
    platform::Settings::Set("AD_FILL_RATE", 0.0);
    platform::Settings::Set("AD_LOAD_DELAY_MS", 60000); // the network never answers in this test
    StartManager();
    Log log;
    UIButtonRV* b = MakeButton(log);
    int heard = 0;
    // The same failure is heard in two places: the event of the pressed button and this chain
    // shared by all buttons. Each must hear it once.
    UIButtonRV::onVideoUnavailable.Add(On<>([&] { ++heard; }));
    Frames(2);
    b->OnClickOpenVideo();
    Frames(2);
    EXPECT_EQ(log.events, (std::vector<std::string>{"unavailable"}));
    EXPECT_EQ(heard, 1);
}

// A failed play sends no close: the button is freed without a reward and tells the player.
TEST_F(RvButtonTest, AVideoThatFailsToPlayFreesTheButtonWithoutARewardAndItCanPlayAgain) {
    platform::Settings::Set("AD_FAIL_PLAY", true);
    StartManager();
    Log log;
    UIButtonRV* b = MakeButton(log);
    Frames(5);
    b->OnClickOpenVideo();
    for (int i = 0; i < 10 && log.events.empty(); ++i) Frames(1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"unavailable"}));
    // With no close coming, the playing flag has to be cleared by the failure itself, or the
    // button would stay marked as busy.
    EXPECT_FALSE(b->m_bPlayingVideo);
    EXPECT_FALSE(b->m_bRewarded);
    EXPECT_EQ(UIButtonRV::s_iRewardedIndex, 0) << "no reward, no streak";

    platform::Settings::Set("AD_FAIL_PLAY", false);
    // The log is emptied so the second play is compared alone, and the frames give the network
    // time to bring the next video.
    log.events.clear();
    Frames(5);
    b->OnClickOpenVideo();
    for (int i = 0; i < 10 && log.events.size() < 3; ++i) Frames(1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"reward", "close(rewarded)", "complete"}));
}

TEST_F(RvButtonTest, AVideoClosedBeforeItsRewardCompletesAtTheReward) {
    Log log;
    UIButtonRV* b = MakeButton(log);
    Frames(1);
    // This only marks the button as the one on show, since no manager is running. The two outcomes
    // are then raised by hand in the reverse of their usual order.
    UIButtonRV::ShowRewardVideo(b);
    AdManager::onClosedVideo.Call();
    AdManager::onRewardedVideo.Call();
    AdManager::onRewardedVideo.Call(); // a repeated report pays nothing more
    // The close comes first and carries no reward, so completion waits. The first reward then
    // delivers both remaining events, and the second one finds the button already paid.
    EXPECT_EQ(log.events, (std::vector<std::string>{"close", "reward(closed)", "complete"}));
}

TEST_F(RvButtonTest, OnlyTheButtonShowingTheVideoHearsItsOutcome) {
    Log first, second;
    UIButtonRV* a = MakeButton(first, "A");
    UIButtonRV* b = MakeButton(second, "B");
    Frames(1);
    UIButtonRV::ShowRewardVideo(a);
    // One static slot holds the button on show, so the second call takes it over from the first.
    // The outcome goes to B alone, and the slot still names B after the close.
    UIButtonRV::ShowRewardVideo(b);
    AdManager::onRewardedVideo.Call();
    AdManager::onClosedVideo.Call();
    EXPECT_TRUE(first.events.empty());
    EXPECT_EQ(second.events, (std::vector<std::string>{"reward", "close(rewarded)", "complete"}));
    EXPECT_EQ(UIButtonRV::buttonOnShow(), b);
}

TEST_F(RvButtonTest, ARewardedButtonWithoutRewardAgainStaysHiddenOnLaterReadyEvents) {
    Log log;
    UIButtonRV* b = MakeButton(log);
    b->m_isHideUnloaded = true;
    Frames(1);
    // Registering applies the present state at once: no video is loaded and the button hides while
    // unloaded, so its object is switched off.
    UIButtonRV::AddRewardButton(b);
    ASSERT_FALSE(b->m_uiHandle.m_objButton->activeSelf());
    UIButtonRV::ShowRewardVideo(b);
    AdManager::onRewardedVideo.Call();
    AdManager::onClosedVideo.Call();
    AdManager::onLoadedRewardVideo.Call();
    EXPECT_FALSE(b->m_uiHandle.m_objButton->activeSelf());
    // The flag is read when the next ready event arrives. Setting it changes nothing by itself;
    // the same event that left the button hidden before now shows it.
    b->m_isRewardAgain = true;
    AdManager::onLoadedRewardVideo.Call();
    EXPECT_TRUE(b->m_uiHandle.m_objButton->activeSelf());
}

// The waits run from the first reward of the streak at 100, not from the latest one: they end at
// 100 + 3 = 103, 100 + 30 = 130 and 100 + 60 = 160.
TEST_F(RvButtonTest, StreakCoolDownRefusesWithIndexAndEndThenStartsOver) {
    std::vector<std::pair<int, float>> limits;
    UIButtonRV::onLimitRewardedTime.Add(On<int, float>([&](int i, float end) { limits.push_back({i, end}); }));
    EXPECT_TRUE(UIButtonRV::CheckRewardedTime()) << "the first press is free";
    RealTimeTo(100);
    UIButtonRV::SetRewardedTime();
    // Each step is one press; reward marks those followed by a paid video, which raises the index.
    // The presses at 103, 130 and 160 show that the end time itself is already allowed.
    struct Step {
        double at;
        bool allowed;
        bool reward;
    };
    const Step steps[] = {{102, false, false}, {103, true, true},   {120, false, false},
                          {130, true, true},   {150, false, false}, {160, true, false}};
    for (const Step& s : steps) {
        RealTimeTo(s.at);
        EXPECT_EQ(UIButtonRV::CheckRewardedTime(), s.allowed) << "press at " << s.at;
        // After 160 no reward is set, so the index can be seen back at 0 instead of 1.
        if (s.reward) UIButtonRV::SetRewardedTime();
    }
    // Only refused presses reach the listener, with the index of the streak and the time its wait
    // ends: 102, 120 and 150 give the three pairs.
    EXPECT_EQ(limits, (std::vector<std::pair<int, float>>{{1, 103.f}, {2, 130.f}, {3, 160.f}}));
    EXPECT_EQ(UIButtonRV::s_iRewardedIndex, 0) << "the press at 160 started over";

    RealTimeTo(200);
    // A new streak starts at 200 with index 1 and its wait ends at 203. The press at 264 comes 61
    // s after that, so the streak has lapsed and the first time is cleared as well.
    UIButtonRV::SetRewardedTime();
    RealTimeTo(264); // more than 60 s past 203
    EXPECT_TRUE(UIButtonRV::CheckRewardedTime());
    EXPECT_EQ(UIButtonRV::s_iRewardedIndex, 0);
    EXPECT_EQ(UIButtonRV::s_fFirstRewardedTime, 0.f);
}

TEST_F(RvButtonTest, LimitPopupWithoutAFormatShowsOnlyTheCountdown) {
    engine::GameObject* go = engine::GameObject::Create("RvLimit", true);
    auto* popup = go->AddComponent<UIPopupRvLimit>();
    // The old text shows that without a format the message is emptied and not left as it was.
    popup->m_txtLimitMessage = engine::ui::MakeText(go, "Message", "old", 20, {}, {100, 30});
    popup->m_txtRemainTime = engine::ui::MakeText(go, "Remain", "", 20, {}, {100, 30});
    Frames(1);
    RealTimeTo(100);
    UIButtonRV::SetRewardedTime();
    RealTimeTo(101);
    // The refusal raises the limit event that opens the popup. The reward at 100 ends its wait at
    // 103, so 2 seconds remain at 101.
    EXPECT_FALSE(UIButtonRV::CheckRewardedTime());
    EXPECT_TRUE(popup->isOpend());
    EXPECT_EQ(popup->m_txtLimitMessage->text, "");
    EXPECT_EQ(popup->m_iRemainSecs, 2);
    EXPECT_FALSE(popup->m_txtRemainTime->text.empty());
    // An index of 7 lies past the last wait, so the time uses the longest one, 60 s, while {1}
    // still prints the 7 it was given.
    const std::string text = UIButtonRV::GetRewardLimitText(7, "{0} / {1}", Tamri::TimeFormat::EnglishFullText);
    EXPECT_EQ(text, Tamri::FloatExtensions::RemainSecondsToText(60.f, Tamri::TimeFormat::EnglishFullText) + " / 7")
        << "the index is clamped for the time, not for {1}";
}

// Nothing in the game hands the daily-count button a daily value; given one, it shows the count
// against the daily allowance, the object for "some left" or "none left", and the time to the reset.
TEST_F(RvButtonTest, DailyCountButtonFollowsTheDailyValueItIsGiven) {
    // The cloud values are initialized before one is built and updated.
    Tamri::CloudValue::ReqInitialize();
    // The timer reads this variable by reference, so the day does not depend on the machine's
    // clock and no daily reset can fall into the test.
    engine::DateTime clock(2024, 3, 10, 23, 0, 0, 0, engine::DateTimeKind::Utc);
    Tamri::CloudDailyObEncInt videos("DAILY_VIDEO", Tamri::PersistenceType::Latest, 5, 5,
                                     Tamri::CloudDailyObEncInt::Timer([&] { return clock; }), 0.f);
    videos.Update();
    ASSERT_EQ(videos.value(), 5);

    engine::GameObject* canvas = engine::ui::MakeCanvas("Canvas");
    auto* control = engine::ui::MakeButton(canvas, "Daily", "RV", {}, {100, 40});
    auto* b = control->gameObject().AddComponent<Tamri::ADX::UIButtonRvDailyCount>();
    b->m_objInCount = engine::GameObject::Create("InCount", &canvas->transform());
    b->m_objNoCount = engine::GameObject::Create("NoCount", &canvas->transform());
    b->m_txtRemainCount = engine::ui::MakeText(canvas, "Remain", "", 20, {}, {100, 30});
    b->m_txtInitTime = engine::ui::MakeText(canvas, "Init", "", 20, {}, {100, 30});
    Frames(1);
    // A null value leaves the texts as they are, so the button can exist before a value is known.
    b->SetDailyValue(nullptr); // none: nothing
    EXPECT_EQ(b->m_txtRemainCount->text, "");

    // Taking a value fills the texts and switches the two objects at once, without a frame.
    b->SetDailyValue(&videos);
    EXPECT_EQ(b->m_txtRemainCount->text, "5/5");
    EXPECT_TRUE(b->m_objInCount->activeSelf());
    EXPECT_FALSE(b->m_objNoCount->activeSelf());
    // The expected text is built from the value's own remaining time, so the check holds whatever
    // the length of time to the reset.
    EXPECT_EQ(b->m_txtInitTime->text, Tamri::IntExtensions::FromSecondsToText(videos.observerRemainInit().Value(),
                                                                              Tamri::TimeFormat::DefaultHours));
    // The button observes the value, so a change redraws it directly. At 0 the two objects swap
    // places while the allowance in the text stays 5.
    videos.SetValue(0);
    EXPECT_EQ(b->m_txtRemainCount->text, "0/5");
    EXPECT_FALSE(b->m_objInCount->activeSelf());
    EXPECT_TRUE(b->m_objNoCount->activeSelf());

    // Destruction is carried out by the next frame, hence the frame before the last change. If the
    // button were still subscribed, setting 3 would call into a destroyed component.
    engine::Destroy(&control->gameObject()); // before the value: the button lets go of it
    Frames(1);
    videos.SetValue(3);
}

// The button's operations nothing calls, for the screens around it: the reward text shows the
// localised text of its id; the finished flag reads true once a video has rewarded, unless the
// button offers another; the limit popup writes its message and countdown in the formats given.
TEST_F(RvButtonTest, RewardTextFinishedFlagAndLimitFormats) {
    StartManager();
    Log log;
    UIButtonRV* b = MakeButton(log);
    b->m_uiHandle.SetRewardText("VIDEO_REWARD_TEXT"); // no text yet: nothing
    b->m_uiHandle.m_txtReward = engine::ui::MakeText(&b->gameObject(), "Reward", "", 20, {}, {100, 30});
    // The text for the id is put into the table first, so the label has something to find when it
    // is refreshed.
    Tamri::StringLocalizer::s_dicLocalStrings["VIDEO_REWARD_TEXT"] = "광고 보고 두 배 받기";
    b->m_uiHandle.SetRewardText("VIDEO_REWARD_TEXT");
    // These frames serve twice: the label takes over its localised text, and the video needed for
    // the press below is loaded.
    Frames(5);
    EXPECT_EQ(b->m_uiHandle.m_txtReward->text, "광고 보고 두 배 받기");

    EXPECT_FALSE(b->isRewardFinished());
    b->OnClickOpenVideo();
    for (int i = 0; i < 10 && log.events.size() < 3; ++i) Frames(1);
    ASSERT_EQ(log.events, (std::vector<std::string>{"reward", "close(rewarded)", "complete"}));
    EXPECT_TRUE(b->isRewardFinished());
    // The finished flag is worked out on each read, so offering another video turns it back to
    // false although the reward was paid.
    b->m_isRewardAgain = true;
    EXPECT_FALSE(b->isRewardFinished()) << "a button that offers another video is not finished";

    engine::GameObject* go = engine::GameObject::Create("RvLimit", true);
    auto* popup = go->AddComponent<UIPopupRvLimit>();
    popup->m_txtLimitMessage = engine::ui::MakeText(go, "Message", "", 20, {}, {100, 30});
    popup->m_txtRemainTime = engine::ui::MakeText(go, "Remain", "", 20, {}, {100, 30});
    Frames(1);
    // The first format is for the time inside the message, the second for the running countdown.
    // In the message {0} is the time and {1} the streak index.
    UIPopupRvLimit::SetLimitMessageFormat("{0} 뒤에 다시 ({1})", Tamri::TimeFormat::KoreanFullText,
                                          Tamri::TimeFormat::DefaultHours);
    // The time is taken relative to the stored first reward, because the frames above have moved
    // the clock by an amount that depends on how many were needed.
    RealTimeTo(UIButtonRV::s_fFirstRewardedTime + 1.5); // inside the 3 s after the reward above
    b->OnClickOpenVideo();
    ASSERT_TRUE(popup->isOpend());
    // The message names the whole wait of this step, 3 s, and the index 1, whereas the countdown
    // shows what is left: 3 - 1.5 = 1.5 s, written as 00:02.
    EXPECT_EQ(popup->m_txtLimitMessage->text,
              Tamri::FloatExtensions::RemainSecondsToText(3.f, Tamri::TimeFormat::KoreanFullText) + " 뒤에 다시 (1)");
    EXPECT_EQ(popup->m_txtRemainTime->text, "00:02");
}

} // namespace
