// Settlement of a stopped hand with every multiplier, the loser's money cap, bankruptcy, level-up
// (past the level table too), chongtong stop and play-on, the draw and the next hand's
// multiplier, go then stop, the computer's go or stop, the loss and bankruptcy videos, the review
// asked after a big win, and the super bet after five hands.
#include "tests/game/HandScriptFixture.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "game/rules/Level.h"
#include "platform/GamesService.h"

namespace flowtest {
namespace {

// The winner's 7 points: 삼광 (3), 홍단 (3) and ten pee (1).
const std::vector<int> kSeven = {100, 300, 800, 102, 202, 302, 103, 104, 203, 204, 303, 304, 403, 404, 503, 504};

struct SettleCase {
    const char* name;
    bool humanWins;
    std::vector<int> winnerExtra; // beyond the seven points
    std::vector<int> loser; // the loser's captured cards
    int winnerGo, loserGo, shakes, bombs, nagari, superBet;
    int64_t loserMoney;
    int score; // points plus go count
    int multiplier; // everything but the bet
    int bestScore; // the record's best after a win: the hand's total without its super bet
};
void PrintTo(const SettleCase& c, std::ostream* os) { *os << c.name; }

constexpr int TOP = std::numeric_limits<int32_t>::max();

const SettleCase kSettleCases[] = {
    // The loser's bright escapes the bright penalty; no pee, so no pee penalty either.
    {"Plain", true, {}, {1100}, 0, 0, 0, 0, 0, 1, 1000000, 7, 1, 7},
    {"GwangBak", true, {}, {}, 0, 0, 0, 0, 0, 1, 1000000, 7, 2, 14},
    {"PeeBak", true, {}, {1100, 603}, 0, 0, 0, 0, 0, 1, 1000000, 7, 2, 14},
    {"GwangAndPeeBak", true, {}, {603}, 0, 0, 0, 0, 0, 1, 1000000, 7, 4, 28},
    // Five animals (1 point) against a loser without any.
    {"MungBak", true, {201, 401, 501, 601, 701}, {1100}, 0, 0, 0, 0, 0, 1, 1000000, 8, 2, 16},
    // Three go calls: three more points and twice the money.
    {"ThreeGo", true, {}, {1100}, 3, 0, 0, 0, 0, 1, 1000000, 10, 2, 20},
    {"ShakeAndBomb", true, {}, {1100}, 0, 0, 1, 1, 0, 1, 1000000, 7, 4, 28},
    {"LoserCalledGo", true, {}, {1100}, 0, 1, 0, 0, 0, 1, 1000000, 7, 2, 14},
    {"AfterThreeDraws", true, {}, {1100}, 0, 0, 0, 0, 3, 1, 1000000, 7, 6, 42},
    // 7 points times 8 is 56; the record keeps 56 / 4.
    {"SuperBet", true, {}, {1100}, 0, 0, 0, 0, 1, 4, 1000000, 7, 8, 14},
    // 107374183 draws and a super bet of 10 take the hand's multiplier past the largest int, where
    // it stays; the record keeps 7 times that / 10, rounded down.
    {"SuperBetPastTheLargestMultiplier", true, {}, {1100}, 0, 0, 0, 0, 107374183, 10, 1000000, 7, TOP, 1503238552},
    {"CappedByTheComputersMoney", true, {}, {}, 0, 0, 0, 0, 0, 1, 100, 7, 2, 14},
    {"ComputerWinsAllThePlayerHas", false, {}, {1100}, 0, 0, 0, 0, 0, 1, 50, 7, 1, 0},
};

class SettleTest : public HandScript, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(SettleTest, MovesScoreTimesEveryMultiplierTimesBetCappedByTheLoser) {
    const SettleCase& c = GetParam();
    Start();
    BeginHand({{}, {}, {401, 502, 603, 702, 803, 901, 1001, 1201}, {}});
    ASSERT_TRUE(Drive([&] { return WaitsForHumanThrow(); }));
    UserDeck* winner = c.humanWins ? board->playerDeck() : board->enemyDeck();
    UserDeck* loser = c.humanWins ? board->enemyDeck() : board->playerDeck();
    for (int id : kSeven) Give(board, winner, id);
    for (int id : c.winnerExtra) Give(board, winner, id);
    for (int id : c.loser) Give(board, loser, id);
    if (HasFatalFailure()) return;
    for (int i = 0; i < c.winnerGo; ++i) winner->GoGame(false);
    for (int i = 0; i < c.loserGo; ++i) loser->GoGame(false);
    for (int i = 0; i < c.shakes; ++i) winner->Shake(12);
    for (int i = 0; i < c.bombs; ++i) winner->Bomb();
    PlayBoard::nagariCount().Value(c.nagari);
    PlayBoard::superBetMultiplier().Value(c.superBet);
    (c.humanWins ? PlayManager::enemyMoney() : PlayManager::playerMoney()).Value(c.loserMoney);
    const int64_t player = PlayManager::playerMoney().Value(), enemy = PlayManager::enemyMoney().Value();
    const int64_t bet = PlayManager::currentBet();
    const int64_t owed = bet * c.score * c.multiplier;
    const int64_t paid = std::min(owed, c.loserMoney);
    const RecordSave before = PlayManager::playRecord();

    if (!c.humanWins) PlayBoard::currentStatus.value(PlayBoard::STATUS::ENEMY_TURN);
    PlayManager::ReqStopPlay(true);

    EXPECT_EQ(PlayBoard::currentStatus.value(), c.humanWins ? PlayBoard::STATUS::WIN : PlayBoard::STATUS::LOSE);
    const ResultInfo r = PlayManager::s_lastResult;
    EXPECT_EQ(r.isPlayerWin(), c.humanWins);
    EXPECT_EQ(r.score(), c.score);
    EXPECT_EQ(r.multiplier(), c.multiplier);
    EXPECT_EQ(r.betMoney(), bet);
    EXPECT_EQ(r.earnMoeny(), paid);
    EXPECT_EQ(PlayManager::playerMoney().Value(), c.humanWins ? player + paid : player - paid);
    EXPECT_EQ(PlayManager::enemyMoney().Value(), c.humanWins ? enemy - paid : enemy + paid);
    const RecordSave& after = PlayManager::playRecord();
    if (c.humanWins) {
        EXPECT_EQ(after.totalWin(), before.totalWin() + 1);
        EXPECT_EQ(after.totalEarnMoney(), before.totalEarnMoney() + paid);
        EXPECT_EQ(after.topScore(), c.bestScore);
    } else {
        // The loss record counts the whole amount owed, before the cap.
        EXPECT_EQ(after.totalLose(), before.totalLose() + 1);
        EXPECT_EQ(after.totalLossMoney(), before.totalLossMoney() + owed);
    }
    EXPECT_EQ(PlayManager::superBetStatus(), std::vector<bool>{c.humanWins});
}

INSTANTIATE_TEST_SUITE_P(Multipliers, SettleTest, ::testing::ValuesIn(kSettleCases),
                         [](const ::testing::TestParamInfo<SettleCase>& i) { return std::string(i.param.name); });

// Four January cards in the human's hand (0 to 4 in the deal when the human plays first).
Deal ChongtongDeal(bool humanFirst) {
    Deal d;
    (humanFirst ? d.first : d.second) = {100, 102, 103, 104};
    d.table = {203, 300, 401, 502, 603, 702, 803, 901};
    return d;
}

TEST_F(HandScript, ChongtongStopWinsTenPointsAtOnce) {
    Start();
    const int64_t player = PlayManager::playerMoney().Value();
    BeginHand(ChongtongDeal(true));
    ASSERT_TRUE(UntilHandOver());
    EXPECT_EQ(answerer->counts().chongtong, 1);
    EXPECT_EQ(PlayBoard::currentStatus.value(), PlayBoard::STATUS::WIN);
    EXPECT_EQ(PlayManager::s_lastResult.score(), 10);
    EXPECT_EQ(PlayManager::playerMoney().Value(), player + 10 * PlayManager::currentBet());
}

TEST_F(HandScript, ChongtongOnTheTableGoesToWhoeverPlaysFirst) {
    struct Case {
        const char* name;
        bool humanFirst;
        bool playOn;
    };
    for (const Case& c : {Case{"human plays on", true, true}, Case{"computer", false, false}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        board = nullptr;
        humanMoves = enemyMoves = 0;
        Start();
        bool humanWins = false;
        answerer->chongtong = [&](CombiInfoPtr, bool h) {
            humanWins = h;
            return !c.playOn;
        };
        const int64_t player = PlayManager::playerMoney().Value();
        // Four January cards on the table gather on one pile; the computer also holds all of
        // February, which is no chongtong for it.
        Deal d;
        d.table = {100, 102, 103, 104, 300, 401, 502, 603};
        (c.humanFirst ? d.second : d.first) = {201, 202, 203, 204};
        autoAfterScript = false;
        BeginHand(d, c.humanFirst);
        if (c.playOn) {
            ASSERT_TRUE(Drive([&] { return WaitsForHumanThrow(); }));
            EXPECT_TRUE(humanWins);
            const std::vector<int> took = Captured(board->playerDeck());
            EXPECT_EQ(took, (std::vector<int>{100, 102, 103, 104}));
            EXPECT_EQ(Pile(1), nullptr);
            EXPECT_FALSE(board->playerDeck()->isWaitGoStop());
            EXPECT_EQ(board->roundNo(), 1);
        } else {
            ASSERT_TRUE(UntilHandOver());
            EXPECT_FALSE(humanWins);
            EXPECT_EQ(PlayBoard::currentStatus.value(), PlayBoard::STATUS::LOSE);
            EXPECT_EQ(PlayManager::playerMoney().Value(), player - 10 * PlayManager::currentBet());
        }
        EXPECT_EQ(answerer->counts().chongtong, 1);
    }
}

// A pile in which, the human playing first and both sides on auto play, neither side reaches the
// points to stop before the hands run out: the hand is drawn.
const std::vector<int> kDrawnPile = {702,  103,  901,  1504, 204, 402, 804,  603, 104,  300, 903,  1503, 201,
                                     1205, 203,  501,  504,  401, 902, 1105, 302, 1505, 403, 1004, 303,  1003,
                                     801,  1202, 100,  904,  803, 502, 1001, 703, 1201, 602, 1104, 1002, 701,
                                     404,  800,  1100, 1200, 202, 704, 1103, 604, 102,  503, 601,  304};

// The drawn hand; the next one (a chongtong stop) pays twice, and the one after that once again.
TEST_F(HandScript, ADrawDoublesTheNextHandOnly) {
    Start();
    answerer->autoPlay = true;
    StackDeck(kDrawnPile);
    PlayBoardTestAccess::SetPlayerFirst(*board, true);
    std::string firstEnd;
    answerer->onHandEnd = [&](const char* how) {
        if (!firstEnd.empty()) return;
        firstEnd = how;
        EXPECT_EQ(PlayBoard::currentStatus.value(), PlayBoard::STATUS::DRAW);
        StackDeck(ChongtongDeal(board->isPlayerFirst()).Sequence());
    };
    ASSERT_TRUE(PlayManager::ReqReadyGame());
    ASSERT_TRUE(RunUntil([&] { return !firstEnd.empty(); }));
    ASSERT_EQ(firstEnd, "draw") << "the stacked pile no longer gives a drawn hand";
    const int64_t player = PlayManager::playerMoney().Value();
    const int64_t bet = PlayManager::currentBet();
    ASSERT_TRUE(RunUntil([] { return PlayBoard::isPlaying(); }));
    EXPECT_EQ(PlayBoard::nagariCount().Value(), 1);
    EXPECT_EQ(PlayBoard::totalBetMultiplier(), 2);
    ASSERT_TRUE(RunUntil([] { return HandOver(); }));
    EXPECT_EQ(PlayBoard::currentStatus.value(), PlayBoard::STATUS::WIN);
    EXPECT_EQ(PlayManager::s_lastResult.multiplier(), 2);
    EXPECT_EQ(PlayManager::playerMoney().Value(), player + 10 * 2 * bet);
    // The hand after it counts no draw (a super bet of its own may still apply).
    ASSERT_TRUE(RunUntil([] { return PlayBoard::isPlaying(); }));
    EXPECT_EQ(PlayBoard::nagariCount().Value(), 0);
    EXPECT_EQ(PlayBoard::totalBetMultiplier(), PlayBoard::superBetMultiplier().Value());
}

// The human calls go at the first question and stops at the next one: the second question
// comes only above the points of the go, and the win counts the go as a point.
TEST_F(HandScript, GoThenStopAsksAgainOnlyAboveTheGoScore) {
    Start();
    answerer->autoPlay = true;
    int questions = 0, goScore = -1;
    bool done = false;
    answerer->goStop = [&](UserDeck* own, UserDeck*) {
        ++questions;
        if (questions == 1) {
            EXPECT_GE(own->score().Value(), Defines::Score::STOPPABLE);
            goScore = own->score().Value();
            return true;
        }
        EXPECT_GT(own->score().Value(), goScore);
        EXPECT_EQ(own->goCount().Value(), 1);
        return false;
    };
    answerer->onResult = [&](const ResultInfo& r) {
        if (questions >= 2 && r.isPlayerWin() && !done) {
            done = true;
            EXPECT_EQ(r.score(), board->playerDeck()->score().Value() + 1);
        }
        questions = 0;
        return false;
    };
    answerer->onHandStart = [&] { questions = 0; };
    ASSERT_TRUE(PlayManager::ReqReadyGame());
    ASSERT_TRUE(RunUntil([&] { return done; }, 4000000)) << "no go then stop in the seeded hands";
}

// The computer at seven points decides at once by the human's total, points plus go calls: it
// goes while the human holds 3 points and no go, and stops when the human holds 3 points and one.
TEST_F(HandScript, TheComputerStopsOnlyWhenTheHumansTotalIsFourOrMore) {
    struct Case {
        int humanGo;
        bool stops;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.humanGo);
        TearDown();
        SetUp();
        board = nullptr;
        humanMoves = enemyMoves = 0;
        Start();
        humanPlays = {904};
        autoAfterScript = false;
        // The human's 904 and the card it turns up (201) take nothing; then the computer moves.
        BeginHand({{904}, {}, {401, 501, 601, 701, 801, 1001, 1103, 1201}, {201}});
        ASSERT_TRUE(Drive([&] { return WaitsForHumanThrow(); }));
        for (int id : kSeven) Give(board, board->enemyDeck(), id);
        for (int id : {602, 902, 1002}) Give(board, board->playerDeck(), id); // 청단: 3 points
        if (HasFatalFailure()) return;
        for (int i = 0; i < c.humanGo; ++i) board->playerDeck()->GoGame(false);
        // What the hand looked like when it ended (the next one may start within the same frame).
        std::string end;
        int humanTotal = -1, computerGo = -1;
        answerer->onHandEnd = [&](const char* how) {
            end = how;
            humanTotal = board->playerDeck()->totalScore();
            computerGo = board->enemyDeck()->goCount().Value();
        };
        ASSERT_TRUE(Drive([&] { return board->enemyDeck()->goCount().Value() > 0 || !end.empty(); }));
        if (c.stops) {
            EXPECT_EQ(end, "lose");
            EXPECT_EQ(computerGo, 0);
            EXPECT_EQ(humanTotal, 3 + c.humanGo);
        } else {
            EXPECT_EQ(end, "") << "the computer stopped";
            EXPECT_EQ(board->enemyDeck()->goCount().Value(), 1);
            EXPECT_EQ(board->playerDeck()->totalScore(), 3 + c.humanGo);
        }
    }
}

// The two videos after a loss. The loss video gives back half of the loss just settled, rounded
// down, and the computer gives it up: of 1001 lost (all the player had) 500 come back, of 1 lost
// nothing. The bankruptcy video gives back what the player had before the hand, and the computer
// keeps what it won.
TEST_F(HandScript, TheVideosAfterALossGiveBackHalfOfItOrWhatThePlayerHad) {
    struct Case {
        bool bankruptcyVideo;
        int64_t lost, back, fromComputer;
    };
    for (const Case& c : {Case{false, 1001, 500, 500}, Case{false, 1, 0, 0}, Case{true, 1001, 1001, 0}}) {
        SCOPED_TRACE(::testing::Message() << (c.bankruptcyVideo ? "bankruptcy video, " : "loss video, ") << c.lost);
        TearDown();
        SetUp();
        board = nullptr;
        humanMoves = enemyMoves = 0;
        Start();
        PlayManager::s_iUserLevel().SetValue(24); // a bet of 150: seven points owe more than 1001
        BeginHand({{}, {}, {401, 502, 603, 702, 803, 901, 1001, 1201}, {}});
        ASSERT_TRUE(Drive([&] { return WaitsForHumanThrow(); }));
        for (int id : kSeven) Give(board, board->enemyDeck(), id);
        if (HasFatalFailure()) return;
        PlayManager::playerMoney().Value(c.lost);
        PlayBoard::currentStatus.value(PlayBoard::STATUS::ENEMY_TURN);
        PlayManager::ReqStopPlay(true);
        ASSERT_EQ(PlayBoard::currentStatus.value(), PlayBoard::STATUS::LOSE);
        ASSERT_EQ(PlayManager::playerMoney().Value(), 0);
        const int64_t enemy = PlayManager::enemyMoney().Value();
        int64_t shown = -1;
        const auto show = Tamri::EventEx::On<int64_t>([&](int64_t m) { shown = m; });
        if (c.bankruptcyVideo) {
            PlayManager::onRvRestoreBankruptcy.Add(show);
            PlayManager::ReqRvRestoreBankruptcy();
        } else {
            PlayManager::onRvRestoreLoss.Add(show);
            PlayManager::ReqRvRestoreLoss();
        }
        EXPECT_EQ(shown, c.back);
        EXPECT_EQ(PlayManager::playerMoney().Value(), c.back);
        EXPECT_EQ(PlayManager::enemyMoney().Value(), enemy - c.fromComputer);
    }
}

TEST_F(HandScript, BankruptcyRestoresSevenBetsAndStoresThemAtOnce) {
    Start();
    PlayManager::playerMoney().Value(0);
    ASSERT_TRUE(PlayManager::ReqReadyGame());
    EXPECT_EQ(answerer->counts().bankruptcies, 1);
    EXPECT_FALSE(PlayBoard::isPlaying());
    ASSERT_TRUE(RunUntil([] { return PlayBoard::isPlaying(); }));
    EXPECT_EQ(PlayManager::playerMoney().Value(), 7 * PlayManager::currentBet());
    EXPECT_TRUE(PlayManager::s_iPlayerMoney().HasLocal());
    EXPECT_EQ(PlayManager::currentStatus.value(), PlayManager::STATUS::PLAYING);
}

// A win that takes the computer's last money raises the level: the next level's opponent brings
// one of the shipped multipliers of bets (past the table its own list); past the table a level
// bets level x 10000.
TEST_F(HandScript, LevelRisesWhenTheComputerIsBroke) {
    struct Case {
        int from;
        int64_t newBet;
    };
    for (const Case& c : {Case{1, 11}, Case{100, 101 * 10000}, Case{101, 102 * 10000}}) {
        SCOPED_TRACE(c.from);
        TearDown();
        SetUp();
        board = nullptr;
        Start();
        PlayManager::s_iUserLevel().SetValue(c.from);
        PlayManager::enemyMoney().Value(5);
        int levelUps = 0;
        PlayManager::onChangedLevel.Add(
            Tamri::EventEx::On<LevelPtr, LevelPtr, EventOn<>>([&](LevelPtr from, LevelPtr to, EventOn<>) {
                ++levelUps;
                EXPECT_EQ(from->no(), c.from);
                EXPECT_EQ(to->no(), c.from + 1);
                EXPECT_EQ(to->betMoney(), c.newBet);
            }));
        BeginHand(ChongtongDeal(true));
        ASSERT_TRUE(UntilHandOver());
        EXPECT_EQ(PlayManager::enemyMoney().Value(), 0);
        ASSERT_TRUE(RunUntil([&] { return levelUps > 0 && PlayBoard::isPlaying(); }));
        EXPECT_EQ(levelUps, 1);
        EXPECT_EQ(PlayManager::userLevel().Value(), c.from + 1);
        EXPECT_EQ(PlayManager::currentBet(), c.newBet);
        const int64_t money = PlayManager::enemyMoney().Value();
        EXPECT_EQ(money % c.newBet, 0) << money;
        const std::vector<int64_t> shipped =
            c.from < Level::maxLevel() ? std::vector<int64_t>{100, 150, 200, 300} : std::vector<int64_t>{50, 100, 150};
        EXPECT_TRUE(std::count(shipped.begin(), shipped.end(), money / c.newBet)) << money;
        // The new level reaches the "TOP_LEVEL" board.
        ASSERT_TRUE(platform::GamesService::HasInstance() && platform::GamesService::Instance().isSignedIn());
        bool found = false;
        for (const auto& e : platform::GamesService::Instance().ReadLeaderboard("TOP_LEVEL"))
            found = found || e.score == c.from + 1;
        EXPECT_TRUE(found);
    }
}

// A win of 100 points or more asks for a review at the next hand's ready step; one of 99 does not.
// Two more pee make the seven points 9, three make them 10: 9 x 11 and 10 x 10.
TEST_F(HandScript, AWinOfAHundredPointsAsksForAReview) {
    struct Case {
        std::vector<int> morePee;
        int superBet;
        int total;
        int asked;
    };
    for (const Case& c : {Case{{603, 604}, 11, 99, 0}, Case{{603, 604, 703}, 10, 100, 1}}) {
        SCOPED_TRACE(c.total);
        TearDown();
        SetUp();
        board = nullptr;
        Start();
        Tamri::UIRequestReview::s_iRepeatInterval = 1; // every request asks
        int asked = 0;
        Tamri::UIRequestReview::onRequestStoreReview.Add(
            Tamri::EventEx::On<Tamri::EventEx::On<>>([&](Tamri::EventEx::On<>) { ++asked; }));
        BeginHand({{}, {}, {401, 502, 603, 702, 803, 901, 1001, 1201}, {}});
        ASSERT_TRUE(Drive([&] { return WaitsForHumanThrow(); }));
        for (int id : kSeven) Give(board, board->playerDeck(), id);
        for (int id : c.morePee) Give(board, board->playerDeck(), id);
        Give(board, board->enemyDeck(), 1100);
        if (HasFatalFailure()) return;
        PlayBoard::superBetMultiplier().Value(c.superBet);
        PlayManager::enemyMoney().Value(100000000);
        PlayManager::ReqStopPlay(true);
        ASSERT_EQ(PlayManager::s_lastResult.totalScore(), c.total);
        // The result's OK leads to the next hand's ready step, which asks before the hand starts.
        ASSERT_TRUE(RunUntil([] { return PlayBoard::isPlaying(); }));
        EXPECT_EQ(asked, c.asked);
    }
}

// Five settled hands fill the gauge; the sixth is offered the super bet by the number of wins
// among them, times ten with the video, and its settlement empties the gauge.
TEST_F(HandScript, SuperBetAfterFiveHandsByTheirWins) {
    struct Case {
        int wins;
        bool video;
        int multiplier;
    };
    const Case cases[] = {{0, false, 2}, {1, false, 3},  {2, false, 4},  {3, false, 5},
                          {4, false, 6}, {5, false, 10}, {5, true, 100}, {2, true, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wins << " wins, video " << c.video);
        TearDown();
        SetUp();
        board = nullptr;
        Start();
        int offered = 0;
        answerer->superBetVideo = [&](int m) {
            offered = m;
            return c.video;
        };
        std::vector<bool>& history = PlayManager::superBetStatus();
        history.clear();
        for (int i = 0; i < 5; ++i) history.push_back(i < c.wins);
        PlayManager::enemyMoney().Value(100000000);
        const int64_t player = PlayManager::playerMoney().Value();
        BeginHand(ChongtongDeal(true));
        EXPECT_EQ(answerer->counts().superBets, 1);
        ASSERT_TRUE(RunUntil([] { return PlayBoard::isPlaying(); }));
        EXPECT_EQ(offered, PlayManager::SUPER_BET_MULTIPLIERS[c.wins]);
        EXPECT_EQ(PlayBoard::superBetMultiplier().Value(), c.multiplier);
        ASSERT_TRUE(UntilHandOver());
        EXPECT_EQ(PlayManager::playerMoney().Value(), player + 10 * c.multiplier * PlayManager::currentBet());
        EXPECT_TRUE(PlayManager::superBetStatus().empty());
    }
    // Fewer than five results: no offer.
    TearDown();
    SetUp();
    board = nullptr;
    Start();
    PlayManager::superBetStatus() = {true, true, true, true};
    BeginHand(ChongtongDeal(true));
    EXPECT_EQ(answerer->counts().superBets, 0);
    EXPECT_EQ(PlayBoard::superBetMultiplier().Value(), 1);
}

} // namespace
} // namespace flowtest
