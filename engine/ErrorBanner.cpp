#include "engine/ErrorBanner.h"

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ErrorLog.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Build.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

constexpr float kBannerSeconds = 8.f;

// The banner at the top of the screen: what is not saved for as long as it stands, and the latest
// reports, gone a few seconds after the last of them when nothing stands.
class ErrorBannerView : public Component {
public:
    Ref<ui::Text> m_text;
    std::vector<std::string> m_lines; // the latest reports
    std::string m_shown; // what the text was last given
    float m_fRemain = kBannerSeconds;
    bool m_bFault = false;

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
    root->KeepAcrossSceneLoads();
    auto* bg =
        ui::MakeImage(root, "Background", nullptr, ui::Color::Bytes(120, 0, 0, 235), {0.f, 225.f}, {1240.f, 130.f});
    bg->raycastTarget = false;
    auto* t = ui::MakeText(&bg->gameObject(), "Text", "", 22, {0.f, 0.f}, {1210.f, 120.f}, ui::TextAnchor::MiddleLeft);
    t->raycastTarget = false;
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = 16;
    t->resizeTextMaxSize = 22;
    auto* banner = root->AddComponent<ErrorBannerView>();
    banner->m_text = t;
    g_banner = banner;
    return banner;
}

void DrainToScreen() {
    const std::vector<std::string> lines = ErrorLog::TakeNotices();
    const std::vector<std::string> faults = ErrorLog::faults();
    ErrorBannerView* banner = g_banner.get();
    if (!banner && lines.empty() && faults.empty()) return;
    if (!banner) banner = MakeBanner();
    if (!lines.empty()) banner->m_fRemain = kBannerSeconds;
    banner->m_bFault = !faults.empty();
    for (const std::string& l : lines) banner->m_lines.push_back(l);
    constexpr size_t kShown = 4;
    if (banner->m_lines.size() > kShown) banner->m_lines.erase(banner->m_lines.begin(), banner->m_lines.end() - kShown);
    std::string text;
    for (const std::string& f : faults) text += (text.empty() ? "" : "\n") + f;
    for (const std::string& l : banner->m_lines) text += (text.empty() ? "" : "\n") + l;
    ui::Text* t = banner->m_text.get();
    if (t && banner->m_shown != text) t->SetPlainText(text, 2000);
    banner->m_shown = std::move(text);
}

int g_hook = 0;

} // namespace

void ErrorBanner::Show(bool show) {
    if (g_hook) Engine::RemoveHook(g_hook);
    g_hook = show ? Engine::AddFrameEndHook([] { DrainToScreen(); }) : 0;
}

} // namespace engine
