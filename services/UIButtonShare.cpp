/*
 * Press handling for three outward-facing buttons, plus an overlay that the last of them builds in
 * code. Each component registers a listener when it starts, and the listener holds an engine Ref,
 * so a click after the component is gone does nothing. The share and social paths run from the
 * click straight to the platform and keep no state between presses. The leaderboard path may have
 * to wait for sign-in: it parks the wanted board id and one service subscription in statics, and
 * the callback resumes from them. The overlay is a single static reference too, so every way of
 * opening or closing it passes through the same pair of functions.
 */
#include "services/UIButtonShare.h"

#include <algorithm>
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
#include "ui/framework/UICanvasScaler.h"
#include "ui/framework/UIFocusObject.h"

namespace Tamri {

namespace {
// Constructing this object registers ResetStatics for the Services stage of the static reset. Any
// new static of the leaderboard button needs a line in that function as well.
const StaticReset kResetUIButtonLeaderboard("UIButtonLeaderboard", &UIButtonLeaderboard::ResetStatics,
                                            StaticReset::Stage::Services);
} // namespace

// ---------------------------------------------------------------- share

void UIButtonShare::Initialize(const std::string& szText, const std::string& szSubject, const std::string& szTitle,
                               const std::string& szShareUrl) {
    // Text, subject and title are kept as given and go through StringLocalizer at each press, so
    // they are string ids and not finished wording. The link is used as it stands.
    m_szShareText = szText;
    m_szShareSubject = szSubject;
    m_szChooserTitle = szTitle;
    // One link fills all three store fields; shareUrl() reads the Android one.
    m_szShareUrlAndroid = szShareUrl;
    m_szShareUrlOneStore = szShareUrl;
    m_szShareUrlIPhone = szShareUrl;
}

void UIButtonShare::OnFirstRun() {
    auto* button = gameObject().GetComponent<engine::ui::Button>();
    if (!button) return;
    // Clearing has to come before adding, or the handler bound below would be lost too. An
    // override that adds its own listener must do so after calling this.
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
    // The request is built completely before Share is called; the prize routine and the log entry
    // follow whatever the sheet does, as no result is read back.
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
    // Gives up the rest of this frame. The prize manager is looked up only after the wait, so one
    // that has gone in the meantime is skipped.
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
    // A page id set on the component wins over the setting. OnClick uses m_szPageID directly, so
    // it relies on this step having run.
    if (m_szPageID.empty()) m_szPageID = platform::Settings::GetString("SOCIAL_PAGE_ID", "");
    if (!m_button) m_button = gameObject().GetComponent<engine::ui::Button>();
    engine::Ref<UIButtonSocial> self(this);
    if (engine::ui::Button* b = m_button.get())
        b->onClick.AddListener([self] {
            if (UIButtonSocial* s = self.get()) s->OnClick();
        });
}

bool UIButtonSocial::hasLink() const {
    // Resolves the id itself without storing it, so the answer is also right before OnStart has
    // filled m_szPageID.
    const std::string id = m_szPageID.empty() ? platform::Settings::GetString("SOCIAL_PAGE_ID", "") : m_szPageID;
    const int i = static_cast<int>(m_eType);
    const auto app = APP_URL();
    const auto web = WEB_URL();
    // The range check must precede the indexing below. With a page id and only a web prefix set
    // for the network, the result is true.
    if (id.empty() || i < 0 || i >= static_cast<int>(app.size())) return false;
    return !app[i].empty() || !web[i].empty();
}

void UIButtonSocial::OnClick() {
    const int i = static_cast<int>(m_eType);
    const auto app = APP_URL();
    const auto web = WEB_URL();
    // A type outside the arrays gives an empty prefix instead of an out-of-range read. The page id
    // is appended directly, so a prefix has to bring its own separator: "p/" and "abc" give
    // "p/abc".
    const std::string appPrefix = i >= 0 && i < static_cast<int>(app.size()) ? app[i] : std::string();
    const std::string webPrefix = i >= 0 && i < static_cast<int>(web.size()) ? web[i] : std::string();
    OpenLink(appPrefix + m_szPageID, webPrefix + m_szPageID);
}

void UIButtonSocial::OpenLink(const std::string& szAppLink, const std::string& szWebLink) {
    const double before = engine::Time::time();
    platform::UrlOpener::Open(szAppLink);
    const double after = engine::Time::time();
    // The web link is opened too when the clock moved by one second or less across the first call:
    // a difference of 0.2 opens both, 1.5 only the app link.
    if (after - before <= 1.0) platform::UrlOpener::Open(szWebLink);
}

// ---------------------------------------------------------------- leaderboard

UIButtonLeaderboard::Look UIButtonLeaderboard::s_look;

namespace {

// The root of the overlay on screen, null when there is none.
engine::Ref<engine::GameObject> g_overlay;

// At most this many boards fit the window.
constexpr size_t kMaxRows = 8;

std::vector<UIButtonLeaderboard::Board> BoardsInCloudFolder() {
    std::vector<UIButtonLeaderboard::Board> boards;
    std::error_code ec;
    const std::filesystem::path dir =
        std::filesystem::path(platform::GamesService::Instance().cloudDir()) / "leaderboards";
    // With the error code, a folder that cannot be opened yields an empty range instead of an
    // exception, and so no boards. A file "weekly.json" becomes a board with "weekly" as both id
    // and title.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") boards.push_back({e.path().stem().string(), e.path().stem().string(), {}});
    // Directory order is unspecified; sorting by id keeps the rows in the same order each time.
    std::sort(boards.begin(), boards.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return boards;
}

// The boards an id asks for: every board for an empty id, else that one (under its own title
// when the game lists it).
std::vector<UIButtonLeaderboard::Board> BoardsFor(const std::string& boardId) {
    const std::vector<UIButtonLeaderboard::Board>& listed = UIButtonLeaderboard::s_boards;
    std::vector<UIButtonLeaderboard::Board> boards;
    if (boardId.empty()) boards = listed.empty() ? BoardsInCloudFolder() : listed;
    else {
        auto it = std::find_if(listed.begin(), listed.end(), [&](const auto& b) { return b.id == boardId; });
        // An id the game does not list still gets a row, titled with the id and with plain number
        // scores.
        boards.push_back(it != listed.end() ? *it : UIButtonLeaderboard::Board{boardId, boardId, {}});
    }
    // Applied last, so it limits both sources; boards past the eighth are dropped from the end.
    if (boards.size() > kMaxRows) boards.resize(kMaxRows);
    return boards;
}

engine::ui::Text* OverlayText(engine::GameObject* root, const std::string& name, const std::string& text, int size,
                              glm::vec2 pos, glm::vec2 box, engine::ui::TextAnchor align, engine::ui::Color color,
                              bool bold, float outline = 0.f) {
    engine::ui::Text* t = engine::ui::MakeText(root, name, text, size, pos, box, align, color);
    // Labels let taps through to what lies beneath them, such as the face of a button.
    t->raycastTarget = false;
    t->fontStyle = bold ? engine::ui::Text::FontStyle::Bold : engine::ui::Text::FontStyle::Normal;
    t->outlineWidth = outline;
    return t;
}

engine::ui::Image* OverlayImage(engine::GameObject* root, const std::string& name,
                                const std::shared_ptr<engine::ui::Sprite>& sprite, engine::ui::Color plain,
                                glm::vec2 pos, glm::vec2 size) {
    engine::ui::Image* img =
        engine::ui::MakeImage(root, name, sprite, sprite ? engine::ui::Color::White() : plain, pos, size);
    if (sprite) img->type = engine::ui::Image::Type::Sliced;
    img->raycastTarget = false;
    return img;
}

} // namespace

void UIButtonLeaderboard::OnCreate() {
    if (!m_button) m_button = gameObject().GetComponent<engine::ui::Button>();
    // Only reported here: OnStart then binds nothing and the button stays without effect.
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
    // The subscription is shared by all leaderboard buttons, so destroying any of them ends the
    // wait for sign-in. The id is removed only from the service that issued it, which the serial
    // check establishes.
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
    // Subscribing comes before SignIn so that a result reported during that call is still heard.
    // Both branches use the same board id, so the overlay is the same either way.
    SubscribeEvent("");
    gs.SignIn(false, nullptr);
}

void UIButtonLeaderboard::SubscribeEvent(const std::string& szPlatformID) {
    s_reqPlatformID = szPlatformID;
    platform::GamesService& gs = platform::GamesService::Instance();
    // At most one subscription is kept: a second press while sign-in is pending replaces the
    // first, so one result does not open the overlay twice.
    if (s_signedInSubscription && gs.serial() == s_subscribedService)
        gs.onSignedInChanged.Remove(s_signedInSubscription);
    s_subscribedService = gs.serial();
    s_signedInSubscription = gs.onSignedInChanged.Add([](bool signedIn) { OnSignedInChanged(signedIn); });
}

void UIButtonLeaderboard::OnSignedInChanged(bool isSignedIn) {
    // Works once: the listener is dropped whatever the result, so after a refused sign-in a later
    // one does not bring up the overlay unasked.
    if (s_signedInSubscription && platform::GamesService::Instance().serial() == s_subscribedService)
        platform::GamesService::Instance().onSignedInChanged.Remove(s_signedInSubscription);
    s_signedInSubscription = 0;
    if (isSignedIn) ShowLeaderboardUI(s_reqPlatformID);
}

void UIButtonLeaderboard::ShowLeaderboardUI(const std::string& boardId) {
    using engine::ui::Color;
    using engine::ui::TextAnchor;
    // Closing first keeps a single overlay. A second one would overwrite g_overlay, and the close
    // button and back key could no longer reach the first.
    CloseLeaderboardUI();
    const platform::GamesService& gs = platform::GamesService::Instance();
    const Look& look = s_look;
    const std::vector<Board> boards = BoardsFor(boardId);

    // The game's design size, scaled as its own screens are: the whole window fits every shape.
    engine::GameObject* root = engine::ui::MakeCanvas("LeaderboardOverlay", {1280.f, 720.f}, 0.f, 30000);
    root->AddComponent<UICanvasScaler>();
    root->KeepAcrossSceneLoads();
    auto* dim = engine::ui::MakeStretched("Dim", root)->AddComponent<engine::ui::Image>();
    dim->color = Color(0.f, 0.f, 0.f, 0.6f);
    dim->raycastTarget = true; // nothing under the overlay takes a tap

    constexpr float kWidth = 620.f, kHeader = 122.f, kRow = 60.f, kFoot = 28.f;
    // An empty list still reserves one row for its message. No boards or one give 122 + 60 + 28 =
    // 210, eight give 122 + 480 + 28 = 630, within the 720 design height.
    const float height = kHeader + kRow * static_cast<float>(std::max<size_t>(boards.size(), 1)) + kFoot;
    const float top = height * 0.5f;
    // OverlayImage turns raycasts off; the window turns them back on so that it takes the taps on
    // itself.
    OverlayImage(root, "Panel", look.panel, Color::Bytes(28, 20, 16), {0.f, 0.f}, {kWidth, height})->raycastTarget =
        true;
    OverlayText(root, "Title", "순위표", 34, {0.f, top - 44.f}, {360.f, 46.f}, TextAnchor::MiddleCenter, look.title,
                true, 2.f);
    engine::ui::Button* close =
        engine::ui::MakeButton(root, "Close", "닫기", {kWidth * 0.5f - 70.f, top - 44.f}, {80.f, 36.f}, look.button);
    if (auto* face = close->gameObject().GetComponent<engine::ui::Image>()) {
        if (look.button) face->type = engine::ui::Image::Type::Sliced;
        else face->color = Color::Bytes(90, 90, 96);
    }
    // The label is found by the child name "Text"; if there is no such child, the button keeps its
    // default lettering.
    if (engine::Transform* t = close->gameObject().transform().Find("Text"))
        if (auto* label = t->gameObject().GetComponent<engine::ui::Text>()) {
            label->fontSize = 17;
            label->color = Color::White();
            label->fontStyle = engine::ui::Text::FontStyle::Bold;
            label->outlineWidth = 2.f;
            label->outlineColor = Color(0.f, 0.f, 0.f, 0.85f);
        }
    close->onClick.AddListener([] { CloseLeaderboardUI(); });
    auto* back = root->AddComponent<UIFocusObject>();
    // The event has to be created before a listener can be added to it.
    back->onEscapeKey.emplace();
    back->onEscapeKey->AddPersistentListener([] { CloseLeaderboardUI(); });

    // The captions repeat the x positions, widths and right alignment of the score and place
    // columns in the loop, so change them together.
    const float captionY = top - 96.f;
    OverlayText(root, "CaptionBest", "내 최고 기록", 17, {85.f, captionY}, {220.f, 26.f}, TextAnchor::MiddleRight,
                look.value, false);
    OverlayText(root, "CaptionPlace", "순위", 17, {240.f, captionY}, {56.f, 26.f}, TextAnchor::MiddleRight, look.value,
                false);

    const std::string me = gs.playerId();
    for (size_t i = 0; i < boards.size(); ++i) {
        const Board& board = boards[i];
        // The centre of row i, counted down from below the header. Two boards give height 270 and
        // top 135, so the rows sit at -17 and -77.
        const float y = top - kHeader - kRow * (static_cast<float>(i) + 0.5f);
        const std::string n = std::to_string(i);
        OverlayImage(root, "Row" + n, look.row, Color::Bytes(16, 12, 10), {0.f, y}, {kWidth - 60.f, kRow - 8.f});
        // The player's entry on the board (best first): its score and place.
        std::string best = "기록 없음", place = "-";
        const std::vector<platform::LeaderboardEntry> entries = gs.ReadLeaderboard(board.id);
        // Without a player id the loop never starts, so the row keeps its "no record" text and
        // dash. The place is the index plus one: a match at k = 0 reads as first.
        for (size_t k = 0; k < entries.size() && !me.empty(); ++k)
            if (entries[k].playerId == me) {
                best = board.format ? board.format(entries[k].score) : std::to_string(entries[k].score);
                place = std::to_string(k + 1) + "위";
                break;
            }
        OverlayText(root, "Name" + n, board.title, 22, {-147.f, y}, {230.f, 40.f}, TextAnchor::MiddleLeft, look.name,
                    true);
        OverlayText(root, "Best" + n, best, 22, {85.f, y}, {220.f, 40.f}, TextAnchor::MiddleRight, look.value, true);
        OverlayText(root, "Place" + n, place, 20, {240.f, y}, {56.f, 40.f}, TextAnchor::MiddleRight, look.value, false);
    }
    // Takes the spot row 0 would have had.
    if (boards.empty())
        OverlayText(root, "Empty", "순위표가 없습니다", 22, {0.f, top - kHeader - kRow * 0.5f}, {400.f, 40.f},
                    TextAnchor::MiddleCenter, look.value, false);
    g_overlay = root;
}

void UIButtonLeaderboard::CloseLeaderboardUI() {
    // Does nothing when no overlay is open, so it can be called at any time.
    if (auto* o = g_overlay.get()) engine::Destroy(o);
    g_overlay = nullptr;
}

// The second test covers an overlay whose destruction was begun without CloseLeaderboardUI.
bool UIButtonLeaderboard::isOverlayShown() { return g_overlay && !g_overlay->isDestroying(); }

void UIButtonLeaderboard::ResetStatics() {
    // Only the stored values are cleared; neither the service nor the overlay object is called.
    // The board list and look go back to their defaults, so the game's screens must set them
    // again.
    s_reqPlatformID.clear();
    s_signedInSubscription = 0;
    s_subscribedService = 0;
    s_boards.clear();
    s_look = Look();
    g_overlay = nullptr;
}

} // namespace Tamri
