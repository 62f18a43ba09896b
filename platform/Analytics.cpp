#include "platform/Analytics.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/FileIO.h"
#include "engine/StaticReset.h"
#include "platform/Files.h"
#include "platform/JsonText.h"
#include "platform/Settings.h"

using nlohmann::json;

namespace platform {
namespace {

// What a player reads when the events cannot be kept: the game itself is not hurt.
constexpr const char* kNotice = "이용 통계를 저장하지 못했습니다. 게임 진행에는 지장이 없습니다.";

// Worker threads of the dependency checks; joined by WaitIdle and at the end of the run.
struct Workers {
    std::mutex lock;
    std::vector<std::thread> threads;
    ~Workers() {
        Analytics::HoldChecks(false);
        JoinAll();
    }
    void JoinAll() {
        std::vector<std::thread> all;
        {
            std::lock_guard<std::mutex> g(lock);
            all.swap(threads);
        }
        for (auto& t : all)
            if (t.joinable()) t.join();
    }
};

std::mutex g_holdLock;
std::condition_variable g_holdChanged;
bool g_hold = false;
std::atomic<int> g_checksStarted{0};

Workers& TheWorkers() {
    static Workers w;
    return w;
}

std::string UtcStamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    const int year = tm.tm_year + 1900;
    if (year < 0 || year > 9999 || ms < 0) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", year, tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
        return buf;
    }
    // "YYYY-MM-DDTHH:MM:SS.mmmZ", written digit by digit (one stamp per event).
    char buf[24];
    auto put = [&buf](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10) buf[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, year, 4);
    buf[4] = '-';
    put(5, tm.tm_mon + 1, 2);
    buf[7] = '-';
    put(8, tm.tm_mday, 2);
    buf[10] = 'T';
    put(11, tm.tm_hour, 2);
    buf[13] = ':';
    put(14, tm.tm_min, 2);
    buf[16] = ':';
    put(17, tm.tm_sec, 2);
    buf[19] = '.';
    put(20, ms, 3);
    buf[23] = 'Z';
    return std::string(buf, sizeof buf);
}

// A file that would pass the size limit (the setting ANALYTICS_MAX_BYTES; 0 or less: none) is
// moved to "<file>.1" first, over the one moved before: the events of the two newest files are kept.
void RotateIfFull(const std::string& path, size_t adding) {
    const int64_t limit = Settings::GetInt("ANALYTICS_MAX_BYTES", Analytics::DEFAULT_MAX_BYTES);
    if (limit <= 0 || Files::IsInMemory(path)) return;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || st.st_size <= 0) return;
    if (static_cast<uint64_t>(st.st_size) + adding <= static_cast<uint64_t>(limit)) return;
    std::string error;
    if (!engine::FileIO::Rename(path, path + ".1", &error)) engine::Engine::ReportError("Analytics", error, kNotice);
}

// Events that could not be written since the last line that was: an event is the maker's
// statistics, not the player's progress, so it is dropped (told once, and counted when the file
// takes lines again) rather than held back for an unbounded time.
std::atomic<int64_t> g_dropped{0};

void Append(const std::string& path, std::string text) {
    text += '\n';
    RotateIfFull(path, text.size());
    if (!Files::Append(path, text)) {
        if (g_dropped++ == 0)
            engine::Engine::ReportError(
                "Analytics", "cannot append to " + path + "; the events are dropped while it cannot be written",
                kNotice);
        return;
    }
    if (const int64_t dropped = g_dropped.exchange(0); dropped > 0)
        engine::Engine::ReportError(
            "Analytics",
            "appending to " + path + " again; " + std::to_string(dropped) + " events could not be written and are lost",
            kNotice);
}

void Write(json record) {
    const std::string path = Analytics::FilePath();
    if (path.empty()) return;
    // The record's own members with the stamp beside them (a member "t" of the record wins).
    json line = record.is_object() ? std::move(record) : json::object();
    if (!line.contains("t")) line["t"] = UtcStamp();
    std::string text;
    try {
        text = JsonText(line);
    } catch (const json::exception&) {
        // A text that is not UTF-8 (a name or value from outside): the line is kept with each
        // bad byte written as U+FFFD rather than the event being lost or the call raising.
        text = line.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    Append(path, std::move(text));
}

// Most lines hold only names, plain texts and whole numbers. Those are written straight as the
// text the JSON library gives them: members in name order, a repeated parameter name keeping its
// last value, texts in quotes. Anything else is built as a JSON value first.

void PutText(std::string& out, const std::string& s) {
    out += '"';
    out += s;
    out += '"';
}

void PutMember(std::string& out, const char* name, const std::string& text) {
    out += '"';
    out += name;
    out += "\":\"";
    out += text;
    out += '"';
}

// {"event":name,"params":{...},"t":stamp}; false (nothing written) when a member is not plain.
bool WritePlainEvent(const std::string& path, const std::string& name,
                     const std::vector<Analytics::Parameter>* params) {
    if (!JsonPlainText(name)) return false;
    std::vector<const Analytics::Parameter*> order;
    if (params) {
        order.reserve(params->size());
        for (const auto& p : *params) {
            if (!JsonPlainText(p.name) || std::holds_alternative<double>(p.value)) return false;
            if (const auto* text = std::get_if<std::string>(&p.value); text && !JsonPlainText(*text)) return false;
            order.push_back(&p);
        }
        // A stable insertion sort: an event has a handful of parameters.
        for (size_t i = 1; i < order.size(); ++i)
            for (size_t j = i; j > 0 && order[j]->name < order[j - 1]->name; --j) std::swap(order[j], order[j - 1]);
    }
    std::string line;
    line.reserve(64 + 32 * order.size());
    line += '{';
    PutMember(line, "event", name);
    if (params) {
        line += ",\"params\":{";
        bool first = true;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i + 1 < order.size() && order[i + 1]->name == order[i]->name) continue; // a later value wins
            if (!first) line += ',';
            first = false;
            PutText(line, order[i]->name);
            line += ':';
            if (const auto* text = std::get_if<std::string>(&order[i]->value)) PutText(line, *text);
            else line += std::to_string(std::get<int64_t>(order[i]->value));
        }
        line += '}';
    }
    line += ',';
    PutMember(line, "t", UtcStamp());
    line += '}';
    Append(path, std::move(line));
    return true;
}

json ParamsJson(const std::vector<Analytics::Parameter>& params) {
    json p = json::object();
    for (auto& param : params) std::visit([&](const auto& v) { p[param.name] = v; }, param.value);
    return p;
}

} // namespace

const char* Analytics::StatusName(DependencyStatus s) {
    switch (s) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
    case DependencyStatus::UnavailableUpdateRequired: return "UnavailableUpdateRequired";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "Unknown";
}

void Analytics::CheckDependenciesAsync(std::function<void(DependencyStatus)> done) {
    // The setting is read here, on the main thread; the worker only reports.
    const bool fail = Settings::GetBool("ANALYTICS_FAIL_CHECK", false);
    Workers& w = TheWorkers();
    std::lock_guard<std::mutex> g(w.lock);
    ++g_checksStarted;
    w.threads.emplace_back([fail, done = std::move(done)] {
        {
            std::unique_lock<std::mutex> hold(g_holdLock);
            g_holdChanged.wait(hold, [] { return !g_hold; });
        }
        if (done) done(fail ? DependencyStatus::UnavailableOther : DependencyStatus::Available);
    });
}

Analytics::App* Analytics::DefaultInstance() {
    static App app("[DEFAULT]");
    return &app;
}

void Analytics::WaitIdle() {
    HoldChecks(false);
    TheWorkers().JoinAll();
}

void Analytics::HoldChecks(bool hold) {
    {
        std::lock_guard<std::mutex> g(g_holdLock);
        g_hold = hold;
    }
    g_holdChanged.notify_all();
}

int Analytics::checksStarted() { return g_checksStarted.load(); }

void Analytics::Reset() { g_dropped.store(0); }

const engine::StaticReset kResetAnalytics("Analytics", &Analytics::Reset, engine::StaticReset::Stage::Platform, 1);

std::string Analytics::FilePath() {
    std::string name = Settings::Has("ANALYTICS_FILE") ? Settings::GetString("ANALYTICS_FILE", "") : "analytics.jsonl";
    if (name.empty()) return {};
    if (name.front() == '/') return {}; // absolute
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return {};
        start = end + 1;
    }
    return Files::DataDir() + "/" + name;
}

void Analytics::SetUserProperty(const std::string& name, const std::string& value) {
    if (JsonPlainText(name) && JsonPlainText(value)) {
        const std::string path = FilePath();
        if (path.empty()) return;
        std::string line = "{";
        PutMember(line, "property", name);
        line += ',';
        PutMember(line, "t", UtcStamp());
        line += ',';
        PutMember(line, "value", value);
        line += '}';
        Append(path, std::move(line));
        return;
    }
    Write({{"property", name}, {"value", value}});
}

void Analytics::LogEvent(const std::string& name) {
    const std::string path = FilePath();
    if (path.empty()) return;
    if (!WritePlainEvent(path, name, nullptr)) Write({{"event", name}});
}

void Analytics::LogEvent(const std::string& name, const std::string& paramName, const std::string& value) {
    LogEvent(name, std::vector<Parameter>{Parameter(paramName, value)});
}

void Analytics::LogEvent(const std::string& name, const std::string& paramName, int64_t value) {
    LogEvent(name, std::vector<Parameter>{Parameter(paramName, value)});
}

void Analytics::LogEvent(const std::string& name, const std::string& paramName, double value) {
    LogEvent(name, std::vector<Parameter>{Parameter(paramName, value)});
}

void Analytics::LogEvent(const std::string& name, const std::vector<Parameter>& params) {
    const std::string path = FilePath();
    if (path.empty()) return;
    if (!WritePlainEvent(path, name, &params)) Write({{"event", name}, {"params", ParamsJson(params)}});
}

} // namespace platform
