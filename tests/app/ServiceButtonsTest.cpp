// The buttons of the real main scene that reach outside the game, pressed as a player would: the
// options' leaderboard button (signing in first when needed) and the overlay it opens with the
// player's bests, the social button with and without its addresses, and the store build's line
// on the table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/MainSceneFixture.h"

#include "data/TextFormat.h"
#include "engine/Input.h"
#include "engine/res/Resources.h"
#include "engine/ui/Text.h"
#include "framework/StaticReset.h"
#include "game/PlayManager.h"
#include "game/rules/Defines.h"
#include "game/rules/RecordSave.h"
#include "platform/Files.h"
#include "platform/GamesService.h"
#include "platform/Settings.h"
#include "platform/UrlOpener.h"
#include "services/UIButtonShare.h"

namespace {

using mainscene::Find;
using mainscene::Frame;
using mainscene::Press;
using mainscene::Shown;
using mainscene::Text;
using Pelmora::PlayManager;
using Pelmora::RecordSave;
using Tamri::UIButtonLeaderboard;

constexpr const char* kOptions = "OptionCanvas/Option/Root";
constexpr const char* kOverlay = "LeaderboardOverlay";

class ServiceButtonsTest : public ::testing::Test {
public:
    void SetUp() override {
        char tmpl[] = "/tmp/pelmora-links-XXXXXX";
        m_dir = mkdtemp(tmpl);
        platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
        platform::UrlOpener::SetHandlerForTests([this](const std::string& u) { m_opened.push_back(u); });
    }
    void TearDown() override {
        Tamri::ResetAll();
        platform::UrlOpener::SetHandlerForTests(nullptr);
        engine::Time::SetFixedClock(false);
        platform::Settings::Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Starts the scene of the pelmora binary with these extra settings, up to the loaded data.
    void Start(const std::string& extraSettings = "") {
        const std::string settings = m_dir + "/test-settings.json";
        std::ofstream(settings) << R"({"AD_CONSENT": "denied", "AD_SPONSOR_SECONDS": 0, "AD_LOAD_DELAY_MS": 0)"
                                << extraSettings << "}";
        mainscene::Start(m_dir, settings);
    }
    static bool OpenOptions() {
        if (!Press("OptionCanvas/Option/OpenOption")) return false;
        Frame(2);
        return Shown(kOptions);
    }
    // The overlay's rows: each board's title and the player's best, in order.
    static std::vector<std::pair<std::string, std::string>> Rows() {
        std::vector<std::pair<std::string, std::string>> rows;
        for (int i = 0; Find(std::string(kOverlay) + "/Name" + std::to_string(i)); ++i)
            rows.emplace_back(Text(std::string(kOverlay) + "/Name" + std::to_string(i)),
                              Text(std::string(kOverlay) + "/Best" + std::to_string(i)));
        return rows;
    }

    std::string m_dir;
    std::vector<std::string> m_opened;
};

// Signed out (the start's sign-in failed), two presses sign in once and open the overlay once
// the sign-in succeeds; it lists the five boards, none with a best yet. Close goes back to the
// options, and a press while signed in opens the overlay at once.
TEST_F(ServiceButtonsTest, LeaderboardSignsInFirstThenOpensTheBoardsAndCloseGoesBack) {
    Start(R"(, "GAMES_SERVICE_FAIL_SIGNIN": true)");
    platform::GamesService& gs = platform::GamesService::Instance();
    ASSERT_FALSE(gs.isSignedIn());
    platform::Settings::Set("GAMES_SERVICE_FAIL_SIGNIN", false); // the service answers again
    ASSERT_TRUE(OpenOptions());
    const size_t listeners = gs.onSignedInChanged.size();
    const std::string button = std::string(kOptions) + "/Contents/Leaderboard";
    EXPECT_EQ(Text(button + "/Text"), "순위표");
    ASSERT_TRUE(Press(button));
    ASSERT_TRUE(Press(button));
    EXPECT_FALSE(UIButtonLeaderboard::isOverlayShown()) << "the overlay waits for the sign-in";
    EXPECT_EQ(gs.onSignedInChanged.size(), listeners + 1) << "two presses wait once";
    Frame(3);
    EXPECT_TRUE(gs.isSignedIn());
    ASSERT_TRUE(UIButtonLeaderboard::isOverlayShown());
    EXPECT_EQ(gs.onSignedInChanged.size(), listeners) << "the wait ended with the sign-in";
    EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{{"최고 레벨", "기록 없음"},
                                                                        {"총 승리", "기록 없음"},
                                                                        {"최고 연승", "기록 없음"},
                                                                        {"최고 점수", "기록 없음"},
                                                                        {"최고 획득", "기록 없음"}}));

    ASSERT_TRUE(Press(std::string(kOverlay) + "/Close"));
    Frame(2);
    EXPECT_FALSE(UIButtonLeaderboard::isOverlayShown());
    EXPECT_EQ(Find(kOverlay), nullptr);
    EXPECT_TRUE(Shown(kOptions)) << "close goes back to the screen it was opened from";

    ASSERT_TRUE(Press(button));
    EXPECT_TRUE(UIButtonLeaderboard::isOverlayShown()) << "signed in, it opens at once";
    // The back key closes the overlay before the options under it.
    engine::Input::InjectKey(engine::Key::Escape, true);
    Frame();
    engine::Input::InjectKey(engine::Key::Escape, false);
    Frame(2);
    EXPECT_FALSE(UIButtonLeaderboard::isOverlayShown());
    EXPECT_TRUE(Shown(kOptions));
}

// After a few hands signed in, every board the hands reached shows the player's best as the
// record has it; the level board waits for a level-up.
TEST_F(ServiceButtonsTest, LeaderboardShowsThePlayersBestsAfterAFewHands) {
    Start();
    ASSERT_TRUE(platform::GamesService::Instance().isSignedIn());
    ASSERT_TRUE(mainscene::PlayUntil([] {
        const RecordSave& r = PlayManager::playRecord();
        return r.totalWin() >= 1 && r.totalPlayCount() >= 3;
    }));
    Frame(3); // the last submissions complete
    ASSERT_TRUE(OpenOptions());
    ASSERT_TRUE(Press(std::string(kOptions) + "/Contents/Leaderboard"));
    ASSERT_TRUE(UIButtonLeaderboard::isOverlayShown());

    const RecordSave& r = PlayManager::playRecord();
    const std::string level = PlayManager::userLevel().Value() > 1
                                  ? "LEVEL " + std::to_string(PlayManager::userLevel().Value())
                                  : "기록 없음";
    EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{
                          {"최고 레벨", level},
                          {"총 승리", std::to_string(r.totalWin()) + "승"},
                          {"최고 연승", std::to_string(r.topWinStreak()) + "연승"},
                          {"최고 점수", std::to_string(r.topScore()) + Pelmora::Defines::Text::SCORE},
                          {"최고 획득", Tamri::LongExtensions::ToStringKorean(r.topEarnMoney()) +
                                            Pelmora::Defines::Text::CURRENCY}}));
    EXPECT_EQ(Text(std::string(kOverlay) + "/Place1"), "1위");
}

// The social button opens the page built from its settings; with the shipped (empty) ones the
// opener refuses the empty link and nothing shows.
TEST_F(ServiceButtonsTest, SocialButtonOpensThePageOfItsSettingsAndNothingWithoutThem) {
    const std::string button = std::string(kOptions) + "/Contents/Social";
    Start();
    ASSERT_TRUE(OpenOptions());
    ASSERT_TRUE(Press(button));
    Frame(2);
    EXPECT_TRUE(m_opened.empty());
    EXPECT_FALSE(UIButtonLeaderboard::isOverlayShown());
    EXPECT_TRUE(Shown(kOptions));
    EXPECT_FALSE(Shown("PopupCanvas/PopupOk/Root"));
    Tamri::ResetAll();

    Start(R"(, "SOCIAL_FACEBOOK_APP_URL": "https://app.example/page/", )"
          R"("SOCIAL_FACEBOOK_WEB_URL": "https://web.example/", "SOCIAL_PAGE_ID": "pelmora")");
    ASSERT_TRUE(OpenOptions());
    ASSERT_TRUE(Press(button));
    EXPECT_EQ(m_opened, (std::vector<std::string>{"https://app.example/page/pelmora", "https://web.example/pelmora"}));
}

// The table's store line shows this build's text from the settings, and nothing by default.
TEST_F(ServiceButtonsTest, TheTableShowsTheStoreBuildsTextOnlyWhenABuildSetsIt) {
    const std::string text = "GameCanvas/SafeArea/StoreText";
    Start();
    ASSERT_NE(Find(text), nullptr);
    EXPECT_EQ(Text(text), "");
    Tamri::ResetAll();

    Start(R"(, "STORE_TEXT_ANDROID": "안드로이드판", "STORE_TEXT_ONESTORE": "원스토어판", "STORE_TEXT_IOS": "iOS")");
    EXPECT_TRUE(Shown(text));
    EXPECT_EQ(Text(text), "안드로이드판") << "the other stores' texts belong to other builds";
}

} // namespace
