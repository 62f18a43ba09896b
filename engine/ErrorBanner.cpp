#include "engine/ErrorBanner.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ErrorLog.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Build.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

constexpr float kBannerSeconds = 8.f;
// Sizes in units of the 1280 x 720 design, which the canvas fits into the screen.
constexpr float kWidth = 320.f;
constexpr float kMargin = 10.f;
constexpr float kPadX = 12.f;
constexpr float kPadY = 8.f;
constexpr int kFontSize = 17;

const ui::Color kFaultColor = ui::Color::Bytes(120, 0, 0, 235);
const ui::Color kNoticeColor = ui::Color::Bytes(24, 24, 24, 235);

// Each sentence of a text starts a line of its own (a long one still wraps).
std::string SentencePerLine(std::string text) {
    for (size_t at = 0; (at = text.find(". ", at)) != std::string::npos; ++at) text[at + 1] = '\n';
    return text;
}

// The toast in the bottom-right corner, clear of both sides' panels, of the captured cards, of
// the hand and of the popups in the middle, which is room for one row: in red the sentence of a
// fault that stands (for as long as it stands), else in dark the latest report's (gone a few
// seconds after it). The log keeps every report whole.
class ErrorBannerView : public Component {
public:
    Ref<ui::Image> m_background;
    Ref<ui::Text> m_text;
    std::string m_latest; // the latest report's sentence
    std::vector<std::string> m_faults; // the sentences of the faults standing at the last drain
    std::string m_shown; // what the row was last given, and whether as a fault
    bool m_bShownFault = false;
    float m_fRemain = kBannerSeconds;
    bool m_bFault = false;

    void Show(const std::vector<std::string>& faults) {
        const bool fault = !faults.empty();
        const std::string& shown = fault ? faults.front() : m_latest;
        ui::Image* bg = m_background.get();
        ui::Text* t = m_text.get();
        if ((shown == m_shown && fault == m_bShownFault) || !bg || !t) return;
        m_shown = shown;
        m_bShownFault = fault;
        bg->gameObject().SetActive(!shown.empty());
        if (shown.empty()) return;
        t->SetPlainText(SentencePerLine(shown), 200);
        const float textHeight = std::max(t->GetPreferredSize(kWidth - 2.f * kPadX).y, 20.f);
        RectTransform* rt = bg->gameObject().rectTransform();
        rt->anchoredPosition = glm::vec2(-kMargin, kMargin);
        rt->sizeDelta = glm::vec2(kWidth, textHeight + 2.f * kPadY);
        bg->color = fault ? kFaultColor : kNoticeColor;
    }

protected:
    void OnUpdate() override {
        if (m_bFault) return;
        m_fRemain -= static_cast<float>(Time::unscaledDeltaTime());
        if (m_fRemain <= 0.f) Destroy(&gameObject());
    }
};

Ref<ErrorBannerView> g_banner;

ErrorBannerView* MakeBanner() {
    GameObject* root = ui::MakeCanvas("ErrorBanner", {1280.f, 720.f}, 0.f, 32000);
    if (auto* scaler = root->GetComponent<ui::CanvasScaler>())
        scaler->screenMatchMode = ui::CanvasScaler::ScreenMatchMode::Shrink;
    root->KeepAcrossSceneLoads();
    auto* banner = root->AddComponent<ErrorBannerView>();
    auto* bg = ui::MakeImage(root, "Row", nullptr, kNoticeColor, {0.f, 0.f}, {kWidth, 40.f});
    bg->raycastTarget = false;
    RectTransform* rt = bg->gameObject().rectTransform();
    rt->anchorMin = glm::vec2(1.f, 0.f);
    rt->anchorMax = glm::vec2(1.f, 0.f);
    rt->pivot = glm::vec2(1.f, 0.f);
    auto* t = ui::MakeText(&bg->gameObject(), "Text", "", kFontSize, {0.f, 0.f}, {kWidth - 2.f * kPadX, 20.f},
                           ui::TextAnchor::MiddleLeft);
    t->raycastTarget = false;
    if (RectTransform* trt = t->gameObject().rectTransform()) {
        trt->anchorMin = glm::vec2(0.f);
        trt->anchorMax = glm::vec2(1.f);
        trt->sizeDelta = glm::vec2(-2.f * kPadX, -2.f * kPadY);
    }
    bg->gameObject().SetActive(false);
    banner->m_background = bg;
    banner->m_text = t;
    g_banner = banner;
    return banner;
}

void DrainToScreen() {
    const std::vector<std::string> lines = ErrorLog::TakeNotices();
    const std::vector<std::string> faults = ErrorLog::faultNotices();
    ErrorBannerView* banner = g_banner.get();
    if (!banner && lines.empty() && faults.empty()) return;
    if (!banner) banner = MakeBanner();
    // A fault mended: what was said while it stood goes with it (the fault was on screen all that
    // time), and what is said of the mending stays.
    for (const std::string& gone : banner->m_faults)
        if (std::find(faults.begin(), faults.end(), gone) == faults.end()) banner->m_latest.clear();
    banner->m_faults = faults;
    if (!lines.empty()) banner->m_latest = lines.back();
    if (!lines.empty() || (banner->m_bFault && faults.empty())) banner->m_fRemain = kBannerSeconds;
    banner->m_bFault = !faults.empty();
    banner->Show(faults);
}

int g_hook = 0;

} // namespace

void ErrorBanner::Show(bool show) {
    if (g_hook) Engine::RemoveHook(g_hook);
    g_hook = show ? Engine::AddFrameEndHook([] { DrainToScreen(); }) : 0;
}

} // namespace engine
