// The share, social, link and leaderboard buttons: what goes to the share sheet and the URL
// opener, and the leaderboard's sign-in detour.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/ui/Build.h"
#include "engine/ui/Text.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "platform/Files.h"
#include "platform/GamesService.h"
#include "platform/Settings.h"
#include "platform/ShareSheet.h"
#include "platform/UrlOpener.h"
#include "services/UIButtonLink.h"
#include "services/UIButtonShare.h"
#include "ui/framework/UIFocusObject.h"

namespace {

using namespace Tamri;

// Collects what the buttons hand to the URL opener and the share sheet in two vectors, in call
// order, so the tests compare plain data.
class ButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char t[] = "/tmp/pelmora-buttons-XXXXXX";
        m_dir = ::mkdtemp(t);
        // Has to come before the settings below, since it clears them; the other way round
        // CLOUD_DIR would be lost.
        Reset();
        platform::Files::SetDataDir(m_dir);
        platform::Settings::Set("CLOUD_DIR", m_dir + "/cloud");
        // Both handlers capture this fixture, so TearDown takes them out again before it is
        // destroyed.
        platform::UrlOpener::SetHandlerForTests([this](const std::string& u) { m_opened.push_back(u); });
        platform::ShareSheet::SetHandlerForTests([this](const platform::ShareRequest& r) { m_shared.push_back(r); });
    }
    void TearDown() override {
        Reset();
        platform::UrlOpener::SetHandlerForTests(nullptr);
        platform::ShareSheet::SetHandlerForTests(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    static void Reset() {
        Tamri::ResetAll();
        // Set after the reset, so that the fixed clock is in force when the test begins.
        engine::Time::SetFixedClock(true);
        platform::Settings::Reset();
    }
    // Puts the component on the same object as a new button, so a press on the control reaches it.
    // The scene owns both; the pointers are only borrowed. Tests that call the component directly
    // leave control null.
    template<class T> static T* OnButton(engine::ui::Button** control = nullptr) {
        engine::GameObject* canvas = engine::ui::MakeCanvas("Canvas");
        auto* b = engine::ui::MakeButton(canvas, "Button", "", {}, {100, 40});
        if (control) *control = b;
        return b->gameObject().AddComponent<T>();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine::Engine::Tick(1.0 / 60.0);
            // The games service is pumped by hand after each frame, so a sign-in moves on only
            // while a test runs frames.
            platform::GamesService::Instance().Pump();
        }
    }

    std::string m_dir;
    std::vector<std::string> m_opened;
    std::vector<platform::ShareRequest> m_shared;
};

TEST_F(ButtonsTest, ShareSendsTheLinkAloneOrTheMessageAndTheLinkOnTheNextLine) {
    engine::ui::Button* control = nullptr;
    auto* share = OnButton<UIButtonShare>(&control);
    Frames(1);
    // With no message the body is the link alone, without an empty line before it.
    share->Initialize("", "subject", "title", "https://store.example/p");
    control->Press();
    share->Initialize("대박!", "subject", "title", "https://store.example/p");
    control->Press();
    Frames(2); // the delayed entry finds no prize component and changes nothing
    // An ASSERT, because the entries are indexed below.
    ASSERT_EQ(m_shared.size(), 2u);
    EXPECT_EQ(m_shared[0].body, "https://store.example/p");
    EXPECT_EQ(m_shared[1].body, "대박!\nhttps://store.example/p");
    EXPECT_EQ(m_shared[1].mimeType, "text/txt");
    EXPECT_EQ(m_shared[1].chooserTitle, "title");
    // The link travels inside the body, so the separate field stays empty.
    EXPECT_TRUE(m_shared[1].url.empty());
}

TEST_F(ButtonsTest, LinksReachTheOpenerOnlyAsWebAddresses) {
    auto* link = OnButton<UIButtonLink>();
    // Both links are emptied first, so the first click does not depend on the component's
    // defaults.
    link->urlLinkAndroid.clear();
    link->urlLinkGlobal.clear();
    link->OnClickLink();
    EXPECT_TRUE(m_opened.empty()) << "an empty link opens nothing";
    link->SetGlobalLink("https://terms.example/");
    link->OnClickLink();
    // Now both links are set and the Android one wins; the global link served only while this one
    // was empty.
    link->urlLinkAndroid = "https://store.example/dev";
    link->OnClickLink();
    EXPECT_EQ(m_opened, (std::vector<std::string>{"https://terms.example/", "https://store.example/dev"}));

    // Refused for different reasons: a scheme that is not a web one, no scheme at all, or a space
    // inside an https address. Open answers false for each.
    for (const char* bad :
         {"file:///etc/passwd", "javascript:alert(1)", "--help", "https://x.example/a b", "market://details"})
        EXPECT_FALSE(platform::UrlOpener::Open(bad)) << bad;
}

TEST_F(ButtonsTest, SocialOpensTheAppLinkAndTheWebPageBuiltFromThePageId) {
    platform::Settings::Set("SOCIAL_FACEBOOK_APP_URL", "https://app.example/page/");
    platform::Settings::Set("SOCIAL_FACEBOOK_WEB_URL", "https://web.example/");
    auto* social = OnButton<UIButtonSocial>();
    social->m_szPageID = "tamri";
    Frames(1);
    social->OnClick();
    // One click opens two addresses, the app's and the web page's, each made of its setting and
    // the page id. For a type value of 5 the page id is taken as the whole address, so it is
    // expected twice without a prefix.
    social->m_eType = static_cast<UIButtonSocial::TYPE>(5);
    social->m_szPageID = "https://other.example/";
    social->OnClick();
    EXPECT_EQ(m_opened, (std::vector<std::string>{"https://app.example/page/tamri", "https://web.example/tamri",
                                                  "https://other.example/", "https://other.example/"}));
}

TEST_F(ButtonsTest, LeaderboardClicksWhileSignedOutSignInOnceAndOpenTheOverlayOnce) {
    // The second argument is false here, and the player stays signed out; the overlay test passes
    // true and is signed in two frames later.
    platform::GamesService::Instance().Initialize(true, false, false);
    engine::ui::Button* control = nullptr;
    OnButton<UIButtonLeaderboard>(&control);
    Frames(1);
    int opened = 0;
    // Both presses come before any pump, so the second one meets a sign-in that is still under
    // way.
    control->Press();
    control->Press();
    // Added after the presses, and so behind the button's own subscription. It adds one for each
    // sign-in change that finds the overlay already shown.
    platform::GamesService::Instance().onSignedInChanged.Add(
        [&](bool) { opened += UIButtonLeaderboard::isOverlayShown(); });
    Frames(3);
    EXPECT_TRUE(platform::GamesService::Instance().isSignedIn());
    EXPECT_TRUE(UIButtonLeaderboard::isOverlayShown());
    EXPECT_EQ(opened, 1);
    // With the overlay forgotten, a second sign-in would bring it back if the button were still
    // subscribed.
    UIButtonLeaderboard::ResetStatics(); // forget the overlay
    platform::GamesService::Instance().SignOut();
    platform::GamesService::Instance().SignIn(false, nullptr);
    Frames(3);
    EXPECT_FALSE(UIButtonLeaderboard::isOverlayShown()) << "the subscription ended with the first sign-in";
}

// The overlay lists the game's boards under their titles with the player's score and place among
// every player's, one board when asked for one, and without a list of the game's the boards of
// the cloud folder under their ids.
TEST_F(ButtonsTest, LeaderboardOverlayShowsThePlayersBestAndPlaceOnEachBoard) {
    platform::GamesService& gs = platform::GamesService::Instance();
    gs.Initialize(true, true, false);
    Frames(2);
    ASSERT_TRUE(gs.isSignedIn());
    gs.SubmitScore("BEST_SCORE", 12, nullptr);
    gs.SubmitScore("OTHER", 3, nullptr);
    // The scores have to be in the cloud folder before the test reads and edits the board's file.
    gs.Flush();
    // Two other players on the score board, one above the player.
    const std::string file = m_dir + "/cloud/leaderboards/BEST_SCORE.json";
    std::ifstream in(file);
    nlohmann::json board = nlohmann::json::parse(in);
    // With 40 above and 5 below, the player's 12 takes second place.
    board["scores"]["p-above"] = {{"name", "A"}, {"score", 40}};
    board["scores"]["p-below"] = {{"name", "B"}, {"score", 5}};
    // The temporary stream closes at the end of this statement, so the whole board is on disk
    // before the overlay reads it.
    std::ofstream(file) << board.dump();

    // Reads a label of the open overlay. A missing overlay, child or text component all give
    // "(none)", so an absent row can be checked like any other value. Rows count from 0.
    auto text = [](const std::string& name) {
        engine::GameObject* go = engine::GameObject::Find("LeaderboardOverlay");
        engine::Transform* t = go ? go->transform().Find(name) : nullptr;
        auto* txt = t ? t->gameObject().GetComponent<engine::ui::Text>() : nullptr;
        return txt ? txt->text : std::string("(none)");
    };
    // An empty id asks for all boards. No list has been set yet, so the ids serve as titles.
    UIButtonLeaderboard::ShowLeaderboardUI("");
    EXPECT_EQ(text("Name0"), "BEST_SCORE");
    EXPECT_EQ(text("Best0"), "12");
    EXPECT_EQ(text("Place0"), "2위");
    EXPECT_EQ(text("Name1"), "OTHER");
    EXPECT_EQ(text("Name2"), "(none)");

    // The last field formats a score, turning 12 into "12점". TOP_LEVEL has no formatter and no
    // score was sent to it, so its row shows the text for no record and a dash for the place.
    UIButtonLeaderboard::s_boards = {{"TOP_LEVEL", "최고 레벨", {}},
                                     {"BEST_SCORE", "최고 점수", [](int64_t v) { return std::to_string(v) + "점"; }}};
    UIButtonLeaderboard::ShowLeaderboardUI("");
    // The overlay from the call before was still open; a frame passes before the overlays are
    // counted.
    Frames(1);
    EXPECT_EQ(engine::SceneManager::FindObjectsOfType<UIFocusObject>().size(), 1u) << "one overlay at a time";
    EXPECT_EQ(text("Name0"), "최고 레벨");
    EXPECT_EQ(text("Best0"), "기록 없음");
    EXPECT_EQ(text("Place0"), "-");
    EXPECT_EQ(text("Best1"), "12점");
    UIButtonLeaderboard::ShowLeaderboardUI("BEST_SCORE");
    EXPECT_EQ(text("Name0"), "최고 점수");
    EXPECT_EQ(text("Name1"), "(none)");
    // OTHER is not in the game's list, yet it can be asked for: it shows under its id with the
    // bare number.
    UIButtonLeaderboard::ShowLeaderboardUI("OTHER");
    EXPECT_EQ(text("Name0"), "OTHER");
    EXPECT_EQ(text("Best0"), "3");
    UIButtonLeaderboard::CloseLeaderboardUI();
    EXPECT_FALSE(UIButtonLeaderboard::isOverlayShown());
}

} // namespace
