// Whole hands through the real scene: they end, the checks of every hand hold, and a seed
// repeats its run exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "engine/res/Resources.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "sim/HandRunner.h"

namespace {

class HandRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelmora-hands-XXXXXX";
        m_dir = mkdtemp(tmpl);
        platform::Settings::Reset();
        platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
        ASSERT_TRUE(platform::Settings::Load(platform::Files::AssetsDir() + "/settings.json", ""));
        platform::Files::SetDataDir(m_dir);
    }
    void TearDown() override {
        platform::Settings::Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string m_dir;
};

TEST_F(HandRunTest, HandsEndAndEveryCheckHolds) {
    Pelmora::HandRunOptions o;
    o.hands = 30;
    o.seed = 7;
    const auto s = Pelmora::HandRunner::Run(o);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.hands, 30);
    EXPECT_EQ(s.wins + s.losses + s.draws, 30);
    EXPECT_GE(s.playerMoney, 0);
    EXPECT_GE(s.level, 1);
}

TEST_F(HandRunTest, SameSeedSameRun) {
    Pelmora::HandRunOptions o;
    o.hands = 12;
    o.seed = 3;
    const auto a = Pelmora::HandRunner::Run(o);
    const auto b = Pelmora::HandRunner::Run(o);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.ToText(), b.ToText());
    EXPECT_EQ(a.frames, b.frames);
}

// The summary of a seeded run is the contract of the hand runner: no change to how fast frames,
// waits or stores go may alter it, and neither may the frame time or skipping idle frames.
TEST_F(HandRunTest, SeededSummariesArePinned) {
    struct Case {
        int hands;
        uint64_t seed;
        double dt;
        bool skipIdle;
        bool instant;
        const char* summary;
    };
    const char* const seed1 =
        "hands=20 wins=15 losses=5 draws=0 money=18980 enemy_money=5220 level=7 level_ups=6 bankruptcies=0";
    const Case cases[] = {
        {20, 1, 1.0 / 60.0, true, true, seed1},
        {20, 1, 1.0 / 60.0, false, true, seed1},
        {20, 1, 0.2, true, true, seed1},
        // Cards that really move, and the board's pauses that pace them, play the same hands.
        {20, 1, 1.0 / 60.0, true, false, seed1},
        {20, 1, 1.0 / 60.0, false, false, seed1},
        {5, 4, 1.0 / 60.0, true, true,
         "hands=5 wins=4 losses=1 draws=0 money=12568 enemy_money=832 level=3 level_ups=2 bankruptcies=0"},
        // The last hand leaves the computer broke: the run ends with it, before the level-up.
        {8, 8, 1.0 / 60.0, true, true,
         "hands=8 wins=5 losses=3 draws=0 money=12100 enemy_money=0 level=2 level_ups=1 bankruptcies=0"},
    };
    int64_t framesSkipping = 0, framesPlain = 0;
    for (const Case& c : cases) {
        Pelmora::HandRunOptions o;
        o.hands = c.hands;
        o.seed = c.seed;
        o.dt = c.dt;
        o.skipIdleTime = c.skipIdle;
        o.instantMotion = c.instant;
        const auto s = Pelmora::HandRunner::Run(o);
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_EQ(s.ToText(), c.summary) << "seed " << c.seed << ", dt " << c.dt << ", skip " << c.skipIdle
                                         << ", instant " << c.instant;
        // Instant moves leave no idle time to skip; moving cards do.
        if (!c.instant) (c.skipIdle ? framesSkipping : framesPlain) = s.frames;
    }
    EXPECT_LT(framesSkipping, framesPlain) << "idle frames are skipped";
}

// The simulation profile never reaches the disk: the data folder stays as it was. It writes no
// analytics lines (kept in memory they grew with every hand) and gives the player's own analytics
// setting back afterwards, whether one was set or not.
TEST_F(HandRunTest, TheRunLeavesNothingInTheDataFolder) {
    Pelmora::HandRunOptions o;
    o.hands = 3;
    const auto s = Pelmora::HandRunner::Run(o);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_TRUE(std::filesystem::is_empty(m_dir));
    EXPECT_FALSE(platform::Settings::Has("ANALYTICS_FILE"));

    platform::Settings::Set("ANALYTICS_FILE", "mine.jsonl");
    ASSERT_TRUE(Pelmora::HandRunner::Run(o).ok);
    EXPECT_EQ(platform::Settings::GetString("ANALYTICS_FILE", ""), "mine.jsonl");
    EXPECT_TRUE(std::filesystem::is_empty(m_dir));
}

} // namespace
