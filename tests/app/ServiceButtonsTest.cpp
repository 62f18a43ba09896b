// The buttons of the real main scene that reach outside the game, pressed as a player would: the
// options' leaderboard button (signing in first when needed) and the overlay it opens with the
// player's bests, the social button shown only with its addresses, the store build's line on
// the table, and the sentences the toast gives when those services fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/MainSceneFixture.h"

#include "data/TextFormat.h"
#include "engine/ErrorLog.h"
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
#include "services/FirebaseManager.h"
#include "services/UIButtonShare.h"
#include "tests/FrameWait.h"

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

// The social button shows only when its settings give it a page, and then opens that page. With
// the shipped (empty) ones there is no such button, and the other two share the row.
TEST_F(ServiceButtonsTest, SocialButtonShowsAndOpensOnlyThePageOfItsSettings) {
    const std::string contents = std::string(kOptions) + "/Contents";
    const std::string button = contents + "/Social";
    auto x = [&](const char* name) { return Find(contents + "/" + name)->rectTransform()->anchoredPosition[0]; };
    Start();
    ASSERT_TRUE(OpenOptions());
    EXPECT_FALSE(Shown(button));
    EXPECT_FALSE(Press(button));
    EXPECT_TRUE(Shown(contents + "/Leaderboard"));
    EXPECT_TRUE(Shown(contents + "/Share"));
    EXPECT_FLOAT_EQ(x("Leaderboard"), -x("Share")) << "the two buttons are centred";
    EXPECT_TRUE(m_opened.empty());
    Tamri::ResetAll();

    Start(R"(, "SOCIAL_FACEBOOK_APP_URL": "https://app.example/page/", )"
          R"("SOCIAL_FACEBOOK_WEB_URL": "https://web.example/", "SOCIAL_PAGE_ID": "pelmora")");
    ASSERT_TRUE(OpenOptions());
    EXPECT_TRUE(Shown(button));
    EXPECT_FLOAT_EQ(x("Share"), 0.f) << "three in a row";
    EXPECT_FLOAT_EQ(x("Leaderboard"), -x("Social"));
    ASSERT_TRUE(Press(button));
    EXPECT_EQ(m_opened, (std::vector<std::string>{"https://app.example/page/pelmora", "https://web.example/pelmora"}));
    Tamri::ResetAll();

    // A page id without a network's address, or an address without a page id, has no page.
    for (const char* settings :
         {R"(, "SOCIAL_PAGE_ID": "pelmora")", R"(, "SOCIAL_FACEBOOK_WEB_URL": "https://web.example/")"}) {
        SCOPED_TRACE(settings);
        Start(settings);
        ASSERT_TRUE(OpenOptions());
        EXPECT_FALSE(Shown(button));
        Tamri::ResetAll();
    }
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

// What the toast is given when the games service or analytics fail at the start: each says in a
// sentence of its own what failed (the log keeps the file and the cause), none the general one.
TEST_F(ServiceButtonsTest, ServiceFailuresAreToldInTheirOwnSentence) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> prepare;
        const char* settings;
        const char* notice;
    };
    const Case cases[] =
        {
            {"the sign-in fails", [](const std::string&) {}, R"(, "GAMES_SERVICE_FAIL_SIGNIN": true)",
             "게임 서비스에 로그인하지 못했습니다. 이 기기에 저장된 진행 상황으로 계속합니다."},
            {"the cloud folder cannot be made", [](const std::string& dir) { std::ofstream(dir + "/cloud") << "x"; },
             "", "게임 서비스에 로그인하지 못했습니다."},
            {"the snapshot is damaged",
             [](const std::string& dir) {
        fs::create_directories(dir + "/cloud");
        std::ofstream(dir + "/cloud/snapshot.json") << "{ damaged";
             },
             "", "클라우드 백업 파일이 손상되어 따로 옮겨 두었습니다."},
            {"analytics cannot append",
             [](const std::string& dir) { fs::create_directories(dir + "/analytics.jsonl"); }, "",
             "이용 통계를 저장하지 못했습니다. 게임 진행에는 지장이 없습니다."},
            // The events dropped at the start before are forgotten with the log that told them.
            {"analytics cannot append, again at the next start",
             [](const std::string& dir) { fs::create_directories(dir + "/analytics.jsonl"); }, "",
             "이용 통계를 저장하지 못했습니다. 게임 진행에는 지장이 없습니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        fs::create_directories(m_dir);
        c.prepare(m_dir);
        Start(c.settings);
        std::vector<std::string> notices;
        auto told = [&](const std::string& n) { return std::find(notices.begin(), notices.end(), n) != notices.end(); };
        // The analytics service starts on a worker and drops the events logged before it is up:
        // its file is first appended to by an event logged once it is, as one is at each frame here.
        frames::Until(
            [&] {
            for (std::string& n : engine::ErrorLog::TakeNotices()) notices.push_back(std::move(n));
            return told(c.notice);
            },
            [] { Tamri::FirebaseManager::Analytics::LogEvent("frame"); });
        const std::string heard = ::testing::PrintToString(engine::ErrorLog::reports());
        EXPECT_TRUE(told(c.notice)) << heard;
        EXPECT_FALSE(told(engine::ErrorLog::kGeneralNotice)) << heard;
        Tamri::ResetAll();
    }
}

} // namespace
