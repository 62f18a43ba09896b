#include "engine/ErrorLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

#include "engine/DateTime.h"

namespace engine {
namespace {

constexpr size_t kMaxNotices = 16;
constexpr size_t kMaxReports = 256;
constexpr size_t kRecentForRepeats = 8;
constexpr off_t kMaxLogBytes = 1 << 20;

struct State {
    std::mutex lock;
    std::string file;
    bool echo = false;
    std::deque<std::string> notices;
    std::deque<std::string> reports;
    std::deque<std::string> recent;
    struct Fault {
        std::string what, notice;
    };
    std::map<std::string, Fault> faults;
};

std::string NoticeOr(const std::string& notice) { return notice.empty() ? ErrorLog::kGeneralNotice : notice; }

State& S() {
    static State s;
    return s;
}

void AppendToFile(const std::string& file, const std::string& line) {
    if (file.empty()) return;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && st.st_size > kMaxLogBytes) ::rename(file.c_str(), (file + ".1").c_str());
    // Never through a link: a log planted as a link would add lines to another file.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return;
    struct stat lst {};
    if (::fstat(fd, &lst) != 0 || !S_ISREG(lst.st_mode) || lst.st_nlink != 1) {
        ::close(fd);
        return;
    }
    const std::string text = DateTime::Now().ToIsoString() + " " + line + "\n";
    // A full disk can take nothing more; the other two ways still carry the report. Part of a line
    // that it took is cut off again, so that the next line starts on a line of its own.
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n != static_cast<ssize_t>(text.size())) {
        [[maybe_unused]] const int cut = ::ftruncate(fd, lst.st_size);
    }
    ::close(fd);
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

void ErrorLog::SetFault(const std::string& key, const std::string& what, const std::string& notice) {
    std::lock_guard<std::mutex> g(S().lock);
    if (!what.empty()) S().faults[key] = {what, NoticeOr(notice)};
    // Mended: a fault that comes back later, and whatever is reported with it, is news again.
    else if (S().faults.erase(key)) S().recent.clear();
}

std::vector<std::string> ErrorLog::faults() {
    std::lock_guard<std::mutex> g(S().lock);
    std::vector<std::string> out;
    for (const auto& [key, f] : S().faults) out.push_back(f.what);
    return out;
}

std::vector<std::string> ErrorLog::faultNotices() {
    std::lock_guard<std::mutex> g(S().lock);
    std::vector<std::string> out;
    for (const auto& [key, f] : S().faults) out.push_back(f.notice);
    return out;
}

void ErrorLog::Add(const std::string& line, const std::string& notice) {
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
        s.notices.push_back(NoticeOr(notice));
        if (s.notices.size() > kMaxNotices) s.notices.pop_front();
        file = s.file;
        echo = s.echo;
    }
    if (echo) std::fprintf(stderr, "pelmora: %s\n", line.c_str());
    AppendToFile(file, line);
}

namespace {
std::function<void(const std::string&)> g_sink;
} // namespace

void ErrorLog::SetSink(std::function<void(const std::string&)> sink) { g_sink = std::move(sink); }

void ErrorLog::Report(const std::string& where, const std::string& what, const std::string& notice) {
    Add(where + ": " + what, notice);
    if (!g_sink) return;
    try {
        g_sink("[engine] " + where + ": " + what);
    } catch (...) {}
}

void ErrorLog::Reset() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.file.clear();
    s.echo = false;
    s.notices.clear();
    s.reports.clear();
    s.recent.clear();
    s.faults.clear();
}

} // namespace engine
