/*
 * Collects error reports and standing faults from the engine in one mutex-guarded state, and
 * passes each new report on to stderr, the log file and an optional sink. A report enters through
 * Report, and Add drops recent repeats before it stores and writes the line. The banner drains the
 * short notices with TakeNotices once a frame, while faults stay until SetFault gets an empty text
 * for their key. Output happens after the mutex is released, because the folder check at the end
 * of Add can come back into Add.
 */
#include "engine/ErrorLog.h"

#include <algorithm>

#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

#include "engine/DateTime.h"
#include "engine/HeldFolder.h"

namespace engine {
namespace {

constexpr size_t kMaxNotices = 16;
constexpr size_t kMaxReports = 256;
constexpr size_t kRecentForRepeats = 8;
constexpr off_t kMaxLogBytes = 1 << 20;
constexpr const char* kLostKey = "DataFolderLock";
constexpr const char* kLostNotice = "데이터 폴더의 잠금 파일이 지워져 이제부터 진행 상황을 저장하지 않습니다.";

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

// Built on first use, so a report made during static initialisation already finds it.
State& S() {
    static State s;
    return s;
}

void AppendToFile(const std::string& file, const std::string& line) {
    if (file.empty()) return;
    struct stat st {};
    // The size is checked before the append, so a file of exactly 1048576 bytes still takes one
    // more line and is renamed at the next. When stat fails, as for a file not yet made, nothing
    // is renamed.
    if (::stat(file.c_str(), &st) == 0 && st.st_size > kMaxLogBytes) HeldFolder::Rename(file, file + ".1");
    // A full disk can take nothing more; the other two ways still carry the report.
    HeldFolder::Append(file, DateTime::Now().ToIsoString() + " " + line + "\n");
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
    // Goes in key order, not in the order the faults arose; faults that share a sentence give it
    // once.
    for (const auto& [key, f] : S().faults)
        if (std::find(out.begin(), out.end(), f.notice) == out.end()) out.push_back(f.notice);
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
    // Must stay outside the lock: a loss goes through Report into Add again, and std::mutex cannot
    // be locked twice by one thread. The recursion ends once TakeLoss returns an empty why.
    ReportFolderLoss(); // the log may be the first to meet a lost lock
}

namespace {
std::function<void(const std::string&)> g_sink;
} // namespace

void ErrorLog::SetSink(std::function<void(const std::string&)> sink) { g_sink = std::move(sink); }

void ErrorLog::Report(const std::string& where, const std::string& what, const std::string& notice) {
    Add(where + ": " + what, notice);
    // The sink also gets the repeats that Add dropped.
    if (!g_sink) return;
    try {
        g_sink("[engine] " + where + ": " + what);
    } catch (...) {}
}

void ErrorLog::ReportFolderLoss() {
    const HeldFolder::Loss loss = HeldFolder::TakeLoss();
    if (loss.why.empty()) return;
    Report("DataFolder", loss.why, kLostNotice);
    // Uses the same sentence as the report above, so the banner shows it once, as the fault.
    SetFault(kLostKey, loss.fault, kLostNotice);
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
