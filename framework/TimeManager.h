#pragma once
// Game time, the counted pause and the server-corrected clock.
//
// Pause. Every holder that needs the game to stand still takes one pause and gives it back later;
// game time runs again only when the last pause is back. A holder keeps a PauseHandler in its own
// state so that it never holds more than one:
//
//     Tamri::TimeManager::PauseHandler m_pauseHandler;   // a field of the popup
//     m_pauseHandler.Pause();    // shown (a second Pause does nothing)
//     m_pauseHandler.Resume();   // hidden, and again when destroyed (an idle token does nothing)
//
// While paused (or while time is stopped) the engine time scale is 0; otherwise it is
// baseTimeScale x playTimeScale. A speed set while paused is kept and applied at the resume.
// Going to the background holds a pause of its own (repeated reports hold it once); one return
// from the background is handled once: after more than `resumeTimeOut` seconds away the server
// time is fetched again and onTimeOut is raised once.
//
// Clock. Now() is the UTC time corrected by a time service on the web, LocalNow() the same in
// local time; both are the device clock until the first fetch cycle has finished. Two services
// are tried in order (settings "TIME_SERVICE_URL_1", "TIME_SERVICE_URL_2"; an empty address means
// that service is absent); when neither answers the device's UTC clock is taken, or, when a
// service answered earlier in the run, the last good correction is kept. An answer counts only
// with a 2xx status, every member present and a valid date. While no service answers, retries
// back off from RETRY_DELAY_MIN seconds up to fetchInterval.
//
// The pause, speed and clock state is static and lives across scene reloads; the component in the
// scene runs the per-frame step, the fetches and the background handling. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "data/Prefs.h"
#include "engine/Component.h"
#include "engine/DateTime.h"
#include "framework/EventEx.h"
#include "framework/MonoCoroutine.h"
#include "framework/ObservableTypes.h"

namespace Tamri {

// A time-service reply.
class ITime {
public:
    virtual ~ITime() = default;
    virtual engine::DateTime UtcNow() const = 0;
};

// Reply of the first service: {"currentFileTime": <100 ns since 1601-01-01 UTC>}.
class TimeWorldClockApi : public ITime {
public:
    // The setting that holds the service's address.
    static constexpr const char* URL_SETTING = "TIME_SERVICE_URL_1";
    static std::string Uri();

    int64_t currentFileTime = 0;

    // None for an empty text, text that is not a JSON object, or a missing or non-integer member.
    static std::shared_ptr<TimeWorldClockApi> Parse(const std::string& text);
    // A negative file time gives the smallest date, one beyond the largest date the largest.
    engine::DateTime UtcNow() const override;
};

// Reply of the second service: {"year", "month", "day", "hours", "minutes", "seconds", "millis"},
// all UTC. Its address carries an access token: the setting "TIME_SERVICE_URL_2" may contain the
// placeholder "{TOKEN}", replaced by the (percent-encoded) setting "TIME_SERVICE_TOKEN".
class TimeGoogleUserContents : public ITime {
public:
    static constexpr const char* URL_SETTING = "TIME_SERVICE_URL_2";
    static constexpr const char* TOKEN_SETTING = "TIME_SERVICE_TOKEN";
    static constexpr const char* TOKEN_PLACEHOLDER = "{TOKEN}";
    // The address with the token filled in. Never log it: log the setting's text instead.
    static std::string Uri();

    int32_t day = 0, month = 0, year = 0, hours = 0, minutes = 0, seconds = 0, millis = 0;

    // None for an empty text, text that is not a JSON object, or any member missing or not an
    // integer.
    static std::shared_ptr<TimeGoogleUserContents> Parse(const std::string& text);
    // The smallest date when the members do not form a valid date and time.
    engine::DateTime UtcNow() const override;
};

class TimeManager : public engine::Component {
public:
    static constexpr int SECONDS_PER_MINUTE = 60;
    static constexpr int MINUTES_PER_HOUR = 60;
    static constexpr int HOURS_PER_DAY = 24;
    static constexpr int SECONDS_PER_HOUR = 3600;
    static constexpr int SECONDS_PER_DAY = 86400;
    static constexpr int MINUTES_PER_DAY = 1440;
    static constexpr int EXPIRE_LIMIT = 5;
    // First retry delay after a fetch cycle without an answer; it doubles up to fetchInterval.
    static constexpr float RETRY_DELAY_MIN = 2.f;
    // Time-out of one time-service request (setting "TIME_SERVICE_TIMEOUT_MS" overrides it).
    static constexpr int64_t FETCH_TIMEOUT_MS = 10000;

    // One holder's pause token.
    struct PauseHandler {
        bool m_bRequested = false;
        void Pause();
        void Resume();
    };

    // ---------- pause and speed ----------
    static inline ObEncFloat baseTimeScale{1.f};
    static inline ObEncFloat playTimeScale{1.f};
    static inline EventEx::Type<> onPauseGame;
    static inline EventEx::Type<> onResumeGame;
    static inline EventEx::Type<> onGameSpeed;
    static inline EventEx::Type<> onTimeOut;
    // Asked at a return from the background: the last listener's answer false keeps the
    // background pause held. None: the game resumes.
    static inline EventEx::Check<> onCheckResume;

    static void PauseGame(bool bSilently);
    static void ResumeGame();
    static bool isGamePaused() { return s_iPauseCount > 0; }
    static int pauseCount() { return s_iPauseCount; }
    static void TimeStop(bool bStop);
    static bool isTimeStoped() { return s_bTimeStoped; }
    // Only stores the flag (TimeStop also sets the time scale).
    static void isTimeStoped(bool bStop) { s_bTimeStoped = bStop; }
    // The play speed factor; it takes effect at once unless the game is paused or stopped.
    static void SetTimeScale(float speed);
    // The base speed factor, the same way, without an event.
    static void SetTimeBaseScale(float speed);
    // Engine time scale = base x play, or 0 while paused or stopped.
    static void ApplyGameSpeed();
    // The engine time scale is exactly 0, for whatever reason.
    static bool IsPaused();

    // ---------- clock ----------
    static engine::DateTime Now();
    static engine::DateTime GetTime() { return Now(); }
    static engine::DateTime LocalNow();
    static engine::DateTime GetLocalTime() { return LocalNow(); }
    static bool isSyncedServerTime() { return s_bSyncedServerTime; }
    static bool isFetchedFinished() { return s_bFetchedFinished; }
    static bool isExpiredServerTime() { return s_bExpiredServerTime; }

    // ---------- focused time ----------
    static float focusedTime() { return s_fFocusedTime; }
    static float focusedTimeToday();
    static inline ObEncInt focusedSeconds{0};
    static inline EventEx::Type<> onLocalDayPassed;

    // ---------- per component ----------
    TimeManager();

    float resumeTimeOut = 600.f;
    float fetchInterval = 600.f;

    bool isFetching() const;
    void FetchServerTime();
    void SetServerTime(const engine::DateTime& utc);
    void UpdateTime();

    // One fetch cycle: the first service, then the second, then the fallback.
    engine::Routine CoFetchServerTime();
    using TimeParser = EventEx::Check<std::shared_ptr<ITime>, std::string>;
    // One attempt on `address` (`logAddress` is what the diagnostics show of it).
    engine::Routine CoFetchServerTime(std::string address, TimeParser parser, std::string logAddress);

    // Every static of the pause, the speed and the clock back to its start state (Tamri::ResetAll).
    static void ResetStatics();

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;
    // The day's focused time is stored here as well: the store is flushed at quit before the
    // objects are destroyed, so what the destroy step writes then would never reach the disk.
    void OnAppQuit() override;
    void OnAppPause(bool paused) override;
    void OnAppFocus(bool focused) override;

private:
    // Writes the day's focused time and the time it was counted up to into the store.
    void StoreFocusedTime();
    void OnAppPaused(bool paused);
    void OnFetchCycleEnded();

    // pause and speed
    static inline int s_iPauseCount = 0;
    static inline bool s_bTimeStoped = false;

    // clock
    static inline engine::DateTime s_dateServerTime;
    static inline engine::DateTime s_dateLocalTime;
    static inline bool s_bSyncedServerTime = false;
    static inline bool s_bFetchedFinished = false;
    static inline PrefsDateTime s_dateLastFetched{"PREFS_LAST_FETCHED_SERVER_TIME", engine::DateTime::MinValue()};
    static inline engine::DateTime s_dateLastFetchedCached; // the stored value, read once
    static inline bool s_bLastFetchedRead = false;
    static inline bool s_bExpiredServerTime = false;
    static inline float s_fFetchedRealTime = 0.f;
    // The last correction a service gave in this run (kept across scene reloads and failures).
    static inline bool s_bHasServerGap = false;
    static inline engine::TimeSpan s_timeServerGap;
    // Back-off of the retries while no service answers.
    static inline float s_fRetryDelay = RETRY_DELAY_MIN;
    static inline float s_fNextRetryRealTime = 0.f;

    // focused time
    static inline float s_fFocusedTime = 0.f;
    static inline PrefsFloat s_fFocusedTimeToday{"PREFS_FOCUSED_TIME_TODAY", 0.f};
    static inline PrefsLong s_lFocusedTimeSavedTime{"PREFS_FOCUSED_TIME_SAVED_TIME", 0};
    static inline float s_fFocusedTimeTodayStarted = 0.f;

    // per component
    float m_fApplicationPausedRealTime = 0.f;
    bool m_bAway = false; // left the foreground and not yet handled the return
    bool m_bFocusedNow = false;
    engine::TimeSpan m_timeClientGap = engine::TimeSpan::MinValue();
    engine::TimeSpan m_timeLocalGap = engine::TimeSpan::MinValue();
    engine::Ref<MonoCoroutine> m_coFetchServerTime;
    engine::DateTime m_dateTimeLastUpdate;
};

} // namespace Tamri
