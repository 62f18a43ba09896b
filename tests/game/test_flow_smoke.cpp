// Whole hands through the real scene: they end, the checks of every hand hold, and a seed
// repeats its run exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "game/HandRunner.h"
#include "platform/Files.h"
#include "platform/Settings.h"

namespace {

class HandRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelmora-hands-XXXXXX";
        m_dir = mkdtemp(tmpl);
        platform::Settings::Reset();
        platform::Files::SetAssetsDir(PELMORA_SOURCE_DIR "/assets");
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
// waits or stores go may alter it, and neither may the frame time.
TEST_F(HandRunTest, SeededSummariesArePinned) {
    struct Case {
        int hands;
        uint64_t seed;
        double dt;
        const char* summary;
    };
    const Case cases[] = {
        {20, 1, 1.0 / 60.0, "hands=20 wins=13 losses=7 draws=0 money=17520 enemy_money=2680 level=7 level_ups=6 bankruptcies=0"},
        {20, 1, 0.2, "hands=20 wins=13 losses=7 draws=0 money=17520 enemy_money=2680 level=7 level_ups=6 bankruptcies=0"},
        {5, 4, 1.0 / 60.0, "hands=5 wins=4 losses=1 draws=0 money=14800 enemy_money=0 level=4 level_ups=3 bankruptcies=0"},
    };
    for (const Case& c : cases) {
        Pelmora::HandRunOptions o;
        o.hands = c.hands;
        o.seed = c.seed;
        o.dt = c.dt;
        const auto s = Pelmora::HandRunner::Run(o);
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_EQ(s.ToText(), c.summary) << "seed " << c.seed << ", dt " << c.dt;
    }
}

// The simulation profile never reaches the disk: the data folder stays as it was.
TEST_F(HandRunTest, TheRunLeavesNothingInTheDataFolder) {
    Pelmora::HandRunOptions o;
    o.hands = 3;
    const auto s = Pelmora::HandRunner::Run(o);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_TRUE(std::filesystem::is_empty(m_dir));
}

} // namespace
