// Numbers at the ends of their types, as a damaged or edited store can give them: the largest
// level, the largest money on both sides or money below 0, a record whose counts and sums are at
// their largest, and a hand's draws and super bet at their largest. The hand settles, a video
// pays, the finish step raises the level or brings the opponent back, and every sum and product
// stays at its type's bound instead of wrapping (the sanitizer build stops on a signed overflow).
#include "tests/game/HandScriptFixture.h"

#include <cstdint>
#include <limits>

#include "platform/Nrbf.h"

namespace {
// The play record as a file may hold it: every count and sum at its largest.
struct LargestRecord {};
} // namespace

template<> struct platform::nrbf::Traits<LargestRecord> : RecordTraits<LargestRecord, Traits<LargestRecord>> {
    static constexpr const char* kName = Traits<Pelmora::RecordSave>::kName;
    static constexpr const char* kLibrary = Traits<Pelmora::RecordSave>::kLibrary;
    static void Write(const LargestRecord&, ClassBuilder& b) {
        constexpr int32_t I = std::numeric_limits<int32_t>::max();
        constexpr int64_t L = std::numeric_limits<int64_t>::max();
        b.Add("m_iTotalWin", I).Add("m_iTotalLose", I).Add("m_iTotalEarnMoney", L).Add("m_iTotalLossMoney", L);
        b.Add("m_iTopEarnMoney", L).Add("m_iTopWinStreak", I).Add("m_iCurWinStreak", I).Add("m_iTopScore", I);
        b.Add("m_iTopGoCount", I).Add("m_iGoCount", I).Add("m_iStopCount", I);
    }
};

namespace flowtest {
namespace {

constexpr int32_t TOP = std::numeric_limits<int32_t>::max();
constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
constexpr int64_t kNewOpponent = -1; // the money of a new opponent of the level, by its list

// The winner's 7 points: 삼광 (3), 홍단 (3) and ten pee (1); the loser's bright escapes the
// bright penalty.
const std::vector<int> kSeven = {100, 300, 800, 102, 202, 302, 103, 104, 203, 204, 303, 304, 403, 404, 503, 504};

enum class Video { None, WinPrize, Loss, Bankruptcy };

struct ExtremeCase {
    const char* name;
    int level;
    int64_t player, enemy;
    bool humanWins;
    int draws, superBet;
    Video video; // asked on the result screen
    int64_t paid, playerAfter, enemyAfter; // the settlement
    int multiplier; // the result's, everything but the bet
    int64_t videoPays; // what the video's popup shows (-1: no video)
    int levelAtNext;
    int64_t playerAtNext, enemyAtNext; // when the next hand plays
};
void PrintTo(const ExtremeCase& c, std::ostream* os) { *os << c.name; }

const ExtremeCase kExtremeCases[] = {
    {"WinAtTheLargestLevelWithEveryMultiplierAtItsLargest", TOP, MAX, MAX, true, TOP, TOP, Video::WinPrize, MAX, MAX, 0,
     TOP, MAX, TOP, MAX, kNewOpponent},
    {"LossOfTheLargestMoneyHalfOfItGivenBack", TOP, MAX, MAX, false, TOP, TOP, Video::Loss, MAX, 0, MAX, TOP, MAX / 2,
     TOP, MAX / 2, MAX - MAX / 2},
    {"LossOfTheLargestMoneyAllOfItGivenBack", TOP, MAX, MAX, false, TOP, TOP, Video::Bankruptcy, MAX, 0, MAX, TOP, MAX,
     TOP, MAX, MAX},
    {"TheLevelRisesToTheLargest", TOP - 1, MAX, 5, true, 0, 1, Video::None, 5, MAX, 0, 1, -1, TOP, MAX, kNewOpponent},
    // Level 1 bets 10: seven points pay 70.
    {"WinOnMoneyBelowZero", 1, MIN, 1000, true, 0, 1, Video::WinPrize, 70, 0, 930, 1, 70, 1, 70, 930},
    // Nothing to take and nothing to give back; the ready step then restores seven bets.
    {"LossOnMoneyBelowZero", 1, MIN, 1000, false, 0, 1, Video::Loss, 0, 0, 1000, 1, 0, 1, 70, 1000},
};

class ExtremesTest : public HandScript, public ::testing::WithParamInterface<ExtremeCase> {};

TEST_P(ExtremesTest, EverySumAndProductStaysAtItsBound) {
    const ExtremeCase& c = GetParam();
    Start();
    PlayManager::s_iUserLevel().SetValue(c.level);
    BeginHand({{}, {}, {401, 502, 603, 702, 803, 901, 1001, 1201}, {}});
    ASSERT_TRUE(Drive([&] { return WaitsForHumanThrow(); }));
    UserDeck* winner = c.humanWins ? board->playerDeck() : board->enemyDeck();
    UserDeck* loser = c.humanWins ? board->enemyDeck() : board->playerDeck();
    for (int id : kSeven) Give(board, winner, id);
    Give(board, loser, 1100);
    if (HasFatalFailure()) return;
    PlayBoard::nagariCount().Value(c.draws);
    PlayBoard::superBetMultiplier().Value(c.superBet);
    PlayManager::playerMoney().Value(c.player);
    PlayManager::enemyMoney().Value(c.enemy);
    platform::nrbf::BinaryFormatter f;
    PlayManager::s_playRecord().value(f.Deserialize<RecordSave>(f.Serialize(LargestRecord{})));
    ASSERT_EQ(PlayManager::playRecord().totalWin(), TOP);

    int64_t shown = -1;
    const auto show = Tamri::EventEx::On<int64_t>([&](int64_t m) { shown = m; });
    for (auto* e : {&PlayManager::onRvWinPrize, &PlayManager::onRvRestoreLoss, &PlayManager::onRvRestoreBankruptcy})
        e->Add(show);
    answerer->onResult = [&](const ResultInfo&) {
        if (c.video == Video::WinPrize) PlayManager::ReqRvWinPrize();
        else if (c.video == Video::Loss) PlayManager::ReqRvRestoreLoss();
        else if (c.video == Video::Bankruptcy) PlayManager::ReqRvRestoreBankruptcy();
        return c.video != Video::None; // the video's popup goes on from there
    };

    if (!c.humanWins) PlayBoard::currentStatus.value(PlayBoard::STATUS::ENEMY_TURN);
    PlayManager::ReqStopPlay(true);
    ASSERT_EQ(PlayBoard::currentStatus.value(), c.humanWins ? PlayBoard::STATUS::WIN : PlayBoard::STATUS::LOSE);
    const ResultInfo r = PlayManager::s_lastResult;
    EXPECT_EQ(r.score(), 7);
    EXPECT_EQ(r.multiplier(), c.multiplier);
    EXPECT_EQ(r.earnMoeny(), c.paid);
    EXPECT_EQ(PlayManager::playerMoney().Value(), c.playerAfter);
    EXPECT_EQ(PlayManager::enemyMoney().Value(), c.enemyAfter);
    const RecordSave& record = PlayManager::playRecord();
    EXPECT_EQ(record.totalPlayCount(), TOP);
    if (c.humanWins) {
        EXPECT_EQ(record.totalWin(), TOP);
        EXPECT_EQ(record.curWinStreak(), TOP);
        EXPECT_EQ(record.totalEarnMoney(), MAX);
    } else {
        EXPECT_EQ(record.totalLose(), TOP);
        EXPECT_EQ(record.curWinStreak(), 0);
        EXPECT_EQ(record.totalLossMoney(), MAX);
    }

    // The result screen's video, the finish step (a level-up, or the opponent back with money) and
    // the next hand's ready step.
    ASSERT_TRUE(RunUntil([] { return PlayBoard::isPlaying(); }));
    EXPECT_EQ(shown, c.videoPays);
    EXPECT_EQ(PlayManager::userLevel().Value(), c.levelAtNext);
    // The largest level has no next one: its opponent comes back without a level-up to the same
    // level.
    EXPECT_EQ(answerer->counts().levelUps, c.levelAtNext != c.level ? 1 : 0);
    EXPECT_EQ(PlayManager::playerMoney().Value(), c.playerAtNext);
    const int64_t enemy = PlayManager::enemyMoney().Value();
    if (c.enemyAtNext == kNewOpponent) {
        // Past the level table a level bets level x 10000 and its opponent brings 50, 100 or 150 bets.
        const int64_t bet = PlayManager::currentBet();
        EXPECT_EQ(bet, int64_t{c.levelAtNext} * 10000);
        EXPECT_EQ(enemy % bet, 0) << enemy;
        EXPECT_TRUE(enemy / bet == 50 || enemy / bet == 100 || enemy / bet == 150) << enemy;
    } else {
        EXPECT_EQ(enemy, c.enemyAtNext);
    }
}

INSTANTIATE_TEST_SUITE_P(Extremes, ExtremesTest, ::testing::ValuesIn(kExtremeCases),
                         [](const ::testing::TestParamInfo<ExtremeCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace flowtest
