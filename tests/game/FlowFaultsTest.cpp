// The flow's faults that must stay mended: money arithmetic, an opponent's money that cannot be
// read at a start, taps outside the human's throw, routines of an old hand, the rewarded win
// prize, remote values out of range, the chongtong's play-on, and the game's funnel over the
// first hands and the level-ups.
#include "tests/game/FlowFixture.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "data/EncryptPrefs.h"
#include "game/rules/CardDeck.h"
#include "game/rules/CardGroup.h"
#include "game/rules/CardOpenSpace.h"
#include "game/rules/RecordManager.h"
#include "game/rules/UserDeck.h"
#include "game/rules/UserHand.h"
#include "platform/Analytics.h"
#include "platform/Crypto.h"
#include "platform/RemoteConfig.h"
#include "tests/FrameWait.h"

namespace flowtest {
namespace {

TEST_F(FlowTest, MoneyAddsSaturateAndFloorAtZero) {
    Start();
    struct Case {
        int64_t start, add, expect;
    };
    const int64_t MAX = std::numeric_limits<int64_t>::max();
    for (const Case& c : {Case{MAX - 5, 10, MAX}, Case{100, -1000, 0}, Case{100, 50, 150}, Case{0, MAX, MAX},
                          Case{5, std::numeric_limits<int64_t>::min(), 0}}) {
        PlayManager::playerMoney().Value(c.start);
        EXPECT_EQ(PlayManager::AddPlayerMoney(c.add), c.expect) << c.start << " + " << c.add;
        EXPECT_EQ(PlayManager::playerMoney().Value(), c.expect);
    }
}

// A first run's first four hands, as the analytics file holds them: each of the first three
// hands logs its start step right after its level-start event and its end step right after its
// level-end event; the fourth logs no step.
TEST_F(FlowTest, TheFirstThreeHandsStepTheGamesFunnel) {
    Start();
    // The analytics service comes up on a worker; the frames hear it once it is up.
    ASSERT_TRUE(frames::Until([] { return Tamri::FirebaseManager::isInitialized.value(); }));
    std::vector<std::string> ends;
    answerer->onHandEnd = [&](const char* how) {
        ends.emplace_back(how);
        if (ends.size() == 4) answerer->Halt();
    };
    ASSERT_TRUE(PlayManager::ReqReadyGame());
    ASSERT_TRUE(RunUntil([&] { return ends.size() == 4; }, 100000));
    ASSERT_EQ(std::count(ends.begin(), ends.end(), "draw"), 0) << "a draw would start a hand without ending one";

    platform::Analytics::WaitIdle();
    std::vector<std::string> seen; // the level events and the play steps, in file order
    std::ifstream in(m_dir + "/analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object() || !j.contains("event") || !j["event"].is_string()) continue;
        const std::string e = j["event"];
        if (e == "level_start" || e == "level_end" || e.find("_PLAY_") != std::string::npos) seen.push_back(e);
    }
    const std::vector<std::string> expected = {"level_start", "FIRST_PLAY_START",  "level_end", "FIRST_PLAY_END",
                                               "level_start", "SECOND_PLAY_START", "level_end", "SECOND_PLAY_END",
                                               "level_start", "THIRD_PLAY_START",  "level_end", "THIRD_PLAY_END",
                                               "level_start", "level_end"};
    EXPECT_EQ(seen, expected);
}

// Each level-up logs the level-up event with the new level, then the funnel step of that level
// when there is one: level 5 its own, level 15 none, level 20 the step of 10 it passed and its own.
TEST_F(FlowTest, EachLevelUpLogsItsFunnelStepAfterItsEvent) {
    Start();
    // The analytics service comes up on a worker; the frames hear it once it is up.
    ASSERT_TRUE(frames::Until([] { return Tamri::FirebaseManager::isInitialized.value(); }));
    platform::Analytics::WaitIdle();
    const std::string path = m_dir + "/analytics.jsonl";
    std::error_code ec;
    const auto before = std::filesystem::file_size(path, ec); // what the start logged
    for (int level : {5, 15, 20}) PlayManager::SetNewEnemy(Level::GetLevel(level), 1000);

    platform::Analytics::WaitIdle();
    std::ifstream in(path);
    if (!ec) in.seekg(static_cast<std::streamoff>(before));
    std::vector<std::string> seen; // the level-up events and steps, in file order
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object() || !j.contains("event") || !j["event"].is_string()) continue;
        const std::string e = j["event"];
        if (e == "level_up") {
            const nlohmann::json params = j.value("params", nlohmann::json::object());
            seen.push_back(e + " " + params.value("level", nlohmann::json()).dump());
        } else if (e.rfind("LEVEL_UP_", 0) == 0) {
            seen.push_back(e);
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"level_up 5", "LEVEL_UP_5", "level_up 15", "level_up 20", "LEVEL_UP_10",
                                              "LEVEL_UP_20"}));
}

TEST_F(FlowTest, FirstRunSetsUpThePlayerAndStoresItAtOnce) {
    Start();
    EXPECT_EQ(PlayManager::userLevel().Value(), 1);
    EXPECT_EQ(PlayManager::playerMoney().Value(), 10000);
    EXPECT_EQ(PlayManager::enemyMoney().Value(), 100 * Level::GetLevel(1)->betMoney());
    EXPECT_EQ(PlayManager::s_iSpecialReward().observer().Value(), 1);
    // The local copies hold the first-run values without any later save.
    EXPECT_TRUE(PlayManager::s_iPlayerMoney().HasLocal());
    EXPECT_TRUE(PlayManager::s_iUserLevel().HasLocal());
}

// A start whose stored opponent money cannot be read (and no backup gives it): the opponent is a
// new one of the player's level, with that level's money, never one of the first level's.
TEST_F(FlowTest, AnOpponentsMoneyThatCannotBeReadIsANewOpponentOfThePlayersLevel) {
    const std::string prefs = m_dir + "/prefs.json";
    engine::PlayerPrefs::SetPath(prefs);
    Start();
    PlayManager::SetNewEnemy(Level::GetLevelNoLimit(9), 4321);
    ASSERT_TRUE(engine::PlayerPrefs::Save());

    // The next start on the same folder, the entry now Base64 with a long's suffix that
    // deciphers to nothing.
    ResetAll();
    engine::Time::SetFixedClock(true);
    FirebaseGostop::InstallBuiltInPresets();
    engine::PlayerPrefs::SetPath(prefs);
    engine::PlayerPrefs::SetString(Tamri::EncryptPrefs::EncryptKey("CLOUD_ENEMY_MONEY"),
                                   platform::crypto::Base64Encode(std::string(32, '\x07')) + "!L");
    Start();
    EXPECT_EQ(PlayManager::userLevel().Value(), 9);
    const int64_t bet = Level::GetLevelNoLimit(9)->betMoney();
    const int64_t money = PlayManager::enemyMoney().Value();
    EXPECT_EQ(money % bet, 0) << money;
    const std::vector<int64_t> shipped = {100, 150, 200, 300}; // the shipped multipliers of levels 2 on
    EXPECT_TRUE(std::count(shipped.begin(), shipped.end(), money / bet)) << money;
}

// The human's chongtong against an opponent who can pay almost nothing, then the computer's
// against a human who can pay almost nothing: each winner takes exactly what the loser has, and
// what one side gains the other loses.
TEST_F(FlowTest, SettlementIsCappedByTheLosersMoneyAndZeroSum) {
    StackDeck({100, 102, 103, 104}); // the human plays first
    Start();
    PlayManager::enemyMoney().Value(3);
    int64_t enemyBefore = 0, playerBefore = 0;
    bool sawWin = false, sawLoss = false;
    answerer->onHandStart = [&] {
        enemyBefore = PlayManager::enemyMoney().Value();
        playerBefore = PlayManager::playerMoney().Value();
    };
    answerer->onHandEnd = [&](const char* how) {
        const ResultInfo& r = PlayManager::s_lastResult;
        ASSERT_STRNE(how, "draw");
        const int64_t dp = PlayManager::playerMoney().Value() - playerBefore;
        const int64_t de = PlayManager::enemyMoney().Value() - enemyBefore;
        EXPECT_EQ(dp + de, 0) << how;
        if (r.isPlayerWin()) {
            sawWin = true;
            EXPECT_EQ(r.earnMoeny(), enemyBefore);
            EXPECT_EQ(PlayManager::enemyMoney().Value(), 0);
            // Next the computer, second to play, is dealt all of January, and the human has 2.
            StackDeck({0, 0, 0, 0, 0, 100, 102, 103, 104});
            PlayManager::playerMoney().Value(2);
        } else {
            sawLoss = true;
            EXPECT_EQ(r.earnMoeny(), playerBefore);
            EXPECT_EQ(PlayManager::playerMoney().Value(), 0);
        }
    };
    ASSERT_TRUE(PlayManager::ReqReadyGame());
    ASSERT_TRUE(RunUntil([&] { return sawWin && sawLoss; }));
    EXPECT_EQ(playerBefore, 2);
    EXPECT_GT(enemyBefore, 10 * PlayManager::currentBet()) << "the second hand's cap is the human's money alone";
}

TEST_F(FlowTest, TapsCountOnlyDuringTheHumansOwnThrow) {
    Start();
    answerer->autoPlay = false;
    ASSERT_TRUE(PlayManager::ReqReadyGame());
    UserHand* human = board->playerHand();
    UserHand* computer = board->enemyHand();
    // Wait for the human's turn (the computer may move first).
    ASSERT_TRUE(RunUntil(
        [&] { return PlayBoard::currentStatus.value() == PlayBoard::STATUS::PLAYER_TURN && board->isWaitingTurn(); }));
    const int before = human->cardCount();
    Card* mine = human->cards().front().get();
    Card* theirs = computer->cards().front().get();
    PlayManager::ReqThrowCard(theirs); // not the human's card
    PlayManager::ReqShake(theirs);
    EXPECT_EQ(computer->cardCount(), 10 - (board->isPlayerFirst() ? 0 : 1));
    PlayManager::ReqThrowCard(mine);
    Card* second = human->cards().empty() ? nullptr : human->cards().front().get();
    PlayManager::ReqThrowCard(second); // a second tap in the same turn
    PlayManager::ReqShake(second);
    EXPECT_EQ(human->cardCount(), before - 1);
    EXPECT_EQ(board->playerDeck()->shakeCount(), 0);
    // In the computer's turn no tap of the human counts, nor is it recorded as its shake.
    ASSERT_TRUE(
        RunUntil([&] { return PlayBoard::currentStatus.value() == PlayBoard::STATUS::ENEMY_TURN || HandOver(); }));
    if (!HandOver() && !human->cards().empty()) {
        const int enemyShakes = board->enemyDeck()->shakeCount();
        PlayManager::ReqShake(human->cards().front().get());
        PlayManager::ReqThrowCard(human->cards().front().get());
        EXPECT_EQ(board->enemyDeck()->shakeCount(), enemyShakes);
        EXPECT_EQ(human->cardCount(), before - 1);
    }
}

TEST_F(FlowTest, ResetStopsEveryRoutineOfTheOldHand) {
    Start();
    ASSERT_TRUE(PlayManager::ReqReadyGame());
    ASSERT_TRUE(RunUntil([&] { return board->roundNo() >= 2; }));
    PlayBoard::ClearPlayBoard();
    const int human = board->playerHand()->cardCount();
    const int computer = board->enemyHand()->cardCount();
    Frame(600);
    EXPECT_EQ(PlayBoard::currentStatus.value(), PlayBoard::STATUS::NONE);
    EXPECT_EQ(board->playerHand()->cardCount(), human);
    EXPECT_EQ(board->enemyHand()->cardCount(), computer);
}

TEST_F(FlowTest, ANewHandMidTurnStartsCleanAndPlaysToItsEnd) {
    Start();
    ASSERT_TRUE(PlayManager::ReqReadyGame());
    ASSERT_TRUE(RunUntil([&] { return board->roundNo() >= 3; }));
    const int handsBefore = answerer->counts().hands;
    PlayManager::ReqStartPlay(false, 0);
    EXPECT_EQ(answerer->counts().hands, handsBefore + 1);
    Frame(2); // the old hand's cards are destroyed at the frame end
    // Once the new deal is out, every card of the board is one of the new hand's, each in one place.
    ASSERT_TRUE(RunUntil([&] {
        const auto s = PlayBoard::currentStatus.value();
        return board->roundNo() == 1 && board->isWaitingTurn() &&
               (s == PlayBoard::STATUS::PLAYER_TURN || s == PlayBoard::STATUS::ENEMY_TURN);
    }));
    int placed =
        board->playerHand()->cardCount() + board->enemyHand()->cardCount() + board->cardDeck()->remainCardCount();
    for (const auto& s : board->openSpaces())
        if (s) placed += static_cast<int>(s->cards().size());
    for (UserDeck* d : {board->playerDeck(), board->enemyDeck()})
        for (const auto& g : d->groups())
            if (g) placed += g->cardCount();
    int alive = 0;
    for (Card* c : board->gameObject().GetComponentsInChildren<Card>(true))
        if (!c->gameObject().isDestroying()) ++alive;
    EXPECT_EQ(placed, CardDeck::totalCardCount());
    EXPECT_EQ(alive, CardDeck::totalCardCount());
    EXPECT_GE(board->playerHand()->cardCount(), 9);
    EXPECT_LE(board->playerHand()->cardCount(), 10);
    EXPECT_GE(board->enemyHand()->cardCount(), 9);
    EXPECT_LE(board->enemyHand()->cardCount(), 10);
    const int ends = answerer->counts().wins + answerer->counts().losses + answerer->counts().draws;
    ASSERT_TRUE(RunUntil(
        [&] { return answerer->counts().wins + answerer->counts().losses + answerer->counts().draws > ends; }));
}

// A speed preset may set every duration to 0 (the remote configuration allows it): with instant
// moves the deal then runs inside StartPlay, yet its listeners hear of the new hand before any
// round begins, and hands still play to their end.
TEST_F(FlowTest, ZeroDurationsStillAnnounceTheHandBeforeItsFirstRound) {
    Start();
    PlaySpeed zero;
    zero.cardFlipSpeed = 1.f;
    PlayBoard::currentSpeed = zero;
    PlayBoard::s_bSpeedLoaded = true;
    std::vector<int> roundsHeard;
    auto heard = Tamri::EventEx::On<>([&] { roundsHeard.push_back(board->roundNo()); });
    PlayBoard::onStartPlay.Add(heard);
    ASSERT_TRUE(PlayManager::ReqReadyGame());
    const auto ends = [&] { return answerer->counts().wins + answerer->counts().losses + answerer->counts().draws; };
    ASSERT_TRUE(RunUntil([&] { return ends() >= 3; }));
    PlayBoard::onStartPlay.Delete(heard);
    ASSERT_GE(roundsHeard.size(), 3u);
    for (int r : roundsHeard) EXPECT_EQ(r, 0);
}

TEST_F(FlowTest, WinPrizeVideoPaysTheLastWinOnce) {
    Start();
    int64_t paid = -1, expected = -1, before = 0, calls = 0;
    PlayManager::onRvWinPrize.Add(Tamri::EventEx::On<int64_t>([&](int64_t m) {
        paid = m;
        ++calls;
    }));
    answerer->onResult = [&](const ResultInfo& r) {
        if (!r.isPlayerWin()) return false;
        before = PlayManager::playerMoney().Value();
        expected = static_cast<int64_t>(r.score()) * r.multiplier() * r.betMoney();
        PlayManager::ReqRvWinPrize();
        PlayManager::ReqRvWinPrize(); // a second reward of the same hand
        PlayManager::ReqFinishGame();
        return true;
    };
    ASSERT_TRUE(PlayManager::ReqReadyGame());
    ASSERT_TRUE(RunUntil([&] { return calls > 0; }, 400000));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(paid, expected);
    EXPECT_EQ(PlayManager::playerMoney().Value(), before + expected);
}

TEST_F(FlowTest, ChongtongPlayedOnAsksNoGoStopBelowSeven) {
    // The human plays first and is dealt all four January cards.
    StackDeck({100, 102, 103, 104});
    Start();
    int asked = 0;
    answerer->chongtong = [&](CombiInfoPtr, bool playerWins) {
        ++asked;
        EXPECT_TRUE(playerWins);
        return false; // play on
    };
    answerer->goStop = [](UserDeck* own, UserDeck*) {
        EXPECT_GE(own->score().Value(), Defines::Score::STOPPABLE);
        return false;
    };
    ASSERT_TRUE(PlayManager::ReqReadyGame());
    ASSERT_TRUE(RunUntil([&] { return board->roundNo() >= 2 || HandOver(); }));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(board->playerDeck()->isWaitGoStop() &&
                 board->playerDeck()->score().Value() < Defines::Score::STOPPABLE);
    ASSERT_TRUE(RunUntil([&] { return HandOver(); }));
}

TEST_F(FlowTest, ChongtongStopWinsAtOnce) {
    StackDeck({100, 102, 103, 104});
    Start();
    ASSERT_TRUE(PlayManager::ReqReadyGame());
    ASSERT_TRUE(RunUntil([&] { return HandOver(); }));
    EXPECT_EQ(answerer->counts().chongtong, 1);
    EXPECT_EQ(PlayBoard::currentStatus.value(), PlayBoard::STATUS::WIN);
    EXPECT_EQ(board->roundNo(), 1);
}

TEST(RemoteKeys, ValuesThatDoNotParseOrAreOutOfRangeGiveTheDefaults) {
    Tamri::FirebaseConfig::ResetStatics();
    FirebaseGostop::InstallBuiltInPresets();
    const PlaySpeed fast = FirebaseGostop::BuiltInPreset(SPEED::SPEED_FAST);
    PlaySpeed remote = fast.Scaled(2.f);
    platform::RemoteConfig::SetDefaults({
        {"SPEED_FAST", "{not json"},
        {"SPEED_SLOW", R"({"cardMoveDuration": -1, "cardFlipSpeed": 1})"},
        {"SPEED_FAST_2", R"({"cardFlipSpeed": 1})"},
        {"SPEED_NORMAL", remote.ToJson()},
        {"ENEMY_LEVEL_MONEY", R"({"m_lstBetMoney": []})"},
        {"INTERSTIAL_INTERVAL", "0"},
        {"EQUALSHUFFLE_PERCENT_MAX", "250"},
        {"ADVANTAGE_LEVEL", "twelve"},
    });
    EXPECT_EQ(FirebaseGostop::GetCrossPromotionUrl(), "");
    EXPECT_EQ(FirebaseGostop::GetAdvantageLevel(), 10); // not ready yet: defaults
    Tamri::FirebaseConfig::isInitialized.value(true);
    EXPECT_EQ(FirebaseGostop::GetSpeed(SPEED::SPEED_FAST), fast);
    EXPECT_EQ(FirebaseGostop::GetSpeed(SPEED::SPEED_SLOW), FirebaseGostop::BuiltInPreset(SPEED::SPEED_SLOW));
    EXPECT_EQ(FirebaseGostop::GetSpeed(SPEED::SPEED_NORMAL), remote);
    // A preset with members left out is not read as durations of 0.
    EXPECT_EQ(FirebaseGostop::GetSpeed(SPEED::SPEED_FAST_2), FirebaseGostop::BuiltInPreset(SPEED::SPEED_FAST_2));
    EXPECT_EQ(FirebaseGostop::GetRandomBaseMoney(), nullptr);
    EXPECT_EQ(FirebaseGostop::GetInterstialInterval(), 2);
    EXPECT_EQ(FirebaseGostop::GetEqualShufflePercentMax(), 70);
    EXPECT_EQ(FirebaseGostop::GetAdvantageLevel(), 10);
    // A row without its weight gives the caller's default (none), not a row of weight 0.
    platform::RemoteConfig::SetDefaults(
        {{"ENEMY_LEVEL_MONEY", R"({"m_lstBetMoney": [{"m_fProportion": 1, "m_value": 150}, {"m_value": 300}]})"}});
    EXPECT_EQ(FirebaseGostop::GetRandomBaseMoney(), nullptr);
    platform::RemoteConfig::SetDefaults(
        {{"ENEMY_LEVEL_MONEY", R"({"m_lstBetMoney": [{"m_szName": "", "m_fProportion": 1, "m_value": 150}]})"},
         {"ADVANTAGE_LEVEL", "12"},
         {"CROSS_PROMOTION_CONFIG_URL", "https://example.test/cross.json"},
         {"CROSS_PROMOTION_ITEM_NAME", "other"}});
    EXPECT_EQ(FirebaseGostop::GetCrossPromotionUrl(), "https://example.test/cross.json");
    EXPECT_EQ(FirebaseGostop::GetCrossPromotionItem(), "other");
    auto table = FirebaseGostop::GetRandomBaseMoney();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->PickValue(), 150);
    EXPECT_EQ(FirebaseGostop::GetAdvantageLevel(), 12);
    Tamri::FirebaseConfig::ResetStatics();
}

// Mid-hand, the board's accessors that the game itself never calls answer from its records: both
// players, the table piles, who plays first, the captured cards of a month on both sides and the
// draw flag; a captured area restarts with the money it is given.
TEST_F(FlowTest, BoardAccessorsTheGameNeverCallsAnswerFromItsRecords) {
    Start();
    ASSERT_TRUE(PlayManager::ReqReadyGame());
    ASSERT_TRUE(RunUntil([&] { return board->roundNo() >= 4 || HandOver(); }));
    ASSERT_FALSE(HandOver());
    EXPECT_EQ(board->player().deck(), board->playerDeck());
    EXPECT_EQ(board->enemy().deck(), board->enemyDeck());
    EXPECT_EQ(board->enemy().hand(), board->enemyHand());
    EXPECT_EQ(board->player().hand(), board->playerHand());
    EXPECT_FALSE(board->openSpaces().empty());
    EXPECT_TRUE(board->isPlayerFirst()); // the first hand of a run: the human plays first
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(board->GetCardNoCountInUserDeck(month),
                  board->playerDeck()->GetCardNoCount(month) + board->enemyDeck()->GetCardNoCount(month))
            << month;
    int score = 0;
    int64_t multi = 0;
    UserDeck::CalcScore(board->playerDeck(), board->enemyDeck(), score, multi);
    EXPECT_EQ(PlayBoard::CalcStopScore(board->playerDeck()), score * multi * PlayBoard::totalBetMultiplier());
    EXPECT_EQ(PlayBoard::CalcStopScore(nullptr), 0);
    EXPECT_FALSE(PlayBoard::isNagari());
    PlayBoard::nagariCount().Value(1);
    EXPECT_TRUE(PlayBoard::isNagari());
    PlayBoard::nagariCount().Value(0);

    ASSERT_TRUE(RunUntil([&] { return HandOver(); }));
    UserDeck* deck = board->enemyDeck();
    deck->Initialize(12345);
    EXPECT_EQ(deck->money()->Value(), 12345);
    EXPECT_EQ(deck->score().Value(), 0);
    for (int month = 1; month <= 12; ++month) EXPECT_EQ(deck->GetCardNoCount(month), 0) << month;

    // The empty record component stands in the scene and does nothing.
    const engine::Ref<RecordManager> records(engine::GameObject::Create("Records")->AddComponent<RecordManager>());
    Frame(2);
    EXPECT_TRUE(records);
}

} // namespace
} // namespace flowtest
