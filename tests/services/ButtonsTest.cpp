// The share, social, link and leaderboard buttons: what goes to the share sheet and the URL
// opener, and the leaderboard's sign-in detour.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "engine/ui/Build.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "platform/Files.h"
#include "platform/GamesService.h"
#include "platform/Settings.h"
#include "platform/ShareSheet.h"
#include "platform/UrlOpener.h"
#include "services/UIButtonLink.h"
#include "services/UIButtonShare.h"

namespace {

using namespace Tamri;

class ButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char t[] = "/tmp/pelmora-buttons-XXXXXX";
        m_dir = ::mkdtemp(t);
        Reset();
        platform::Files::SetDataDir(m_dir);
        platform::Settings::Set("CLOUD_DIR", m_dir + "/cloud");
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
        engine::Time::SetFixedClock(true);
        platform::Settings::Reset();
    }
    template<class T> static T* OnButton(engine::ui::Button** control = nullptr) {
        engine::GameObject* canvas = engine::ui::MakeCanvas("Canvas");
        auto* b = engine::ui::MakeButton(canvas, "Button", "", {}, {100, 40});
        if (control) *control = b;
        return b->gameObject().AddComponent<T>();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine::Engine::Tick(1.0 / 60.0);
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
    share->Initialize("", "subject", "title", "https://store.example/p");
    control->Press();
    share->Initialize("대박!", "subject", "title", "https://store.example/p");
    control->Press();
    Frames(2); // the delayed entry finds no prize component and changes nothing
    ASSERT_EQ(m_shared.size(), 2u);
    EXPECT_EQ(m_shared[0].body, "https://store.example/p");
    EXPECT_EQ(m_shared[1].body, "대박!\nhttps://store.example/p");
    EXPECT_EQ(m_shared[1].mimeType, "text/txt");
    EXPECT_EQ(m_shared[1].chooserTitle, "title");
    EXPECT_TRUE(m_shared[1].url.empty());
}

TEST_F(ButtonsTest, LinksReachTheOpenerOnlyAsWebAddresses) {
    auto* link = OnButton<UIButtonLink>();
    link->urlLinkAndroid.clear();
    link->urlLinkGlobal.clear();
    link->OnClickLink();
    EXPECT_TRUE(m_opened.empty()) << "an empty link opens nothing";
    link->SetGlobalLink("https://terms.example/");
    link->OnClickLink();
    link->urlLinkAndroid = "https://store.example/dev";
    link->OnClickLink();
    EXPECT_EQ(m_opened, (std::vector<std::string>{"https://terms.example/", "https://store.example/dev"}));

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
    social->m_eType = static_cast<UIButtonSocial::TYPE>(5);
    social->m_szPageID = "https://other.example/";
    social->OnClick();
    EXPECT_EQ(m_opened, (std::vector<std::string>{"https://app.example/page/tamri", "https://web.example/tamri",
                                                  "https://other.example/", "https://other.example/"}));
}

TEST_F(ButtonsTest, LeaderboardClicksWhileSignedOutSignInOnceAndOpenTheOverlayOnce) {
    platform::GamesService::Instance().Initialize(true, false, false);
    engine::ui::Button* control = nullptr;
    OnButton<UIButtonLeaderboard>(&control);
    Frames(1);
    int opened = 0;
    control->Press();
    control->Press();
    platform::GamesService::Instance().onSignedInChanged.Add(
        [&](bool) { opened += UIButtonLeaderboard::isOverlayShown(); });
    Frames(3);
    EXPECT_TRUE(platform::GamesService::Instance().isSignedIn());
    EXPECT_TRUE(UIButtonLeaderboard::isOverlayShown());
    EXPECT_EQ(opened, 1);
    UIButtonLeaderboard::ResetStatics(); // forget the overlay
    platform::GamesService::Instance().SignOut();
    platform::GamesService::Instance().SignIn(false, nullptr);
    Frames(3);
    EXPECT_FALSE(UIButtonLeaderboard::isOverlayShown()) << "the subscription ended with the first sign-in";
}

} // namespace
