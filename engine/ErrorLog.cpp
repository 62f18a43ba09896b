#include "engine/ErrorLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

#include "engine/DateTime.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Build.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

constexpr size_t kMaxNotices = 16;
constexpr size_t kMaxReports = 256;
constexpr size_t kRecentForRepeats = 8;
constexpr off_t kMaxLogBytes = 1 << 20;
constexpr float kBannerSeconds = 8.f;

struct State {
    std::mutex lock;
    std::string file;
    bool echo = false;
    std::deque<std::string> notices;
    std::deque<std::string> reports;
    std::deque<std::string> recent;
    std::map<std::string, std::string> faults;
    int hook = 0;
};

State& S() {
    static State s;
    return s;
}

void AppendToFile(const std::string& file, const std::string& line) {
    if (file.empty()) return;
    struct stat st{};
    if (::stat(file.c_str(), &st) == 0 && st.st_size > kMaxLogBytes) ::rename(file.c_str(), (file + ".1").c_str());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string text = DateTime::Now().ToIsoString() + " " + line + "\n";
    // A full disk can take nothing more; the other two ways still carry the report.
    [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
    ::close(fd);
}

// The banner at the top of the screen: what is not saved for as long as it stands, and the latest
// reports, gone a few seconds after the last of them when nothing stands.
class ErrorBanner : public Component {
public:
    Ref<ui::Text> m_text;
    std::vector<std::string> m_lines;   // the latest reports
    std::string m_shown;                // what the text was last given
    float m_fRemain = kBannerSeconds;
    bool m_bFault = false;

protected:
    void OnUpdate() override {
        if (m_bFault) return;
        m_fRemain -= static_cast<float>(Time::unscaledDeltaTime());
        if (m_fRemain <= 0.f) Destroy(&gameObject());
    }
};

Ref<ErrorBanner> g_banner;

ErrorBanner* MakeBanner() {
    GameObject* root = ui::MakeCanvas("ErrorBanner", {1280.f, 720.f}, 0.f, 32000);
    root->KeepAcrossSceneLoads();
    auto* bg = ui::MakeImage(root, "Background", nullptr, ui::Color::Bytes(120, 0, 0, 235), {0.f, 225.f}, {1240.f, 130.f});
    bg->raycastTarget = false;
    auto* t = ui::MakeText(&bg->gameObject(), "Text", "", 22, {0.f, 0.f}, {1210.f, 120.f}, ui::TextAnchor::MiddleLeft);
    t->raycastTarget = false;
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = 16;
    t->resizeTextMaxSize = 22;
    auto* banner = root->AddComponent<ErrorBanner>();
    banner->m_text = t;
    g_banner = banner;
    return banner;
}

void DrainToScreen() {
    const std::vector<std::string> lines = ErrorLog::TakeNotices();
    const std::vector<std::string> faults = ErrorLog::faults();
    ErrorBanner* banner = g_banner.get();
    if (!banner && lines.empty() && faults.empty()) return;
    if (!banner) banner = MakeBanner();
    if (!lines.empty()) banner->m_fRemain = kBannerSeconds;
    banner->m_bFault = !faults.empty();
    for (const std::string& l : lines) banner->m_lines.push_back(l);
    constexpr size_t kShown = 4;
    if (banner->m_lines.size() > kShown)
        banner->m_lines.erase(banner->m_lines.begin(), banner->m_lines.end() - kShown);
    std::string text;
    for (const std::string& f : faults) text += (text.empty() ? "" : "\n") + f;
    for (const std::string& l : banner->m_lines) text += (text.empty() ? "" : "\n") + l;
    ui::Text* t = banner->m_text.get();
    if (t && banner->m_shown != text) t->SetPlainText(text, 2000);
    banner->m_shown = std::move(text);
}

} // namespace

void ErrorLog::SetFile(const std::string& path) {
    std::lock_guard<std::mutex> g(S().lock);
    S().file = path;
}

std::string ErrorLog::file() {
    std::lock_guard<std::mutex> g(S().lock);
    return S().file;
}

void ErrorLog::SetEcho(bool echo) {
    std::lock_guard<std::mutex> g(S().lock);
    S().echo = echo;
}

void ErrorLog::ShowOnScreen(bool show) {
    State& s = S();
    if (s.hook) Engine::RemoveHook(s.hook);
    s.hook = show ? Engine::AddFrameEndHook([] { DrainToScreen(); }) : 0;
}

std::vector<std::string> ErrorLog::TakeNotices() {
    std::lock_guard<std::mutex> g(S().lock);
    std::vector<std::string> out(S().notices.begin(), S().notices.end());
    S().notices.clear();
    return out;
}

std::vector<std::string> ErrorLog::reports() {
    std::lock_guard<std::mutex> g(S().lock);
    return {S().reports.begin(), S().reports.end()};
}

void ErrorLog::SetFault(const std::string& key, const std::string& what) {
    std::lock_guard<std::mutex> g(S().lock);
    if (what.empty()) S().faults.erase(key);
    else S().faults[key] = what;
}

std::vector<std::string> ErrorLog::faults() {
    std::lock_guard<std::mutex> g(S().lock);
    std::vector<std::string> out;
    for (const auto& [key, what] : S().faults) out.push_back(what);
    return out;
}

void ErrorLog::Add(const std::string& line) {
    State& s = S();
    std::string file;
    bool echo = false;
    {
        std::lock_guard<std::mutex> g(s.lock);
        for (const std::string& r : s.recent)
            if (r == line) return;
        s.recent.push_back(line);
        if (s.recent.size() > kRecentForRepeats) s.recent.pop_front();
        s.reports.push_back(line);
        if (s.reports.size() > kMaxReports) s.reports.pop_front();
        s.notices.push_back(line);
        if (s.notices.size() > kMaxNotices) s.notices.pop_front();
        file = s.file;
        echo = s.echo;
    }
    if (echo) std::fprintf(stderr, "pelmora: %s\n", line.c_str());
    AppendToFile(file, line);
}

void ErrorLog::Reset() {
    State& s = S();
    if (s.hook) Engine::RemoveHook(s.hook);
    std::lock_guard<std::mutex> g(s.lock);
    s.hook = 0;
    s.file.clear();
    s.echo = false;
    s.notices.clear();
    s.reports.clear();
    s.recent.clear();
    s.faults.clear();
}

} // namespace engine
