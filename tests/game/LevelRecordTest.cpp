// The level table and the play record with its leaderboard submissions.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/res/Resources.h"
#include "game/rules/Level.h"
#include "game/rules/RecordSave.h"
#include "game/rules/RulesData.h"
#include "platform/Files.h"

namespace {

using Pelmora::Level;
using Pelmora::RecordSave;

// Loads small CSV texts, and then the shipped table, into the static level table and checks the
// bets read back; the record tests below do the same for wins, losses and the scores they submit.
// Both halves work on static state: the level table here, the submit hook and change event there.
// Each fixture therefore clears its part before or after a test, or one test's levels and handlers
// would leak into the next.
class LevelTest : public ::testing::Test {
protected:
    // The reset must also bring the maximum level down, because loading never does: after a test
    // with 100 levels, one expecting a maximum of 9 would otherwise fail.
    void SetUp() override { Level::Reset(); }
    void TearDown() override { Level::Reset(); }
    static std::string Table(int from, int to, int skip = -1) {
        // Table texts end their lines with CR LF, the last one included (the table format).
        std::string t = "LEVEL,NOTE,BET\r\n";
        // The bet is ten times the level, so a bet read from the wrong row or column shows at
        // once. With skip at its default of -1 no row is left out.
        for (int l = from; l <= to; ++l)
            if (l != skip) t += std::to_string(l) + ",x," + std::to_string(l * 10) + "\r\n";
        return t;
    }
};

// The table holds 1 to 100 without 50. Level 100 bets its row's 1000, while 101 has no row and
// bets 101 * 10000 = 1010000.
TEST_F(LevelTest, BeyondTheTable) {
    ASSERT_TRUE(Level::LoadLevelData(Table(1, 100, 50)));
    EXPECT_EQ(Level::maxLevel(), 100);
    auto last = Level::GetLevelNoLimit(100);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->betMoney(), 1000);
    EXPECT_FALSE(last->isOverMaxLevel());
    auto past = Level::GetLevelNoLimit(101);
    ASSERT_NE(past, nullptr);
    EXPECT_EQ(past->betMoney(), 101 * 10000);
    EXPECT_TRUE(past->isOverMaxLevel());
    EXPECT_EQ(Level::GetLevel(101), nullptr) << "rows past the table are not stored";
    // Level 50 lies below the maximum, so the formula for levels past the table must not stand in
    // for the lost row.
    EXPECT_EQ(Level::GetLevelNoLimit(50), nullptr) << "a hole in the table";
    // Money is 64-bit: a level far past the table bets without wrapping.
    EXPECT_EQ(Level::GetLevelNoLimit(2000000000)->betMoney(), int64_t{2000000000} * 10000);
}

// The five rows cover one rule each: 7 keeps 70 and ignores the later 99, 3 comes after a higher
// level, 9 has no bet, and x becomes level 0 with bet 5.
TEST_F(LevelTest, RowsDuplicatesAndBadCells) {
    ASSERT_TRUE(Level::LoadLevelData("LEVEL,BET\r\n7,70\r\n3,30\r\n7,99\r\n9,\r\nx,5\r\n"));
    EXPECT_EQ(Level::GetLevel(7)->betMoney(), 70) << "the first row of a level wins";
    EXPECT_EQ(Level::maxLevel(), 9) << "lines need not be in order";
    EXPECT_EQ(Level::GetLevel(9)->betMoney(), 0) << "an empty cell reads as 0";
    ASSERT_NE(Level::GetLevel(0), nullptr) << "a level that does not parse reads as 0";
    EXPECT_EQ(Level::GetLevel(0)->betMoney(), 5);
    // This load comes last because it empties the table the checks above read.
    EXPECT_FALSE(Level::LoadLevelData(""));
    EXPECT_EQ(Level::GetLevel(7), nullptr) << "a failed read leaves an empty table";
    EXPECT_EQ(Level::maxLevel(), 9) << "the maximum is never lowered";
}

// A table saved with LF line ends reads the same bets as one with CR LF ends, never a level as its
// bet.
TEST_F(LevelTest, LfLineEndsReadTheSameBets) {
    std::string lf = Table(1, 5);
    // Only the CR is erased, so the position then points at the LF and the next search goes on
    // from there.
    for (size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at)) lf.erase(at, 1);
    ASSERT_TRUE(Level::LoadLevelData(lf));
    EXPECT_EQ(Level::maxLevel(), 5);
    for (int level = 1; level <= 5; ++level) EXPECT_EQ(Level::GetLevel(level)->betMoney(), level * 10) << level;
}

// With nothing loaded there is no end to be past, so level 5 gives null and not 5 * 10000 = 50000.
TEST_F(LevelTest, NoTableAtAll) {
    EXPECT_EQ(Level::GetLevel(1), nullptr);
    EXPECT_EQ(Level::GetLevelNoLimit(5), nullptr);
}

TEST_F(LevelTest, ShippedTable) {
    // The assets directory must be set before the table's text is asked for.
    platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
    ASSERT_TRUE(Level::LoadLevelData(Pelmora::RulesData::LevelTableText()));
    ASSERT_NE(Level::GetLevel(1), nullptr);
    EXPECT_EQ(Level::GetLevel(1)->betMoney(), 10);
    // Starting from 0 also requires the first bet to be positive; equal bets on neighbouring
    // levels fail too.
    int64_t previous = 0;
    for (int l = 1; l <= Level::maxLevel(); ++l) {
        auto row = Level::GetLevel(l);
        ASSERT_NE(row, nullptr) << l;
        EXPECT_GT(row->betMoney(), previous) << "bets rise with the level";
        previous = row->betMoney();
    }
    // The last row may not bet more than the first level past the table, so the bets do not drop
    // where the formula takes over.
    EXPECT_LE(previous, (Level::maxLevel() + 1) * int64_t{Level::BET_MONEY_MULTIPLIER_OVER_LEVEL});
}

class RecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook replaces the leaderboard and keeps the submissions in order, so tests can
        // compare the whole sequence.
        RecordSave::submitScore = [this](const std::string& board, int64_t score) {
            submitted.emplace_back(board, score);
        };
        RecordSave::onChanged.Add([this](RecordSave*) { ++changes; });
    }
    // Both handlers hold this fixture's address, so they must go before it is destroyed.
    void TearDown() override {
        RecordSave::submitScore = nullptr;
        RecordSave::onChanged.DeleteAll();
    }
    std::vector<std::pair<std::string, int64_t>> submitted;
    int changes = 0;
};

// The arguments of a win are score, go count and money. The loss ends the running streak but
// leaves the best one at 3, and each of the four calls reports one change.
TEST_F(RecordTest, WinsLossesAndBests) {
    RecordSave r;
    r.IncTotalWin(10, 2, 5000);
    r.IncTotalWin(8, 1, 3000);
    r.IncTotalWin(12, 3, 3000);
    r.IncTotalLose(4000);
    EXPECT_EQ(r.totalWin(), 3);
    EXPECT_EQ(r.totalLose(), 1);
    EXPECT_EQ(r.topWinStreak(), 3);
    EXPECT_EQ(r.curWinStreak(), 0);
    EXPECT_EQ(r.totalPlayCount(), 4);
    EXPECT_EQ(r.topScore(), 12);
    EXPECT_EQ(r.topGo(), 3);
    EXPECT_EQ(r.totalEarnMoney(), 11000);
    EXPECT_EQ(r.totalLossMoney(), 4000);
    EXPECT_EQ(r.topEarnMoney(), 5000);
    EXPECT_EQ(changes, 4);
    // The win count and streak go out with each win here, score and prize only when beaten: the
    // second win (8 points, 3000) submits two entries, the third (12 points, 3000) three, and the
    // loss none.
    const std::vector<std::pair<std::string, int64_t>> expected = {
        {"TOP_WIN_COUNT", 1}, {"BEST_WIN_STREAK", 1}, {"BEST_SCORE", 10},
        {"BEST_PRIZE", 5000}, {"TOP_WIN_COUNT", 2},   {"BEST_WIN_STREAK", 2},
        {"TOP_WIN_COUNT", 3}, {"BEST_WIN_STREAK", 3}, {"BEST_SCORE", 12},
    };
    EXPECT_EQ(submitted, expected) << "an equal score and an equal or smaller win submit nothing";
    r.IncGoCount();
    r.IncStopCount();
    EXPECT_EQ(r.totalGoCount(), 1);
    EXPECT_EQ(r.totalStopCount(), 1);
    EXPECT_EQ(changes, 6);
}

TEST_F(RecordTest, ZeroMoneyWinAndSaturation) {
    RecordSave r;
    r.IncTotalWin(7, 0, 0);
    EXPECT_EQ(r.totalEarnMoney(), 0);
    EXPECT_EQ(r.topEarnMoney(), 0);
    // This runs before the huge wins below, which do set a best prize.
    for (const auto& s : submitted) EXPECT_NE(s.first, "BEST_PRIZE") << "a win of 0 is no best prize";
    r.IncTotalWin(7, 0, INT64_MAX);
    // The sum is already INT64_MAX, so adding again would overflow a signed 64-bit value.
    r.IncTotalWin(7, 0, INT64_MAX);
    EXPECT_EQ(r.totalEarnMoney(), INT64_MAX) << "sums saturate";
}

TEST_F(RecordTest, StoredFormRoundTrips) {
    RecordSave r;
    r.IncTotalWin(15, 4, 123456789);
    r.IncTotalLose(42);
    r.IncGoCount();
    platform::nrbf::BinaryFormatter f;
    const std::string bytes = f.Serialize(r);
    auto back = f.Deserialize<RecordSave>(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back, r);
    // Half of the bytes must end in an exception, not in a partly filled record.
    EXPECT_THROW(f.Deserialize<RecordSave>(bytes.substr(0, bytes.size() / 2)), platform::nrbf::Error);
}

} // namespace
