#pragma once
// The analytics client. Events and user properties are appended as JSON lines to a file in the
// data folder, named by the setting "ANALYTICS_FILE" (a path relative to the data folder; default
// "analytics.jsonl"; an empty value turns writing off, the client still works). One line each:
//   {"t":"2024-05-01T12:00:00.123Z","event":"name","params":{"p":1}}
//   {"t":"...","property":"GUEST_USER","value":"true"}
// Each line is written with one append, so a crash leaves whole lines (a reader skips a torn last
// line).
//
// The dependency check runs on a worker thread and calls its completion there; the setting
// "ANALYTICS_FAIL_CHECK" (boolean, tests) makes it end unavailable. The logging calls are for the
// main thread.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class Analytics {
public:
    enum class DependencyStatus {
        Available = 0,
        UnavailableDisabled,
        UnavailableInvalid,
        UnavailableMissing,
        UnavailablePermission,
        UnavailableUpdating,
        UnavailableUpdateRequired,
        UnavailableOther,
    };
    static const char* StatusName(DependencyStatus s);

    // The client's standard event and parameter names.
    static constexpr const char* EventLevelStart = "level_start";
    static constexpr const char* EventLevelEnd = "level_end";
    static constexpr const char* EventLevelUp = "level_up";
    static constexpr const char* ParameterSuccess = "success";
    static constexpr const char* ParameterLevel = "level";
    static constexpr const char* ParameterScore = "score";

    // One event parameter: a name with a text, integer or double value.
    struct Parameter {
        std::string name;
        std::variant<std::string, int64_t, double> value;
        Parameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
        Parameter(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
        Parameter(std::string n, int64_t v) : name(std::move(n)), value(v) {}
        Parameter(std::string n, int v) : name(std::move(n)), value(static_cast<int64_t>(v)) {}
        Parameter(std::string n, double v) : name(std::move(n)), value(v) {}
    };

    // The application instance of the service.
    class App {
    public:
        const std::string& name() const noexcept { return m_name; }

    private:
        friend class Analytics;
        explicit App(std::string n) : m_name(std::move(n)) {}
        std::string m_name;
    };

    // Starts the check on a worker thread; `done` runs on that thread with the status.
    static void CheckDependenciesAsync(std::function<void(DependencyStatus)> done);
    // The default application instance (always there once the process runs).
    static App* DefaultInstance();
    // Waits until every running check has ended (tests, and the end of the run); releases a hold.
    static void WaitIdle();
    // Tests: while held, started checks wait before they complete; releasing lets them finish.
    static void HoldChecks(bool hold);
    // Checks started in the run.
    static int checksStarted();
    // A new start of the game in this process (Tamri::ResetAll): the events dropped before are
    // forgotten with the log that was told of them, so the next file that cannot be written is
    // told again.
    static void Reset();

    static void SetUserProperty(const std::string& name, const std::string& value);
    static void LogEvent(const std::string& name);
    static void LogEvent(const std::string& name, const std::string& paramName, const std::string& value);
    static void LogEvent(const std::string& name, const std::string& paramName, int64_t value);
    static void LogEvent(const std::string& name, const std::string& paramName, double value);
    static void LogEvent(const std::string& name, const std::vector<Parameter>& params);

    // The file written to; empty when writing is off or the setting names a path outside the
    // data folder.
    static std::string FilePath();
    // The file is rotated before it passes ANALYTICS_MAX_BYTES (this by default): the full one
    // becomes "<file>.1", replacing the one before.
    static constexpr int64_t DEFAULT_MAX_BYTES = 4 << 20;
};

} // namespace platform
