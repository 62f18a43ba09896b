/*
 * Keeps a server-corrected clock, the game speed and the time played today. A fetch routine asks
 * one web service, then a second if the first fails, and stores the gap between the answer and the
 * device clock; OnUpdate rebuilds the current time from that gap, counts focused time and decides
 * when to fetch again. Pauses are counted and a time stop is a separate flag; while either holds,
 * ApplyGameSpeed keeps the engine's time scale at 0. Statics outlive the component, so OnStart
 * takes over the gap of an earlier scene from them.
 */
#include "framework/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "data/DateTimeExtensions.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Time.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"
#include "platform/Settings.h"
#include "platform/WebRequest.h"

namespace Tamri {

namespace {
const StaticReset kResetTimeManager("TimeManager", &TimeManager::ResetStatics, StaticReset::Stage::Framework);
} // namespace

using engine::DateTime;
using engine::DateTimeKind;
using engine::TimeSpan;

namespace {

// The pause held while the application is in the background (one, however often it is reported).
TimeManager::PauseHandler s_backgroundPause;

float RealTime() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

// A date a time service may give: strictly inside the calendar's range.
bool IsValidServerDate(const DateTime& d) { return d > DateTime::MinValue() && d < DateTime::MaxValue(); }

// Empty text, a parse failure (nlohmann's discarded value) and a top level that is not an object
// give none, so the readers below can rely on having an object to search.
std::optional<nlohmann::json> ReadObject(const std::string& text) {
    if (text.empty()) return std::nullopt;
    nlohmann::json j = engine::json::Parse(text);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

// The member as a signed 64-bit integer; none when missing or not an integer that fits.
std::optional<int64_t> ReadInt64(const nlohmann::json& j, const char* name) {
    auto it = j.find(name);
    if (it == j.end()) return std::nullopt;
    // nlohmann's is_number_integer() is true for unsigned values too, so this test comes first.
    // 9223372036854775808, one past the signed maximum, is refused here rather than wrapping to a
    // negative number.
    if (it->is_number_unsigned()) {
        const uint64_t u = it->get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (it->is_number_integer()) return it->get<int64_t>();
    return std::nullopt;
}

std::optional<int32_t> ReadInt32(const nlohmann::json& j, const char* name) {
    auto v = ReadInt64(j, name);
    if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(*v);
}

} // namespace

// ---------------------------------------------------------------- replies

std::string TimeWorldClockApi::Uri() { return platform::Settings::GetString(URL_SETTING); }

std::shared_ptr<TimeWorldClockApi> TimeWorldClockApi::Parse(const std::string& text) {
    Debug::LogFormat("TimeWorldClockApi.Parse('{0}')", text);
    auto j = ReadObject(text);
    if (!j) return nullptr;
    auto fileTime = ReadInt64(*j, "currentFileTime");
    if (!fileTime) return nullptr;
    auto r = std::make_shared<TimeWorldClockApi>();
    r->currentFileTime = *fileTime;
    return r;
}

DateTime TimeWorldClockApi::UtcNow() const {
    if (currentFileTime < 0) return DateTime::MinValue();
    // The limit is tested by subtraction, as the sum itself could overflow. MinValue and MaxValue
    // both fail IsValidServerDate(), so an out-of-range file time counts as no answer.
    if (currentFileTime > DateTime::MaxTicks - DateTime::FileTimeEpochTicks) return DateTime::MaxValue();
    return DateTime(currentFileTime + DateTime::FileTimeEpochTicks, DateTimeKind::Utc);
}

std::string TimeGoogleUserContents::Uri() {
    std::string url = platform::Settings::GetString(URL_SETTING);
    const std::string token = platform::WebRequest::PercentEncode(platform::Settings::GetString(TOKEN_SETTING));
    const std::string placeholder = TOKEN_PLACEHOLDER;
    // The search resumes behind the inserted token, so a token that itself contained the
    // placeholder could not make the loop run for ever.
    for (size_t at = url.find(placeholder); at != std::string::npos; at = url.find(placeholder, at + token.size()))
        url.replace(at, placeholder.size(), token);
    return url;
}

std::shared_ptr<TimeGoogleUserContents> TimeGoogleUserContents::Parse(const std::string& text) {
    Debug::LogFormat("TimeGoogleUserContents.Parse('{0}')", text);
    auto j = ReadObject(text);
    if (!j) return nullptr;
    auto r = std::make_shared<TimeGoogleUserContents>();
    struct Member {
        const char* name;
        int32_t* field;
    };
    const Member members[] = {{"day", &r->day},      {"month", &r->month},     {"year", &r->year},
                              {"hours", &r->hours},  {"minutes", &r->minutes}, {"seconds", &r->seconds},
                              {"millis", &r->millis}};
    for (const Member& m : members) {
        auto v = ReadInt32(*j, m.name);
        if (!v) return nullptr;
        *m.field = *v;
    }
    return r;
}

// A field out of range gives MinValue, which the fetch routine treats as a failed answer; a leap
// second written as 60 is refused in this way too.
DateTime TimeGoogleUserContents::UtcNow() const {
    if (!DateTime::IsValidDate(year, month, day)) return DateTime::MinValue();
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 || millis < 0 ||
        millis > 999)
        return DateTime::MinValue();
    return DateTime(year, month, day, hours, minutes, seconds, millis, DateTimeKind::Utc);
}

// ---------------------------------------------------------------- pause and speed

void TimeManager::PauseHandler::Pause() {
    // One handler holds at most one share of the pause count, so repeated calls need only a single
    // Resume().
    if (m_bRequested) return;
    m_bRequested = true;
    TimeManager::PauseGame(false);
}

void TimeManager::PauseHandler::Resume() {
    if (!m_bRequested) return;
    m_bRequested = false;
    TimeManager::ResumeGame();
}

void TimeManager::PauseGame(bool bSilently) {
    // Only the step from 0 to 1 stops time and fires the event: two pauses give 1 and 2, and the
    // first release back to 1 changes nothing. A silent pause is counted like the others; only its
    // event is left out.
    const int before = s_iPauseCount++;
    if (before > 0) return;
    engine::Time::SetTimeScale(0.f);
    Debug::Log("TimeManager.PauseGame()");
    if (!bSilently) onPauseGame.Call();
}

void TimeManager::ResumeGame() {
    if (s_iPauseCount <= 0) return; // surplus releases are ignored
    if (--s_iPauseCount > 0) return;
    // A time stop still in force keeps the scale at 0; TimeStop(false) then restores the speed.
    if (!s_bTimeStoped) ApplyGameSpeed();
    Debug::LogFormat("TimeManager.ResumeGame() - restored timeScale to '{0}'", engine::Time::timeScale());
    onResumeGame.Call();
}

void TimeManager::TimeStop(bool bStop) {
    if (bStop == s_bTimeStoped) return;
    s_bTimeStoped = bStop;
    if (bStop) engine::Time::SetTimeScale(0.f);
    else if (!isGamePaused()) ApplyGameSpeed();
}

void TimeManager::SetTimeScale(float speed) {
    const float previous = playTimeScale.Value();
    // The value is stored even while time is held, and ResumeGame() or TimeStop(false) applies it
    // later.
    playTimeScale.Value(speed);
    ApplyGameSpeed();
    Debug::LogFormat("TimeManager.SetTimeScale('{0}') - previous playTimeScale = '{1}'", speed, previous);
    onGameSpeed.Call();
}

void TimeManager::SetTimeBaseScale(float speed) {
    const float previous = baseTimeScale.Value();
    baseTimeScale.Value(speed);
    ApplyGameSpeed();
    Debug::LogFormat("TimeManager.SetTimeBaseScale('{0}') - previous baseTimeScale = '{1}'", speed, previous);
}

void TimeManager::ApplyGameSpeed() {
    // A pause or a time stop keeps game time still; the speed is applied when both are over.
    if (isGamePaused() || s_bTimeStoped) {
        engine::Time::SetTimeScale(0.f);
        return;
    }
    // The two factors multiply: base 1.5 with play 2 runs at 3.
    engine::Time::SetTimeScale(baseTimeScale.Value() * playTimeScale.Value());
}

// Reads the engine's scale, so it is also true during a time stop or at a speed of 0, when the
// pause count may be 0.
bool TimeManager::IsPaused() { return engine::Time::timeScale() == 0.f; }

// ---------------------------------------------------------------- clock

DateTime TimeManager::Now() { return s_bFetchedFinished ? s_dateServerTime : DateTime::UtcNow(); }

// After the first fetch cycle this is the value of the last UpdateTime(), so it stands still
// between updates; before that it is the device's local time.
DateTime TimeManager::LocalNow() { return s_bFetchedFinished ? s_dateLocalTime : DateTime::Now(); }

float TimeManager::focusedTimeToday() {
    // Stored seconds plus those counted since s_fFocusedTimeTodayStarted: 100 stored, 50 in this
    // run, start mark 20 gives 130.
    return s_fFocusedTimeToday.Value() + s_fFocusedTime - s_fFocusedTimeTodayStarted;
}

TimeManager::TimeManager() = default;

bool TimeManager::isFetching() const { return MonoCoroutineExtension::IsRunning(m_coFetchServerTime); }

void TimeManager::FetchServerTime() {
    Debug::Log("TimeManager.FetchServerTime() - Started");
    if (isFetching()) {
        Debug::LogWarning("TimeManager.FetchServerTime() - isRunning");
        return;
    }
    MonoCoroutineExtension::SafeStartCo(this, m_coFetchServerTime, CoFetchServerTime());
    Debug::Log("TimeManager.FetchServerTime() - Ended");
}

void TimeManager::SetServerTime(const DateTime& utc) {
    Debug::LogFormat("TimeManager.SetServerTime('{0}')", utc.ToIsoString());
    const DateTime deviceUtc = DateTime::UtcNow();
    // If the service says 12:00:10 when the device says 12:00:00, the gap is +10 seconds, and
    // UpdateTime() adds it to later device readings. Using one deviceUtc for both gaps ties them
    // to the same instant.
    m_timeClientGap = utc - deviceUtc;
    m_timeLocalGap = DateTime::LocalOffset(deviceUtc);
    UpdateTime();
}

void TimeManager::UpdateTime() {
    s_dateServerTime = DateTime::UtcNow().Add(m_timeClientGap).SpecifyKind(DateTimeKind::Utc);
    s_dateLocalTime = s_dateServerTime.Add(m_timeLocalGap).SpecifyKind(DateTimeKind::Local);
}

engine::Routine TimeManager::CoFetchServerTime() {
    Debug::Log("TimeManager.CoFetchServerTime() - Started");
    {
        // The attempt is stepped by hand inside this routine, so isFetching() covers both services
        // through one handle.
        auto attempt = CoFetchServerTime(TimeWorldClockApi::Uri(),
                                         TimeParser([](const std::string& text) -> std::shared_ptr<ITime> {
                                             return TimeWorldClockApi::Parse(text);
                                         }),
                                         TimeWorldClockApi::Uri());
        while (attempt.MoveNext()) co_yield nullptr;
    }
    if (!s_bSyncedServerTime) {
        // The diagnostics show the address as set, without its token.
        auto attempt = CoFetchServerTime(TimeGoogleUserContents::Uri(),
                                         TimeParser([](const std::string& text) -> std::shared_ptr<ITime> {
                                             return TimeGoogleUserContents::Parse(text);
                                         }),
                                         platform::Settings::GetString(TimeGoogleUserContents::URL_SETTING));
        while (attempt.MoveNext()) co_yield nullptr;
    }
    if (!s_bSyncedServerTime) {
        if (s_bHasServerGap) {
            // A service answered earlier in this run: its correction stays.
            m_timeClientGap = s_timeServerGap;
            UpdateTime();
        } else {
            // The gap becomes about zero: the device clock serves until a service answers.
            SetServerTime(DateTime::UtcNow());
        }
    }
    // Set after a failed cycle too: it means that a cycle has ended, not that a service answered.
    // OnUpdate() counts focused time only from here on.
    s_bFetchedFinished = true;
    Debug::Log("TimeManager.CoFetchServerTime() - s_bFetchedFinished = true");
    OnFetchCycleEnded();
}

// The parameters are values because the routine goes on after its caller's temporaries are gone.
engine::Routine TimeManager::CoFetchServerTime(std::string address, TimeParser parser, std::string logAddress) {
    Debug::LogFormat("TimeManager.CoFetchServerTime({0})", logAddress);
    std::shared_ptr<ITime> time;
    // Without a parser or an address no request is made, time stays null and the attempt counts as
    // failed.
    if (parser && !address.empty()) {
        platform::WebOptions options;
        options.timeoutMs = static_cast<long>(platform::Settings::GetInt("TIME_SERVICE_TIMEOUT_MS", FETCH_TIMEOUT_MS));
        std::shared_ptr<platform::WebRequest> request = platform::WebRequest::SendGet(address, options);
        co_yield nullptr;
        while (request && !request->isDone()) co_yield nullptr;
        std::string text;
        if (!request) {
            Debug::LogErrorFormat("TimeManager.OnGetRequest('{0}') - isNetworkError!\nError: {1}", logAddress,
                                  "no request");
        } else if (request->result().isNetworkError()) {
            Debug::LogErrorFormat("TimeManager.OnGetRequest('{0}') - isNetworkError!\nError: {1}", logAddress,
                                  request->result().error);
        } else if (!request->result().succeeded()) {
            Debug::LogErrorFormat("TimeManager.OnGetRequest('{0}') - HTTP status {1}", logAddress,
                                  request->result().status);
        } else {
            text = request->result().text;
            Debug::LogFormat("TimeManager.OnGetRequest('{0}') - Success\nReceived: {1}", logAddress, text);
        }
        request.reset();
        // After a failed request text is empty, and both parsers passed in above answer null to
        // that, so the failure needs no branch of its own.
        time = parser.Invoke(text);
    }
    if (time && IsValidServerDate(time->UtcNow())) {
        s_bSyncedServerTime = true;
        const DateTime utc = time->UtcNow();
        s_dateLastFetched.Value(utc);
        s_dateLastFetchedCached = utc;
        s_bLastFetchedRead = true;
        s_fFetchedRealTime = RealTime();
        SetServerTime(utc);
        // Copied only after SetServerTime(), which computes m_timeClientGap.
        s_timeServerGap = m_timeClientGap;
        s_bHasServerGap = true;
    } else {
        s_bSyncedServerTime = false;
    }
}

void TimeManager::OnFetchCycleEnded() {
    if (s_bSyncedServerTime) {
        s_fRetryDelay = RETRY_DELAY_MIN;
        s_fNextRetryRealTime = 0.f;
        return;
    }
    // With a minimum of 10 and a fetchInterval of 60, failures in a row would wait 10, 20, 40, 60
    // and then 60 seconds: the current delay is used first and doubled afterwards. The inner max()
    // keeps the limit from falling below the minimum delay.
    s_fNextRetryRealTime = RealTime() + s_fRetryDelay;
    s_fRetryDelay = std::min(s_fRetryDelay * 2.f, std::max(fetchInterval, RETRY_DELAY_MIN));
}

// ---------------------------------------------------------------- lifecycle

void TimeManager::OnStart() {
    // The last update of the previous run is the starting point, so a change of day while the game
    // was closed can be noticed in the first counted update.
    m_dateTimeLastUpdate = DateTime(s_lFocusedTimeSavedTime.Value());
    if (!s_bLastFetchedRead) {
        s_dateLastFetchedCached = s_dateLastFetched.Value();
        s_bLastFetchedRead = true;
    }
    if (s_bHasServerGap) {
        // After a scene reload: the correction of this run stays until the next answer.
        m_timeClientGap = s_timeServerGap;
        m_timeLocalGap = DateTime::LocalOffset(DateTime::UtcNow());
        UpdateTime();
    } else {
        SetServerTime(DateTime::UtcNow());
    }
    FetchServerTime();
}

void TimeManager::OnUpdate() {
    const float real = RealTime();
    if (s_bFetchedFinished) {
        UpdateTime();
        if (engine::Engine::isFocused()) {
            if (m_bFocusedNow) m_bFocusedNow = false; // the time away does not count
            else s_fFocusedTime += static_cast<float>(engine::Time::unscaledDeltaTime());
            const DateTime localNow = LocalNow();
            // Compared before m_dateTimeLastUpdate moves on. Zeroing the stored value and moving
            // the start mark together makes focusedTimeToday() 0, while s_fFocusedTime keeps the
            // total of the run.
            if (DateTimeExtensions::HasDayPassed(m_dateTimeLastUpdate, localNow)) {
                s_fFocusedTimeToday.Value(0.f);
                s_fFocusedTimeTodayStarted = s_fFocusedTime;
                onLocalDayPassed.Call();
            }
            focusedSeconds.Value(static_cast<int32_t>(s_fFocusedTime));
            m_dateTimeLastUpdate = localNow;
        }
        if (!s_bSyncedServerTime && !isFetching() && real >= s_fNextRetryRealTime) FetchServerTime();
    }
    // Regular refresh. s_fFetchedRealTime moves only on success, so once the interval is over it
    // stays exceeded during an outage; the retry time then keeps this from fetching on every
    // frame.
    if (real > s_fFetchedRealTime + fetchInterval && real >= s_fNextRetryRealTime && !isFetching()) FetchServerTime();
    const double apart = std::fabs((Now() - s_dateLastFetchedCached).TotalSeconds());
    s_bExpiredServerTime = apart > static_cast<double>(fetchInterval) * EXPIRE_LIMIT;
}

void TimeManager::OnDestroyed() { StoreFocusedTime(); }

void TimeManager::OnAppQuit() { StoreFocusedTime(); }

void TimeManager::StoreFocusedTime() {
    // focusedTimeToday() must be read before the mark moves: 100 stored, total 50, mark 20 stores
    // 130, and with the mark at 50 a second call on quit or destruction stores 130 again.
    s_fFocusedTimeToday.Value(focusedTimeToday());
    // What was counted so far is in the stored value now; a later component counts from here.
    s_fFocusedTimeTodayStarted = s_fFocusedTime;
    s_lFocusedTimeSavedTime.Value(m_dateTimeLastUpdate.Ticks());
}

void TimeManager::OnAppPause(bool paused) {
    Debug::LogFormat("TimeManager.OnApplicationPause({0})", paused);
    // onCheckResume can refuse the release; the handler then keeps its pause until a later return
    // is accepted.
    if (paused) {
        s_backgroundPause.Pause();
    } else if (onCheckResume.isNone() || onCheckResume.Invoke()) {
        s_backgroundPause.Resume();
    }
    OnAppPaused(paused);
}

void TimeManager::OnAppFocus(bool focused) {
    Debug::LogFormat("TimeManager.OnApplicationFocus({0})", focused);
    OnAppPaused(!focused);
}

void TimeManager::OnAppPaused(bool paused) {
    const float real = RealTime();
    if (paused) {
        // The first report of an absence marks when it began.
        if (!m_bAway) {
            m_bAway = true;
            m_fApplicationPausedRealTime = real;
        }
        return;
    }
    // Set on every return report, before the early exit, so that OnUpdate() leaves out the first
    // focused frame's delta.
    m_bFocusedNow = true;
    if (!m_bAway) return; // this return was handled by an earlier report
    m_bAway = false;
    if (real - m_fApplicationPausedRealTime > resumeTimeOut) {
        FetchServerTime();
        onTimeOut.Call();
    }
}

void TimeManager::ResetStatics() {
    s_iPauseCount = 0;
    s_bTimeStoped = false;
    // A fresh handler forgets its request, to match the count just set to 0; otherwise the next
    // background pause would be ignored as already requested.
    s_backgroundPause = PauseHandler{};
    baseTimeScale.Value(1.f);
    baseTimeScale.ResetPrevalue();
    playTimeScale.Value(1.f);
    playTimeScale.ResetPrevalue();
    onPauseGame.DeleteAll();
    onResumeGame.DeleteAll();
    onGameSpeed.DeleteAll();
    onTimeOut.DeleteAll();
    onCheckResume = EventEx::Check<>();

    s_dateServerTime = DateTime();
    s_dateLocalTime = DateTime();
    s_bSyncedServerTime = false;
    s_bFetchedFinished = false;
    s_dateLastFetched = PrefsDateTime("PREFS_LAST_FETCHED_SERVER_TIME", DateTime::MinValue());
    s_dateLastFetchedCached = DateTime();
    s_bLastFetchedRead = false;
    s_bExpiredServerTime = false;
    s_fFetchedRealTime = 0.f;
    s_bHasServerGap = false;
    s_timeServerGap = TimeSpan();
    s_fRetryDelay = RETRY_DELAY_MIN;
    s_fNextRetryRealTime = 0.f;

    s_fFocusedTime = 0.f;
    s_fFocusedTimeToday = PrefsFloat("PREFS_FOCUSED_TIME_TODAY", 0.f);
    s_lFocusedTimeSavedTime = PrefsLong("PREFS_FOCUSED_TIME_SAVED_TIME", 0);
    s_fFocusedTimeTodayStarted = 0.f;
    focusedSeconds.Value(0);
    focusedSeconds.ResetPrevalue();
    onLocalDayPassed.DeleteAll();
}

} // namespace Tamri
