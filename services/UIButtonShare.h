#pragma once
// Three small buttons that reach outside the game (the fourth, UIButtonLink, is in UIButtonLink.h):
//   UIButtonShare        opens the share sheet with a text and a link, logs the share and asks
//                        the prize component for a share entry one frame later
//   UIButtonSocial       opens the makers' page in a social app and, when that returns at once,
//                        on the web as well
//   UIButtonLeaderboard  shows the leaderboards, signing in first when needed
// Each binds its own click handler when it first runs. Their addresses are settings:
// "SOCIAL_FACEBOOK_APP_URL", "SOCIAL_FACEBOOK_WEB_URL", "SOCIAL_INSTAGRAM_APP_URL",
// "SOCIAL_INSTAGRAM_WEB_URL", "SOCIAL_PAGE_ID".
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/ui/Color.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Texture.h"
#include "platform/Analytics.h"

namespace Tamri {

class UIButtonShare : public engine::Component {
public:
    static constexpr const char* EventShareApp = "ShareApp";
    static constexpr const char* ParameterShareType = "ShareType";
    static constexpr const char* ParameterButtonName = "ButtonName";
    static constexpr const char* MIME_TYPE = "text/txt";

    std::string m_szShareUrlAndroid;
    std::string m_szShareUrlOneStore;
    std::string m_szShareUrlIPhone;
    std::string m_szShareText;
    std::string m_szShareSubject;
    std::string m_szChooserTitle;
    std::string m_szLogValue;

    const std::string& shareUrl() const { return m_szShareUrlAndroid; }

    void Initialize(const std::string& szText, const std::string& szSubject, const std::string& szTitle,
                    const std::string& szShareUrl);
    void OnClickShare();
    // The body the share sheet gets: the link alone, or the localised message, a newline and
    // the link.
    std::string ShareBody() const;
    engine::Routine DelayedRequestEntry();
    void LogShareApp();
    std::vector<platform::Analytics::Parameter> GetParameters() const;

protected:
    // The first-run step (the game's share button extends it).
    virtual void OnFirstRun();
    void OnStart() override { OnFirstRun(); }

private:
    engine::ui::ListenerId m_clickId = 0;
};

class UIButtonSocial : public engine::Component {
public:
    enum class TYPE : int { FACEBOOK = 0, INSTAGRAM = 1 };

    TYPE m_eType = TYPE::FACEBOOK;
    std::string m_szPageID; // empty: the setting "SOCIAL_PAGE_ID"
    engine::Ref<engine::ui::Button> m_button;

    // The link prefixes by TYPE: the social app's and the web page's (settings).
    static std::array<std::string, 2> APP_URL();
    static std::array<std::string, 2> WEB_URL();

    // Whether a press has a page to open: a page id (this button's, else the setting) and a link
    // prefix of its network. Without one the scene does not show the button.
    bool hasLink() const;

    void OnClick();
    void OpenLink(const std::string& szAppLink, const std::string& szWebLink);

protected:
    void OnStart() override;
};

class UIButtonLeaderboard : public engine::Component {
public:
    // One board of the overlay: its id on the games service, the title it is listed under and
    // how its scores read (the plain number when not set).
    struct Board {
        std::string id;
        std::string title;
        std::function<std::string(int64_t)> format;
    };
    // The overlay's pictures and colours. Unset pictures are drawn as plain colours.
    struct Look {
        std::shared_ptr<engine::ui::Sprite> panel; // the window, nine-sliced
        std::shared_ptr<engine::ui::Sprite> row; // the band behind each board, nine-sliced
        std::shared_ptr<engine::ui::Sprite> button; // the close button's face, nine-sliced
        engine::ui::Color title = engine::ui::Color::Bytes(255, 214, 102);
        engine::ui::Color name = engine::ui::Color::Bytes(255, 214, 102);
        engine::ui::Color value = engine::ui::Color::Bytes(255, 244, 220);
    };

    engine::Ref<engine::ui::Button> m_button;
    std::string m_internalID;

    static inline std::string s_reqPlatformID;
    // The boards "all" lists, in order, and the overlay's look: set by the game's screens. With
    // no boards, every board of the cloud folder is listed under its id.
    static inline std::vector<Board> s_boards;
    static Look s_look;

    void OnButtonClicked();
    static void SubscribeEvent(const std::string& szPlatformID);
    static void OnSignedInChanged(bool isSignedIn);
    // The in-game leaderboard overlay over every screen of the game (a 1280 x 720 window that
    // fits any screen shape): one board, or every board for an empty id, each with the
    // player's best and place on it, and a close button (the back key closes it too).
    static void ShowLeaderboardUI(const std::string& boardId);
    static void CloseLeaderboardUI();
    static bool isOverlayShown();
    static void ResetStatics();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    engine::ui::ListenerId m_clickId = 0;
    static inline int s_signedInSubscription = 0;
    static inline int s_subscribedService = 0;
};

} // namespace Tamri
