// What the hands of the real flow tell the services: the analytics event at each hand's end
// carries the money the hand moved and the money held after it, and the interstitial between two
// hands comes from level 3 on.
#include "tests/game/FlowFixture.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/AdNetwork.h"
#include "platform/Analytics.h"
#include "platform/Network.h"
#include "tests/FrameWait.h"

namespace flowtest {
namespace {

// A human win, then a loss: each hand's end event holds the hand's money change, signed, as
// "현금변화량" and the money after it as "현금보유량".
TEST_F(FlowTest, TheHandEndEventCarriesTheMoneyChangeAndTheMoneyHeld) {
    StackDeck({100, 102, 103, 104}); // the human plays first and holds all of January
    Start();
    // The analytics service comes up on a worker; the frames hear it once it is up.
    ASSERT_TRUE(frames::Until([] { return Tamri::FirebaseManager::isInitialized.value(); }));
    PlayManager::playerMoney().Value(5000);
    int64_t before = 0;
    std::vector<std::pair<int64_t, int64_t>> hands; // change and money, by the flow's own numbers
    answerer->onHandStart = [&] { before = PlayManager::playerMoney().Value(); };
    answerer->onHandEnd = [&](const char* how) {
        ASSERT_STRNE(how, "draw");
        const int64_t after = PlayManager::playerMoney().Value();
        hands.emplace_back(after - before, after);
        // Next the computer, second to play, is dealt all of January.
        StackDeck({0, 0, 0, 0, 0, 100, 102, 103, 104});
        if (hands.size() == 2) answerer->Halt();
    };
    ASSERT_TRUE(PlayManager::ReqReadyGame());
    ASSERT_TRUE(RunUntil([&] { return hands.size() == 2; }));
    ASSERT_GT(hands[0].first, 0);
    ASSERT_LT(hands[1].first, 0);

    platform::Analytics::WaitIdle();
    std::vector<std::pair<int64_t, int64_t>> logged;
    std::ifstream in(m_dir + "/analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object() || j.value("event", "") != "level_end") continue;
        const nlohmann::json params = j.value("params", nlohmann::json::object());
        logged.emplace_back(params.value("현금변화량", int64_t{-1}), params.value("현금보유량", int64_t{-1}));
    }
    EXPECT_EQ(logged, hands);
}

// Interstitials count the hands from level 3 on: with one loaded, the second ready step at level 3
// shows it, and at level 2 none of them does.
TEST_F(FlowTest, TheInterstitialComesFromLevelThree) {
    struct Case {
        int level;
        bool shown;
    };
    for (const Case& c : {Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE(c.level);
        TearDown();
        SetUp();
        platform::Settings::Set("AD_CONSENT", "granted");
        platform::Settings::Set("AD_LOAD_DELAY_MS", 0);
        platform::Network::SetOverride(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
        StackDeck({100, 102, 103, 104}); // each hand a chongtong of the human's: it ends at once
        Start();
        // The ad network sets up and loads on its own thread; the frames hear it.
        ASSERT_TRUE(frames::Until(
            [] { return Tamri::ADX::AdManager::isInitialized() && Tamri::ADX::AdManager::isLoadedInterstitial(); }));
        PlayManager::s_iUserLevel().SetValue(c.level);
        PlayManager::enemyMoney().Value(100000000);
        answerer->answerResults = false; // the test gives each result its OK
        for (int hand = 1; hand <= 2; ++hand) {
            SCOPED_TRACE(hand);
            // The ready step shows an interstitial within the call, as the hand starts.
            if (hand == 1) ASSERT_TRUE(PlayManager::ReqReadyGame());
            else PlayManager::ReqFinishGame();
            ASSERT_TRUE(PlayBoard::isPlaying());
            const bool due = c.shown && hand == 2;
            EXPECT_EQ(platform::AdNetwork::isShowing(), due);
            EXPECT_EQ(Tamri::ADX::AdManager::isLoadedInterstitial(), !due);
            ASSERT_TRUE(RunUntil([] { return HandOver(); }));
        }
    }
}

} // namespace
} // namespace flowtest
