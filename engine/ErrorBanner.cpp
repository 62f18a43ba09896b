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
constexpr size_t kRows = 3;
// Sizes in units of the 1280 x 720 design, which the canvas fits into the screen.
constexpr float kWidth = 320.f;
constexpr float kMargin = 10.f;
constexpr float kGap = 6.f;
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

struct Row {
    Ref<ui::Image> background;
    Ref<ui::Text> text;
};

// The toast in the bottom-right corner, clear of both sides' panels and of the popups in the
// middle: one row per sentence, a red row for each fault that stands (for as long as it stands),
// a dark one for each of the latest reports (gone a few seconds after the last of them when
// nothing stands).
class ErrorBannerView : public Component {
public:
    std::vector<Row> m_rows;
    std::vector<std::string> m_lines; // the latest reports' sentences
    std::vector<std::string> m_faults; // the sentences of the faults standing at the last drain
    std::vector<std::string> m_shown; // what the rows were last given
    float m_fRemain = kBannerSeconds;
    bool m_bFault = false;

    void Show(const std::vector<std::string>& faults) {
        std::vector<std::string> shown;
        for (const std::string& f : faults)
            if (std::find(shown.begin(), shown.end(), f) == shown.end()) shown.push_back(f);
        const size_t nFaults = std::min(shown.size(), kRows);
        shown.resize(nFaults);
        // The newest reports that the faults do not already say, as many as there is room for.
        std::vector<std::string> news;
        for (auto it = m_lines.rbegin(); it != m_lines.rend() && nFaults + news.size() < kRows; ++it)
            if (std::find(shown.begin(), shown.end(), *it) == shown.end() &&
                std::find(news.begin(), news.end(), *it) == news.end())
                news.insert(news.begin(), *it);
        shown.insert(shown.end(), news.begin(), news.end());
        if (shown == m_shown) return;
        m_shown = shown;
        // Rows stack upwards from the bottom edge, the last sentence lowest.
        float y = kMargin;
        for (size_t i = kRows; i-- > 0;) {
            Row& row = m_rows[i];
            ui::Image* bg = row.background.get();
            ui::Text* t = row.text.get();
            if (!bg || !t) continue;
            const bool used = i < shown.size();
            bg->gameObject().SetActive(used);
            if (!used) continue;
            t->SetPlainText(SentencePerLine(shown[i]), 200);
            const float textHeight = std::max(t->GetPreferredSize(kWidth - 2.f * kPadX).y, 20.f);
            RectTransform* rt = bg->gameObject().rectTransform();
            rt->anchoredPosition = glm::vec2(-kMargin, y);
            rt->sizeDelta = glm::vec2(kWidth, textHeight + 2.f * kPadY);
            bg->color = i < nFaults ? kFaultColor : kNoticeColor;
            y += textHeight + 2.f * kPadY + kGap;
        }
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
    for (size_t i = 0; i < kRows; ++i) {
        auto* bg = ui::MakeImage(root, "Row" + std::to_string(i), nullptr, kNoticeColor, {0.f, 0.f}, {kWidth, 40.f});
        bg->raycastTarget = false;
        RectTransform* rt = bg->gameObject().rectTransform();
        rt->anchorMin = glm::vec2(1.f, 0.f);
        rt->anchorMax = glm::vec2(1.f, 0.f);
        rt->pivot = glm::vec2(1.f, 0.f);
        GameObject* holder = &bg->gameObject();
        auto* t = ui::MakeText(holder, "Text", "", kFontSize, {0.f, 0.f}, {kWidth - 2.f * kPadX, 20.f},
                               ui::TextAnchor::MiddleLeft);
        t->raycastTarget = false;
        if (RectTransform* trt = t->gameObject().rectTransform()) {
            trt->anchorMin = glm::vec2(0.f);
            trt->anchorMax = glm::vec2(1.f);
            trt->sizeDelta = glm::vec2(-2.f * kPadX, -2.f * kPadY);
        }
        bg->gameObject().SetActive(false);
        banner->m_rows.push_back({bg, t});
    }
    g_banner = banner;
    return banner;
}

void DrainToScreen() {
    const std::vector<std::string> lines = ErrorLog::TakeNotices();
    const std::vector<std::string> faults = ErrorLog::faultNotices();
    ErrorBannerView* banner = g_banner.get();
    if (!banner && lines.empty() && faults.empty()) return;
    if (!banner) banner = MakeBanner();
    // A fault mended: what was said while it stood goes with it (it has been on screen all that
    // time), and what is said of the mending stays.
    for (const std::string& gone : banner->m_faults)
        if (std::find(faults.begin(), faults.end(), gone) == faults.end()) banner->m_lines.clear();
    banner->m_faults = faults;
    for (const std::string& l : lines) {
        banner->m_lines.erase(std::remove(banner->m_lines.begin(), banner->m_lines.end(), l), banner->m_lines.end());
        banner->m_lines.push_back(l);
    }
    if (banner->m_lines.size() > kRows) banner->m_lines.erase(banner->m_lines.begin(), banner->m_lines.end() - kRows);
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
