// Whole hands through the real scene: they end, the checks of every hand hold, and a seed
// repeats its run exactly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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

} // namespace
