#include "services/UIButtonShare.h"

#include <filesystem>

#include "data/StringLocalizer.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Build.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"
#include "platform/GamesService.h"
#include "platform/Settings.h"
#include "platform/ShareSheet.h"
#include "platform/UrlOpener.h"
#include "services/FirebaseManager.h"
#include "services/PrizeManager.h"

namespace Tamri {

namespace {
const StaticReset kResetUIButtonLeaderboard("UIButtonLeaderboard", &UIButtonLeaderboard::ResetStatics,
                                            StaticReset::Stage::Services);
} // namespace

// ---------------------------------------------------------------- share

void UIButtonShare::Initialize(const std::string& szText, const std::string& szSubject, const std::string& szTitle,
                               const std::string& szShareUrl) {
    m_szShareText = szText;
    m_szShareSubject = szSubject;
    m_szChooserTitle = szTitle;
    m_szShareUrlAndroid = szShareUrl;
    m_szShareUrlOneStore = szShareUrl;
    m_szShareUrlIPhone = szShareUrl;
}

void UIButtonShare::OnFirstRun() {
    auto* button = gameObject().GetComponent<engine::ui::Button>();
    if (!button) return;
    button->onClick.RemoveAllListeners();
    engine::Ref<UIButtonShare> self(this);
    m_clickId = button->onClick.AddListener([self] {
        if (UIButtonShare* s = self.get()) s->OnClickShare();
    });
}

std::string UIButtonShare::ShareBody() const {
    if (m_szShareText.empty()) return shareUrl();
    return StringLocalizer::GetLocalizedString(m_szShareText) + "\n" + shareUrl();
}

void UIButtonShare::OnClickShare() {
    platform::ShareRequest request;
    request.body = ShareBody();
    request.subject = StringLocalizer::GetLocalizedString(m_szShareSubject);
    request.mimeType = MIME_TYPE;
    request.chooser = true;
    request.chooserTitle = StringLocalizer::GetLocalizedString(m_szChooserTitle);
    platform::ShareSheet::Share(request);
    StartRoutine(DelayedRequestEntry());
    LogShareApp();
}

engine::Routine UIButtonShare::DelayedRequestEntry() {
    co_yield nullptr;
    if (PrizeManager* prize = PrizeManager::instance()) prize->RequestEntry(true);
}

std::vector<platform::Analytics::Parameter> UIButtonShare::GetParameters() const {
    return {platform::Analytics::Parameter(ParameterShareType, m_szLogValue),
            platform::Analytics::Parameter(ParameterButtonName, gameObject().name())};
}

void UIButtonShare::LogShareApp() {
    Debug::LogFormat("UIButtonShare({0}).LogShareApp()", gameObject().name());
    FirebaseManager::Analytics::LogEvent(EventShareApp, GetParameters());
}

// ---------------------------------------------------------------- social

std::array<std::string, 2> UIButtonSocial::APP_URL() {
    return {platform::Settings::GetString("SOCIAL_FACEBOOK_APP_URL", ""),
            platform::Settings::GetString("SOCIAL_INSTAGRAM_APP_URL", "")};
}

std::array<std::string, 2> UIButtonSocial::WEB_URL() {
    return {platform::Settings::GetString("SOCIAL_FACEBOOK_WEB_URL", ""),
            platform::Settings::GetString("SOCIAL_INSTAGRAM_WEB_URL", "")};
}

void UIButtonSocial::OnStart() {
    if (m_szPageID.empty()) m_szPageID = platform::Settings::GetString("SOCIAL_PAGE_ID", "");
    if (!m_button) m_button = gameObject().GetComponent<engine::ui::Button>();
    engine::Ref<UIButtonSocial> self(this);
    if (engine::ui::Button* b = m_button.get())
        b->onClick.AddListener([self] {
            if (UIButtonSocial* s = self.get()) s->OnClick();
        });
}

void UIButtonSocial::OnClick() {
    const int i = static_cast<int>(m_eType);
    const auto app = APP_URL();
    const auto web = WEB_URL();
    const std::string appPrefix = i >= 0 && i < static_cast<int>(app.size()) ? app[i] : std::string();
    const std::string webPrefix = i >= 0 && i < static_cast<int>(web.size()) ? web[i] : std::string();
    OpenLink(appPrefix + m_szPageID, webPrefix + m_szPageID);
}

void UIButtonSocial::OpenLink(const std::string& szAppLink, const std::string& szWebLink) {
    const double before = engine::Time::time();
    platform::UrlOpener::Open(szAppLink);
    const double after = engine::Time::time();
    if (after - before <= 1.0) platform::UrlOpener::Open(szWebLink);
}

// ---------------------------------------------------------------- leaderboard

namespace {

engine::Ref<engine::GameObject> g_overlay;

std::vector<std::string> AllBoards() {
    std::vector<std::string> boards;
    std::error_code ec;
    const std::filesystem::path dir =
        std::filesystem::path(platform::GamesService::Instance().cloudDir()) / "leaderboards";
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") boards.push_back(e.path().stem().string());
    std::sort(boards.begin(), boards.end());
    return boards;
}

} // namespace

void UIButtonLeaderboard::OnCreate() {
    if (!m_button) m_button = gameObject().GetComponent<engine::ui::Button>();
    if (!m_button) Debug::LogError("UIButtonLeaderboard.OnCreate() - there is no button");
}

void UIButtonLeaderboard::OnStart() {
    engine::ui::Button* b = m_button.get();
    if (!b) return;
    engine::Ref<UIButtonLeaderboard> self(this);
    m_clickId = b->onClick.AddListener([self] {
        if (UIButtonLeaderboard* s = self.get()) s->OnButtonClicked();
    });
}

void UIButtonLeaderboard::OnDestroyed() {
    if (engine::ui::Button* b = m_button.get()) b->onClick.RemoveListener(m_clickId);
    if (s_signedInSubscription && platform::GamesService::HasInstance() &&
        platform::GamesService::Instance().serial() == s_subscribedService)
        platform::GamesService::Instance().onSignedInChanged.Remove(s_signedInSubscription);
    s_signedInSubscription = 0;
}

void UIButtonLeaderboard::OnButtonClicked() {
    platform::GamesService& gs = platform::GamesService::Instance();
    if (gs.isSignedIn()) {
        ShowLeaderboardUI("");
        return;
    }
    SubscribeEvent("");
    gs.SignIn(false, nullptr);
}

void UIButtonLeaderboard::SubscribeEvent(const std::string& szPlatformID) {
    s_reqPlatformID = szPlatformID;
    platform::GamesService& gs = platform::GamesService::Instance();
    if (s_signedInSubscription && gs.serial() == s_subscribedService)
        gs.onSignedInChanged.Remove(s_signedInSubscription);
    s_subscribedService = gs.serial();
    s_signedInSubscription = gs.onSignedInChanged.Add([](bool signedIn) { OnSignedInChanged(signedIn); });
}

void UIButtonLeaderboard::OnSignedInChanged(bool isSignedIn) {
    if (s_signedInSubscription && platform::GamesService::Instance().serial() == s_subscribedService)
        platform::GamesService::Instance().onSignedInChanged.Remove(s_signedInSubscription);
    s_signedInSubscription = 0;
    if (isSignedIn) ShowLeaderboardUI(s_reqPlatformID);
}

void UIButtonLeaderboard::ShowLeaderboardUI(const std::string& boardId) {
    if (auto* old = g_overlay.get()) engine::Destroy(old);
    const platform::GamesService& gs = platform::GamesService::Instance();
    std::string text;
    const std::vector<std::string> boards = boardId.empty() ? AllBoards() : std::vector<std::string>{boardId};
    for (const std::string& board : boards) {
        text += "[" + board + "]\n";
        int rank = 0;
        for (const auto& e : gs.ReadLeaderboard(board)) {
            if (++rank > 10) break;
            text += std::to_string(rank) + ". " + (e.playerName.empty() ? e.playerId : e.playerName) + "  " +
                    std::to_string(e.score) + "\n";
        }
        if (rank == 0) text += "-\n";
        text += "\n";
    }
    engine::GameObject* root = engine::ui::MakeCanvas("LeaderboardOverlay", {720.f, 1280.f}, 0.f, 30000);
    root->KeepAcrossSceneLoads();
    engine::GameObject* bg = engine::ui::MakeStretched("Background", root);
    bg->AddComponent<engine::ui::Image>()->color = engine::ui::Color::Bytes(0, 0, 0, 220);
    engine::ui::MakeText(root, "Title", "순위표", 44, {0.f, 540.f}, {640.f, 80.f},
                         engine::ui::TextAnchor::MiddleCenter);
    auto* list =
        engine::ui::MakeText(root, "Entries", "", 28, {0.f, 0.f}, {640.f, 960.f}, engine::ui::TextAnchor::UpperLeft);
    list->SetPlainText(text, 0);
    auto* close = engine::ui::MakeButton(root, "Close", "닫기", {0.f, -560.f}, {240.f, 90.f});
    close->onClick.AddListener([] {
        if (auto* o = g_overlay.get()) engine::Destroy(o);
    });
    g_overlay = root;
}

bool UIButtonLeaderboard::isOverlayShown() { return g_overlay && !g_overlay->isDestroying(); }

void UIButtonLeaderboard::ResetStatics() {
    s_reqPlatformID.clear();
    s_signedInSubscription = 0;
    s_subscribedService = 0;
    g_overlay = nullptr;
}

} // namespace Tamri
