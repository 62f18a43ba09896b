#include "engine/ErrorBanner.h"

#include <algorithm>
#include <deque>
#include <optional>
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

// How long each sentence has the row, and how many may wait for their turn (the oldest reports
// give way past that; the log holds them all).
constexpr float kBannerSeconds = 8.f;
constexpr size_t kMostWaiting = 8;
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
// the hand and of the popups in the middle, which is room for one row. In red, the sentences of
// every fault that stands, for as long as it stands; in dark, each report in its turn of a few
// seconds, in the order they come, so that none hides another. A fault that comes to stand takes
// the row at once for a turn (the report it interrupts has its whole turn after it); between
// reports the standing faults hold it. Once nothing stands and no report waits, it goes. The log
// keeps every report whole.
class ErrorBannerView : public Component {
public:
    Ref<ui::Image> m_background;
    Ref<ui::Text> m_text;
    std::deque<std::string> m_waiting; // reports whose turn has not come yet
    std::optional<std::string> m_report; // the report whose turn it is
    bool m_bFaultTurn = false; // a fault that came to stand has the row
    float m_fTurnLeft = 0.f;
    std::vector<std::string> m_faults; // the sentences of the faults standing at the last drain
    std::string m_shown; // what the row was last given, and whether as a fault
    bool m_bShownFault = false;

    // New reports and the faults that stand now, at the end of a frame.
    void Take(const std::vector<std::string>& reports, const std::vector<std::string>& faults) {
        const auto stands = [&](const std::string& s) {
            return std::find(faults.begin(), faults.end(), s) != faults.end();
        };
        const bool newFault = std::any_of(faults.begin(), faults.end(), [&](const std::string& f) {
            return std::find(m_faults.begin(), m_faults.end(), f) == m_faults.end();
        });
        m_faults = faults;
        if (m_faults.empty()) m_bFaultTurn = false;
        // A report of a standing fault's sentence is the fault's own.
        std::erase_if(m_waiting, stands);
        if (m_report && stands(*m_report)) m_report.reset();
        if (newFault) {
            if (m_report) m_waiting.push_front(*m_report); // its whole turn comes after the fault's
            m_report.reset();
            m_bFaultTurn = true;
            m_fTurnLeft = kBannerSeconds;
        }
        for (const std::string& r : reports) {
            if (stands(r) || m_report == r || std::find(m_waiting.begin(), m_waiting.end(), r) != m_waiting.end())
                continue;
            m_waiting.push_back(r);
        }
        while (m_waiting.size() > kMostWaiting) m_waiting.pop_front();
        if (!m_report && !m_bFaultTurn) NextTurn();
        Show();
    }

    bool empty() const { return !m_report && m_waiting.empty() && m_faults.empty(); }

    void NextTurn() {
        m_report.reset();
        m_bFaultTurn = false;
        if (m_waiting.empty()) return;
        m_report = m_waiting.front();
        m_waiting.pop_front();
        m_fTurnLeft = kBannerSeconds;
    }

    void Show() {
        const bool fault = !m_report && !m_faults.empty();
        std::string shown = m_report.value_or("");
        if (fault)
            for (const std::string& f : m_faults) shown += (shown.empty() ? "" : " ") + f;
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
        if (!m_report && !m_bFaultTurn) return;
        m_fTurnLeft -= static_cast<float>(Time::unscaledDeltaTime());
        if (m_fTurnLeft > 0.f) return;
        NextTurn();
        if (empty()) {
            Destroy(&gameObject());
            return;
        }
        Show();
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
    banner->Take(lines, faults);
    if (banner->empty()) Destroy(&banner->gameObject());
}

int g_hook = 0;

} // namespace

void ErrorBanner::Show(bool show) {
    if (g_hook) Engine::RemoveHook(g_hook);
    g_hook = show ? Engine::AddFrameEndHook([] { DrainToScreen(); }) : 0;
}

} // namespace engine
