/*
 * Drives the engine's time scale, scene loads, log-out and display levels from mostly static
 * state. Pause and time stop are separate flags: ending one brings back the base x play speed only
 * when the other is off. A scene request passes its checks, gathers handlers into chains and
 * starts a routine that reports progress and ends in the completion or the failure chain; a
 * single-mode load holds a busy flag until then. Display levels come from the settings store or,
 * when none is stored, from the processor figures, and their setters apply, save and then announce
 * them.
 */
#include "framework/EngineManager.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "data/BundleManager.h"
#include "data/EncryptPrefs.h"
#include "data/Prefs.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Time.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"
#include "platform/NumberFormat.h"
#include "platform/Settings.h"
#include "platform/WebRequest.h"

namespace Tamri {

namespace {
const StaticReset kResetEngineManager("EngineManager", &EngineManager::ResetStatics, StaticReset::Stage::Framework);
} // namespace

namespace {

// Formats with the invariant culture, so log and failure texts do not vary with the user's locale.
std::string Fmt(std::string_view format, std::initializer_list<platform::NumberFormat::Arg> args) {
    return platform::NumberFormat::Composite(format, args, platform::Culture::Invariant());
}

platform::NumberFormat::Arg Text(const std::string& s) { return platform::NumberFormat::Arg(s); }

// The processor frequency in MHz as the system reports it; 0 when it does not.
int ReadProcessorFrequency() {
    {
        // This entry is in kHz, hence the division: 2400000 gives 2400. A missing file or a zero
        // falls through to /proc/cpuinfo.
        std::ifstream f("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
        long khz = 0;
        if (f >> khz && khz > 0) return static_cast<int>(khz / 1000);
    }
    std::ifstream f("/proc/cpuinfo");
    std::string line;
    while (std::getline(f, line)) {
        // A prefix test: rfind from position 0 can only match at the start of the line. The first
        // such line with a colon decides.
        if (line.rfind("cpu MHz", 0) != 0) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        try {
            // stod skips the blanks after the colon and the cast drops the fraction, so 2399.998
            // becomes 2399 and counts as below a 2400 limit.
            return static_cast<int>(std::stod(line.substr(colon + 1)));
        } catch (...) {
            // stod throws on text that is no number; 0 then stands for an unknown frequency, which
            // lands in the lowest band of RecommendQualityFor.
            return 0;
        }
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// EngineDevice

void EngineDevice::SetQualityLevel(int level, bool /*applyExpensiveChanges*/) { s_qualityLevel = level; }

// The full-screen flag is only recorded, not passed to SDL. The engine's screen size is set even
// without a window, so later reads of it see the new size.
void EngineDevice::SetResolution(int width, int height, bool fullScreen) {
    s_fullScreen = fullScreen;
    engine::Engine::SetScreenSize(width, height);
    if (SDL_Window* w = engine::Engine::window()) SDL_SetWindowSize(w, width, height);
}

// The value is kept before the video check, so sleepTimeout() reports it even when SDL video is
// not running and the screen saver is left alone. Any value other than SLEEP_NEVER lets the screen
// saver run.
void EngineDevice::SetSleepTimeout(int value) {
    s_sleepTimeout = value;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    if (value == SLEEP_NEVER) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

// An override of 0 counts as set; only a negative one means none. hardware_concurrency may itself
// return 0 when the count is unknown, which leads to quality level 1.
int EngineDevice::processorCount() {
    if (s_overrideCount >= 0) return s_overrideCount;
    return static_cast<int>(std::thread::hardware_concurrency());
}

int EngineDevice::processorFrequency() {
    if (s_overrideFrequency >= 0) return s_overrideFrequency;
    // Read from the system once and kept for the rest of the run. The override is tested before
    // it, so setting and clearing one never needs a new read.
    static const int frequency = ReadProcessorFrequency();
    return frequency;
}

void EngineDevice::SetProcessorOverride(int count, int frequencyMHz) {
    s_overrideCount = count;
    s_overrideFrequency = frequencyMHz;
}

void EngineDevice::ClearProcessorOverride() { SetProcessorOverride(-1, -1); }

void EngineDevice::ResetStatics() {
    s_qualityLevel = 0;
    s_fullScreen = false;
    s_sleepTimeout = SLEEP_SYSTEM;
    ClearProcessorOverride();
}

// ---------------------------------------------------------------------------------------------
// Pause, stop and speed

void EngineManager::PauseGame(bool bSilently) {
    // Pauses are not counted: a second call does nothing, and one ResumeGame ends them all. The
    // time scale is set to 0 before the event, so handlers already run in stopped time.
    if (isGamePaused) return;
    isGamePaused = true;
    engine::Time::SetTimeScale(0.f);
    if (!bSilently && onPauseGame) onPauseGame.Invoke();
}

void EngineManager::ResumeGame() {
    if (!isGamePaused) return;
    isGamePaused = false;
    // A time stop outlasts the pause: the flag is cleared and the event sent, but the speed comes
    // back only with TimeStop(false).
    if (!isTimeStoped) ApplyGameSpeed();
    if (onResumeGame) onResumeGame.Invoke();
}

void EngineManager::TimeStop(bool bStop) {
    if (isTimeStoped == bStop) return;
    isTimeStoped = bStop;
    if (bStop) engine::Time::SetTimeScale(0.f);
    else if (!isGamePaused) ApplyGameSpeed();
}

void EngineManager::SetGameBaseSpeed(float fSpeed) {
    baseTimeScale.Value(fSpeed);
    ApplyGameSpeed();
}

void EngineManager::SetGameSpeed(float timeScale) {
    playTimeScale.Value(timeScale);
    ApplyGameSpeed();
    if (onGameSpeed) onGameSpeed.Invoke();
}

// The two factors multiply: base 1.5 with play 2 runs the engine at 3.
void EngineManager::ApplyGameSpeed() { engine::Time::SetTimeScale(baseTimeScale.Value() * playTimeScale.Value()); }

bool EngineManager::IsPaused() { return engine::Time::timeScale() == 0.f; }

// ---------------------------------------------------------------------------------------------
// Background and log-out

void EngineManager::OnAppPause(bool paused) {
    // With no onCheckResume handler the game resumes on return; a handler that answers false keeps
    // it paused. The background time is checked last, so a log-out comes after any resume event.
    if (paused) {
        PauseGame(false);
    } else if (!onCheckResume || onCheckResume.Invoke()) {
        ResumeGame();
    }
    OnAppPaused(paused);
}

// Losing focus starts the background timer but, unlike OnAppPause, does not pause the game.
void EngineManager::OnAppFocus(bool focused) { OnAppPaused(!focused); }

void EngineManager::OnAppPaused(bool bPaused) {
    const float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    if (bPaused) {
        m_fApplicationPausedRealTime = now;
        return;
    }
    // The limit itself is still allowed: leaving at 100 s and returning at 700 s stays logged in,
    // returning at 701 s logs out. Real time is used because game time stands still during a
    // pause.
    if (now - m_fApplicationPausedRealTime > RESUME_TIME_OUT) LogOut();
}

void EngineManager::LogOut() {
    // Managers go first, so onLogOut handlers run after every registered manager has had its
    // OnLogOut.
    ManagersLogOut();
    if (onLogOut) onLogOut.Invoke();
}

void EngineManager::AddManager(ISingletonManager* manager) {
    if (!manager) return;
    // A manager is listed once, so a repeated registration does not bring a second OnLogOut. The
    // list holds plain pointers and owns nothing: a manager must be taken out with DelManager
    // before it is destroyed.
    if (std::find(s_listManagers.begin(), s_listManagers.end(), manager) != s_listManagers.end()) return;
    s_listManagers.push_back(manager);
}

void EngineManager::DelManager(ISingletonManager* manager) { std::erase(s_listManagers, manager); }

void EngineManager::ManagersLogOut() {
    // Works on a copy so that OnLogOut may add or remove managers without upsetting the loop. One
    // added meanwhile is not called in this pass; one removed meanwhile still is, and so must stay
    // alive until the pass ends.
    const auto managers = s_listManagers;
    for (ISingletonManager* m : managers) m->OnLogOut();
}

void EngineManager::OnLogOutError(int /*iErrorCode*/) {}

// ---------------------------------------------------------------------------------------------
// Waiting indicator

void EngineManager::SetWaitingUI(EventEx::On<> onIncWaiting, EventEx::On<> onDecWaiting) {
    // The hooks are taken as a pair: if either is none, the earlier pair stays, so an increase
    // cannot lose its matching decrease.
    if (!onIncWaiting || !onDecWaiting) return;
    m_onIncWaiting = std::move(onIncWaiting);
    m_onDecWaiting = std::move(onDecWaiting);
}

// Nothing is counted here; the hook must count if loads can overlap. CoLoadSceneAsync pairs one
// call with one DecWaiting on each of its ways out.
void EngineManager::IncWaiting() {
    if (m_onIncWaiting) m_onIncWaiting.Invoke();
}

void EngineManager::DecWaiting() {
    if (m_onDecWaiting) m_onDecWaiting.Invoke();
}

// ---------------------------------------------------------------------------------------------
// Scene loading

void EngineManager::FailRequest(const std::string& text) {
    Debug::LogError(text);
    if (onSceneFailed) onSceneFailed.Invoke(text);
}

engine::RoutineHandle EngineManager::RequestSceneAsync(const std::string& sceneName, engine::LoadMode mode,
                                                       const std::string& bundleName, EventEx::On<> onLoaded,
                                                       EventEx::On<> onFailed) {
    EngineManager* manager = Instance();
    if (!manager) {
        FailRequest(Fmt("EngineManager.LoadSceneAsync('{0}', '{1}') is failed.", {Text(sceneName), Text(bundleName)}));
        return {};
    }
    return manager->LoadSceneAsync(sceneName, mode, bundleName, std::move(onLoaded), std::move(onFailed));
}

engine::RoutineHandle EngineManager::LoadSceneAsync(const std::string& sceneName, engine::LoadMode mode,
                                                    const std::string& bundleName, EventEx::On<> onLoaded,
                                                    EventEx::On<> onFailed) {
    // Requests refused before the routine starts return an empty handle and are told through
    // onSceneFailed; onFailed belongs to the failure chain built further down.
    if (sceneName.empty()) {
        FailRequest(Fmt("EngineManager.LoadSceneAsync('{0}', '{1}') is failed.", {Text(sceneName), Text(bundleName)}));
        return {};
    }
    // Sent before the busy check, so a single-mode request that is then refused has already been
    // announced.
    if (onSceneRequest) onSceneRequest.Invoke(engine::SceneManager::activeScene().name(), sceneName);

    LoadChains chains;
    if (mode == engine::LoadMode::Single) {
        if (s_isSceneLoading) {
            FailRequest(Fmt("EngineManager.LoadSceneAsync('{0}', '{1}') is failed. loading is in progress now.",
                            {Text(sceneName), Text(bundleName)}));
            return {};
        }
        // Set before the routine starts, so that a further single-mode request is refused from
        // this moment. Additive loads neither test nor change the flag and the progress.
        s_isSceneLoading = true;
        s_sceneLoadingProgress = 0.f;
        // The flag is cleared before onSceneLoaded, so a handler may request the next single-mode
        // scene at once. The failure chain keeps the same order. Both touch statics only and do
        // not need the manager.
        chains.completion = EventEx::On<std::string>([](const std::string& name) {
            s_isSceneLoading = false;
            s_sceneLoadingProgress = 1.f;
            if (onSceneLoaded) onSceneLoaded.Invoke(name);
        });
        chains.failure = EventEx::On<std::string>([](const std::string& text) {
            s_isSceneLoading = false;
            s_sceneLoadingProgress = 0.f;
            FailRequest(text);
        });
        chains.progress = EventEx::On<float>([](float p) { s_sceneLoadingProgress = p; });
    } else {
        chains.completion = EventEx::On<std::string>([](const std::string& name) {
            if (onSceneLoaded) onSceneLoaded.Invoke(name);
        });
        chains.failure = EventEx::On<std::string>([](const std::string& text) { FailRequest(text); });
    }
    // The caller's handler takes no argument, so it is wrapped to drop the scene name, and held by
    // value because it runs after this call has returned.
    if (onLoaded)
        EventEx::Combine(chains.completion,
                         EventEx::On<std::string>([onLoaded](const std::string&) { onLoaded.Invoke(); }));
    if (onFailed)
        EventEx::Combine(chains.failure,
                         EventEx::On<std::string>([onFailed](const std::string&) { onFailed.Invoke(); }));

    engine::RoutineHandle handle = StartRoutine(CoLoadSceneAsync(sceneName, mode, bundleName, chains));
    // An empty handle is not enough by itself: with an active manager the flag is left to the
    // chains, which clear it at the end of the load.
    if (!handle && mode == engine::LoadMode::Single && s_isSceneLoading && !isActiveAndEnabled()) {
        // The engine refused to start the routine (the manager is inactive): a refused start must
        // not leave the busy flag set for the rest of the run.
        s_isSceneLoading = false;
        s_sceneLoadingProgress = 0.f;
    }
    return handle;
}

// The names and chains are taken by value because a coroutine keeps its parameters in its frame;
// references would dangle once the caller's strings are gone.
engine::Routine EngineManager::CoLoadSceneAsync(std::string sceneName, engine::LoadMode mode, std::string bundleName,
                                                LoadChains chains) {
    IncWaiting();
    // The stop is ended before the pause, so when both are on the speed is already restored when
    // onResumeGame handlers run.
    TimeStop(false);
    ResumeGame();

    // The part of the progress already used up by the bundle: 0.5 with one, 0 without. A scene
    // progress of 0.4 thus shows as 0.5 + 0.4 x 0.5 = 0.7 after a bundle and as 0.4 otherwise.
    float share = 0.f;
    if (!bundleName.empty()) {
        share = 0.5f;
        auto request = BundleManager::LoadBundleAsync(bundleName);
        while (request && !request->isDone()) {
            chains.progress.Invoke(BundleManager::ManagedBundle::downloadingProgress() * 0.5f);
            co_yield nullptr;
        }
        // A request that was never made skips the wait above and is turned into an error text
        // here, so both cases share one failure path.
        const std::string error = request ? request->error() : std::string("no bundle request");
        if (!error.empty()) {
            // The indicator is released before the handlers run, here and at the other ends, so a
            // handler that starts a new load does not overlap this one's waiting.
            DecWaiting();
            chains.failure.Invoke(Fmt("EngineManager.CoLoadSceneAsync('{0}', '{1}') is failed. '{2}'",
                                      {Text(sceneName), Text(bundleName), Text(error)}));
            co_return;
        }
    }

    auto operation = engine::SceneManager::LoadSceneAsync(sceneName, mode);
    if (!operation) {
        DecWaiting();
        chains.failure.Invoke(
            Fmt("SceneManager.LoadSceneAsync('{0}') is failed. check scene name('{0}') or bundle name('{1}').",
                {Text(sceneName), Text(bundleName)}));
        co_return;
    }
    while (!operation->isDone()) {
        chains.progress.Invoke(share + operation->progress() * (1.f - share));
        co_yield nullptr;
    }
    DecWaiting();
    chains.completion.Invoke(sceneName);
}

// ---------------------------------------------------------------------------------------------
// Other

void EngineManager::Quit() {
    Debug::Log("Engine QUIT");
    engine::Engine::Quit();
}

std::string EngineManager::ParseCountryCode(const std::string& body) {
    const nlohmann::json j = engine::json::Parse(body);
    if (j.is_discarded() || !j.is_object()) return {};
    // The two spellings are tried in turn. The type check matters: get<std::string> throws on a
    // number or null, whereas here such a member is passed over and the result may be empty.
    for (const char* member : {"country_code", "countryCode"}) {
        auto it = j.find(member);
        if (it != j.end() && it->is_string()) return it->get<std::string>();
    }
    return {};
}

// Blocks the calling thread: two services that both time out at 7000 ms cost about 14 seconds. A
// network error, a status other than 200 or a reply without a code moves on to the next service.
// The final "US" cannot be told from a real answer.
std::string EngineManager::GetCountryCode() {
    for (const char* setting : {GEO_IP_URL_SETTING, GEO_IP_URL_2_SETTING}) {
        const std::string url = platform::Settings::GetString(setting, "");
        if (url.empty()) continue;
        platform::WebOptions options;
        options.contentType = "application/json";
        options.timeoutMs = GEO_IP_TIMEOUT_MS;
        const platform::WebResult result = platform::WebRequest::Get(url, options);
        if (result.isNetworkError()) {
            Debug::LogWarningFormat("EngineManager.GetCountryCode() - {0} : {1}", setting, result.error);
            continue;
        }
        if (result.status != 200) continue;
        std::string code = ParseCountryCode(result.text);
        if (!code.empty()) return code;
    }
    return "US";
}

// ---------------------------------------------------------------------------------------------
// Display settings

int EngineManager::RecommendQualityFor(int processors, int mhz) {
    // Fewer than four processors give 1 whatever the frequency. At 2100 MHz four processors give 3
    // and eight give 4; an unknown frequency of 0 gives 1 and 2.
    if (processors < 4) return 1;
    if (processors == 4) {
        if (mhz < 1800) return 1;
        if (mhz < 2000) return 2;
        if (mhz < 2200) return 3;
        if (mhz < 2400) return 4;
        return 5;
    }
    if (mhz < 1600) return 2;
    if (mhz < 2000) return 3;
    if (mhz < 2400) return 4;
    return 5;
}

int EngineManager::GetRecommendQuality() {
    return RecommendQualityFor(EngineDevice::processorCount(), EngineDevice::processorFrequency());
}

int EngineManager::StoredLevel(const char* key) {
    // Read as a typed setting: an entry that cannot be read is told and takes -1, none stored.
    return PrefsInt(key, -1).Value();
}

void EngineManager::LoadGraphicQuality() {
    int level = StoredLevel(KEY_GRAPHIC_QUALITY);
    // Only a negative level means none stored. The forced call below applies the level even if it
    // equals the current one and also saves it, so a recommendation made on the first run becomes
    // the stored level of later runs.
    if (level < 0) level = GetRecommendQuality();
    SetGraphicQuality(level, true);
    Debug::Log("[LoadGraphicQuality] graphicLevel = " + std::to_string(level));
}

void EngineManager::SetGraphicQuality(int iLevel, bool isForce) {
    // An unforced call with the level already in use neither saves nor sends the event.
    if (!isForce && EngineDevice::qualityLevel() == iLevel) return;
    EngineDevice::SetQualityLevel(iLevel, true);
    EncryptPrefs::SetInt(KEY_GRAPHIC_QUALITY, iLevel);
    EncryptPrefs::Save();
    if (onGraphicQuality) onGraphicQuality.Invoke(iLevel);
}

void EngineManager::LoadFrameRate() {
    int level = StoredLevel(KEY_FRAME_RATE);
    // Recommendations run from 1 to 5 and frame-rate indices from 0 to 4, hence the minus one. The
    // clamps then leave 3 or 4: a recommended 5 gives index 4 and 60 frames, a recommended 2 gives
    // 1, raised to 3 and 48 frames. Nothing is saved or announced here.
    if (level < 0) level = GetRecommendQuality() - 1;
    level = std::max(level, DEFAULT_FRAME_RATE_LEVEL);
    level = std::min(level, static_cast<int>(GRAPHIC_QUALITY_FRAME_RATES.size()) - 1);
    s_iFrameRateLevel = level;
    ApplyFrameRate(level);
}

bool EngineManager::ApplyFrameRate(int iLevel) {
    // Checked before the engine is touched, so a false result leaves the current rate as it was.
    if (iLevel < 0 || iLevel >= static_cast<int>(GRAPHIC_QUALITY_FRAME_RATES.size())) return false;
    engine::Engine::SetVSyncCount(0);
    engine::Engine::SetTargetFrameRate(GRAPHIC_QUALITY_FRAME_RATES[static_cast<size_t>(iLevel)]);
    return true;
}

void EngineManager::SetFrameRate(int iLevel) {
    if (!ApplyFrameRate(iLevel)) {
        ApplyFrameRate(DEFAULT_FRAME_RATE_LEVEL);
        // The fallback is also what gets stored and announced: a request for level 9 ends as level
        // 3 everywhere.
        iLevel = DEFAULT_FRAME_RATE_LEVEL;
    }
    s_iFrameRateLevel = iLevel;
    EncryptPrefs::SetInt(KEY_FRAME_RATE, iLevel);
    EncryptPrefs::Save();
    if (onFrameRate) onFrameRate.Invoke(iLevel);
}

int EngineManager::GetScreenResolutionQuality() {
    const int stored = StoredLevel(KEY_SCREEN_RESOLUTION);
    // Zero counts as not stored here, unlike for the other two levels. The result lies between LOW
    // and ULTRA, so it is a valid index into resoultionRates.
    if (stored <= 0) {
        return GetRecommendQuality() == 5 ? static_cast<int>(EResolutionQuality::HIGH)
                                          : static_cast<int>(EResolutionQuality::MID);
    }
    return std::min(stored, static_cast<int>(EResolutionQuality::ULTRA));
}

void EngineManager::LoadScreenResolution() {
    s_iScreenResolution = GetScreenResolutionQuality();
    SetScreenResolution(s_iScreenResolution);
}

void EngineManager::SetScreenResolution(int iLevel) {
    if (iLevel < 0 || iLevel >= static_cast<int>(resoultionRates.size())) {
        Debug::LogErrorFormat("EngineManager.SetScreenResolution({0}) is failed. invalid level", iLevel);
        return;
    }
    // The cast picks the overload that does the work. Forcing is needed to go back up, for
    // instance from MID to HIGH, since an unforced call only shrinks the screen.
    SetScreenResolution(static_cast<EResolutionQuality>(iLevel), false, true);
    s_iScreenResolution = iLevel;
    EncryptPrefs::SetInt(KEY_SCREEN_RESOLUTION, iLevel);
    EncryptPrefs::Save();
    if (onScreenResolution) onScreenResolution.Invoke(iLevel);
}

void EngineManager::SetScreenResolution(EResolutionQuality quality, bool portrait, bool bForce) {
    const int index = static_cast<int>(quality);
    if (index < 0 || index >= static_cast<int>(resoultionRates.size())) {
        Debug::LogErrorFormat("EngineManager.SetScreenResolution({0}) is failed. invalid quality", index);
        return;
    }
    const int screenW = engine::Engine::screenWidth();
    const int screenH = engine::Engine::screenHeight();
    // The full size is taken once and then kept, because SetResolution changes the engine's screen
    // size. Measured afresh, the rates would pile up: 1920 x 0.75 = 1440, then 1440 x 0.75 = 1080
    // at the same level. The fixed sizes below serve when no screen size is known yet.
    if (MaxScreenWidth < 1) MaxScreenWidth = screenW;
    if (MaxScreenHeight < 1) MaxScreenHeight = screenH;
    if (MaxScreenWidth < 1) MaxScreenWidth = 1440;
    if (MaxScreenHeight < 1) MaxScreenHeight = 810;

    const float rate = resoultionRates[static_cast<size_t>(index)];
    const float targetW = static_cast<float>(MaxScreenWidth) * rate;
    const float targetH = static_cast<float>(MaxScreenHeight) * rate;
    if (!bForce) {
        // Without force a screen already at or below the target stays: width 1280 against a target
        // of 1440 returns here.
        if (!portrait && static_cast<float>(screenW) <= targetW) return;
        if (portrait && static_cast<float>(screenH) <= targetH) return;
    }
    // The aspect of the current screen; without a screen yet, that of the full size.
    const float curW = static_cast<float>(screenW >= 1 ? screenW : MaxScreenWidth);
    const float curH = static_cast<float>(screenH >= 1 ? screenH : MaxScreenHeight);
    int newW = 0, newH = 0;
    if (!portrait) {
        // Width comes from the rate and height from the current aspect, both cut to whole pixels:
        // 1920 x 1080 at MID (0.5625) gives 1080 x 607, from 607.5.
        newW = static_cast<int>(targetW);
        newH = static_cast<int>(targetW * curH / curW);
    } else {
        newH = static_cast<int>(targetW);
        newW = static_cast<int>(targetW * curW / curH);
    }
    EngineDevice::SetResolution(newW, newH, true);
}

void EngineManager::ResetStatics() {
    isGamePaused = false;
    isTimeStoped = false;
    baseTimeScale.Value(1.f);
    playTimeScale.Value(1.f);
    s_isSceneLoading = false;
    s_sceneLoadingProgress = 0.f;
    // Only the pointers are dropped; managers that live on must call AddManager again to take part
    // in a log-out.
    s_listManagers.clear();
    onLogOut = {};
    onSceneRequest = {};
    onSceneLoaded = {};
    onSceneFailed = {};
    onCheckResume = {};
    onPauseGame = {};
    onResumeGame = {};
    onGameSpeed = {};
    onGraphicQuality = {};
    onFrameRate = {};
    onScreenResolution = {};
    // A negative size makes the next SetScreenResolution take the full size from the screen again.
    MaxScreenWidth = -1;
    MaxScreenHeight = -1;
    s_iFrameRateLevel = 3;
    s_iScreenResolution = 3;
    EngineDevice::ResetStatics();
}

} // namespace Tamri
