#include "platform/Analytics.h"

#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "platform/Files.h"
#include "platform/Settings.h"

using nlohmann::json;

namespace platform {
namespace {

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
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

void Write(json record) {
    const std::string path = Analytics::FilePath();
    if (path.empty()) return;
    json line = json::object();
    line["t"] = UtcStamp();
    for (auto& [k, v] : record.items()) line[k] = v;
    if (!Files::Append(path, line.dump() + "\n")) engine::Engine::ReportError("Analytics", "cannot append to " + path);
}

json ParamsJson(const std::vector<Analytics::Parameter>& params) {
    json p = json::object();
    for (auto& param : params)
        std::visit([&](const auto& v) { p[param.name] = v; }, param.value);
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

std::string Analytics::FilePath() {
    std::string name = Settings::Has("ANALYTICS_FILE") ? Settings::GetString("ANALYTICS_FILE", "") : "analytics.jsonl";
    if (name.empty()) return {};
    const std::filesystem::path rel(name);
    if (rel.is_absolute()) return {};
    for (const auto& part : rel)
        if (part == "..") return {};
    return Files::DataDir() + "/" + name;
}

void Analytics::SetUserProperty(const std::string& name, const std::string& value) {
    Write({{"property", name}, {"value", value}});
}

void Analytics::LogEvent(const std::string& name) { Write({{"event", name}}); }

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
    Write({{"event", name}, {"params", ParamsJson(params)}});
}

} // namespace platform
