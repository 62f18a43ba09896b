/*
 * Puts a static front on the platform's remote configuration client. Initialize installs the
 * defaults and starts the first fetch; its completion, on a worker thread, activates the values
 * and posts the caller's callback to a queue that the component's OnUpdate drains on the main
 * thread. When that first callback arrives the getters open and the client version may be checked.
 * The getters, the version check and the notice board's reads depend on the same ready flag, so
 * Initialize has to come first, and callbacks arrive only while something drains the queue.
 */
#include "services/FirebaseConfig.h"

#include <memory>
#include <vector>

#include "engine/Time.h"
#include "framework/StaticReset.h"
#include "platform/Settings.h"
#include "services/FirebaseManager.h"
#include "services/ServiceUtil.h"

namespace Tamri {

namespace {
const StaticReset kResetFirebaseConfig("FirebaseConfig", &FirebaseConfig::ResetStatics, StaticReset::Stage::Services);
} // namespace

void FirebaseConfig::Initialize(const std::map<std::string, std::string>& defaultConfigs) {
    if (!FirebaseManager::baseInstance()) {
        Debug::LogError("FirebaseConfig.Initialize() is failed! - firebaseInstance == null");
        return;
    }
    // The defaults go in before the fetch starts, so the client has values to answer with even if
    // that fetch fails.
    platform::RemoteConfig::SetDefaults(defaultConfigs);
    // Zero is not ahead of the clock, so the throttle lets this first fetch through even if
    // another one started a moment ago.
    s_fNextFetchAvailableTime = 0.f;
    FetchAsync(EventEx::Bind<&FirebaseConfig::OnInitialized>());
}

bool FirebaseConfig::FetchAsync(EventEx::On<bool> onFinished) {
    const float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    // The slot is taken before the request starts, so a fetch that later fails uses it up too. A
    // fetch at 12.0 s sets the next time to 17.0: a call at 16.9 is refused, one at 17.0 goes
    // through.
    if (s_fNextFetchAvailableTime > now) return false;
    s_fNextFetchAvailableTime = now + MIN_FETCH_INTERVAL;
    // The completion runs on the fetch's worker thread: it only reads the client and queues.
    platform::RemoteConfig::FetchAsync([onFinished](bool) {
        const platform::RemoteConfig::FetchInfo info = platform::RemoteConfig::info();
        bool result = false;
        switch (info.lastFetchStatus) {
        case platform::RemoteConfig::FetchStatus::Pending: Debug::LogWarning("Latest Fetch call still pending."); break;
        case platform::RemoteConfig::FetchStatus::Failure:
            if (info.lastFetchFailureReason == platform::RemoteConfig::FailureReason::Throttled)
                Debug::LogErrorFormat("Fetch throttled until {0}", info.throttledEndTimeMs);
            else Debug::LogError("Fetch failed for unknown reason");
            break;
        // The fetch counts as successful whatever Activate returns; that result goes to the log
        // alone.
        case platform::RemoteConfig::FetchStatus::Success: {
            result = true;
            const bool activated = platform::RemoteConfig::Activate();
            Debug::LogFormat(
                "FirebaseConfig.Initialize() - ActivateFetched() = {1} : Remote data loaded and ready (last fetch time "
                "{0}).",
                info.fetchTimeMs, activated);
            break;
        }
        }
        // The result is copied into the closure, because this lambda's locals are gone by the time
        // the main thread runs it.
        if (onFinished) s_queueCallbacks.Post([onFinished, result] { onFinished.Invoke(result); });
    });
    return true;
}

void FirebaseConfig::OnInitialized(bool success) {
    Debug::LogFormat("FirebaseConfig.OnInitialized({0})", success);
    // Set before OnSuccess: CheckClientVersion reads through GetString, which gives its empty
    // default while the flag is false, and the check would then pass without comparing anything.
    isInitialized.value(true);
    if (success) OnSuccess();
}

void FirebaseConfig::OnSuccess() {
    if (s_bAutoClientVersionCheck) CheckClientVersion();
}

// Covers a component that starts after the first fetch has ended: OnInitialized then ran with the
// check still switched off, so it is made here. If the fetch ends later, OnInitialized finds the
// copied flag.
void FirebaseConfig::OnStart() {
    s_bAutoClientVersionCheck = m_bAutoClientVersionCheck;
    if (isInitialized.value()) OnSuccess();
}

void FirebaseConfig::OnUpdate() { DrainCallbacks(); }

void FirebaseConfig::DrainCallbacks() {
    // Completions queued while one runs wait for the next frame; each runs outside the lock.
    while (s_queueCallbacks.Drain() > 0) {}
}

std::string FirebaseConfig::GetString(const std::string& key, const std::string& defaultValue) {
    if (!isInitialized.value()) return defaultValue;
    try {
        auto text = platform::RemoteConfig::GetText(key);
        // A key without a text gives the default quietly; an exception from the client gives it
        // too, but leaves an error in the log.
        if (!text) return defaultValue;
        Debug::LogFormat("FirebaseConfig.GetString({0}) = {1}", key, *text);
        return *text;
    } catch (const std::exception& e) {
        Debug::LogErrorFormat("FirebaseConfig.GetString({0}) is failed!{1}{2}", key, "\n", e.what());
        return defaultValue;
    }
}

int64_t FirebaseConfig::GetLong(const std::string& key, int64_t defaultValue) {
    if (!isInitialized.value()) return defaultValue;
    // A key without a usable number is the common case (the built-in defaults name only the
    // speeds): it is answered without raising.
    const char* why = "";
    if (const auto v = platform::RemoteConfig::TryGetLong(key, &why)) {
        Debug::LogFormat("FirebaseConfig.GetLong({0}) = {1}", key, *v);
        return *v;
    }
    Debug::LogErrorFormat("FirebaseConfig.GetLong({0}) is failed!{1}{2}", key, "\n", why);
    return defaultValue;
}

int32_t FirebaseConfig::GetInt(const std::string& key, int32_t defaultValue) {
    // Keeps the low 32 bits instead of clamping: 4294967297 (2^32 + 1) comes back as 1. Values
    // within the int32_t range, the default among them, pass unchanged.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(GetLong(key, defaultValue))));
}

double FirebaseConfig::GetDouble(const std::string& key, double defaultValue) {
    if (!isInitialized.value()) return defaultValue;
    try {
        const double v = platform::RemoteConfig::GetDouble(key);
        Debug::LogFormat("FirebaseConfig.GetDouble({0}) = {1}", key, v);
        return v;
    } catch (const std::exception& e) {
        Debug::LogErrorFormat("FirebaseConfig.GetDouble({0}) is failed!{1}{2}", key, "\n", e.what());
        return defaultValue;
    }
}

float FirebaseConfig::GetFloat(const std::string& key, float defaultValue) {
    return static_cast<float>(GetDouble(key, defaultValue));
}

std::string FirebaseConfig::applicationVersion() { return platform::Settings::GetString("APP_VERSION", "1.0.0"); }

namespace {
// Reads one version part, with 0 for anything that is not a whole int32_t. "12" and "12 " give 12;
// "3beta" stops at the b and gives 0; an empty part makes stoll throw and gives 0 as well.
int32_t ParsePart(const std::string& s) {
    try {
        size_t used = 0;
        const long long v = std::stoll(s, &used);
        if (s.find_first_not_of(" \t", used) != std::string::npos) return 0;
        if (v > INT32_MAX || v < INT32_MIN) return 0;
        return static_cast<int32_t>(v);
    } catch (...) {
        return 0;
    }
}
} // namespace

bool FirebaseConfig::CheckClientVersion() {
    const std::string required = GetString(VALID_CLIENT_VERSION, "");
    // No requirement, or a configuration that is not ready yet, lets the client pass.
    if (required.empty()) return true;
    const auto need = ServiceUtil::SplitKeepEmpty(required, CLIENT_VERSION_DELIMETER);
    const auto have = ServiceUtil::SplitKeepEmpty(applicationVersion(), CLIENT_VERSION_DELIMETER);
    // Parts compare as numbers from the left until one version runs out. Required "1.9" against
    // "1.10.2": 1 meets 1, 10 meets 9, then the required parts end and the check passes.
    for (size_t i = 0;; ++i) {
        if (i >= need.size() || i >= have.size()) return true;
        if (ParsePart(have[i]) < ParsePart(need[i])) {
            onInvalidClientVersion.Call();
            return false;
        }
    }
}

void FirebaseConfig::ResetStatics() {
    // Comes before the queue is cleared: a fetch still running could otherwise post its completion
    // into the emptied queue.
    platform::RemoteConfig::Reset();
    s_queueCallbacks.Clear();
    isInitialized = EventEx::Value<bool>(false);
    onInvalidClientVersion.DeleteAll();
    s_fNextFetchAvailableTime = 0.f;
    s_bAutoClientVersionCheck = false;
}

void FirebaseConfig::RefreshNoticeBoard() {
    // When the throttle refuses, the board is served from what is at hand: notices already built
    // are announced again, otherwise they are built from the values the client holds now.
    if (FetchAsync(EventEx::Bind<&FirebaseConfig::OnNoticeConfigFetched>())) return;
    if (!isInitialized.value()) return;
    if (FirebaseNoticeBoard::isInitializedNotice())
        onFirebaseNoticeList.Call(std::make_shared<const NoticeList>(FirebaseNoticeBoard::notices()));
    else OnNoticeConfigFetched(true);
}

void FirebaseConfig::OnNoticeConfigFetched(bool success) {
    // After a failed fetch the id list is passed as empty text. The lambda lets the board read its
    // records through GetValue, where an unreadable record comes back as a null JSON value.
    FirebaseNoticeBoard::OnConfigFetched(
        success, success ? GetString(KEY_NOTICE_ID_LIST, "") : std::string(),
        [](const std::string& key) { return GetValue<nlohmann::json>(key, nlohmann::json()); });
}

} // namespace Tamri
