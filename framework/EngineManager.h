#pragma once
// The framework's front to the engine:
//   - a boolean game pause with a separate time stop, and a game speed of base x play factor;
//   - a log-out after more than RESUME_TIME_OUT seconds of real time in the background, with a
//     registry of managers that take part in it;
//   - hooks for a waiting indicator shown around scene loads;
//   - asynchronous scene loading, optionally after an asset bundle, one single-mode load at a time;
//   - an orderly quit and a blocking country-code lookup (geo-IP services given by settings);
//   - three stored device levels (graphics quality, frame rate, screen resolution) kept in the
//     enciphered settings store and applied to the engine.
// Nearly all state is static and outlives the component. The clock (TimeManager) is what the game
// pauses and speeds with; this class drives the engine's time scale directly. Main thread only.
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "engine/Scene.h"
#include "framework/EventEx.h"
#include "framework/MonoManager.h"
#include "framework/MonoSingleton.h"
#include "framework/ObservableTypes.h"

namespace Tamri {

// What the engine lacks of a device's display and processor: the quality level, the full-screen
// flag of the resolution, the screen sleep time-out and the processor figures. The values live
// here; a resolution is applied to the engine's screen size (and the window, when there is one).
class EngineDevice {
public:
    static constexpr int SLEEP_NEVER = -1;
    static constexpr int SLEEP_SYSTEM = -2;

    // 0 until set; the project's levels are 1 to 5.
    static int qualityLevel() { return s_qualityLevel; }
    static void SetQualityLevel(int level, bool applyExpensiveChanges);

    static void SetResolution(int width, int height, bool fullScreen);
    static bool isFullScreen() { return s_fullScreen; }

    static int sleepTimeout() { return s_sleepTimeout; }
    // SLEEP_NEVER keeps the screen on (the screen saver is held off while video runs).
    static void SetSleepTimeout(int value);

    // Processor count and frequency in MHz; tests may fix them.
    static int processorCount();
    static int processorFrequency();
    static void SetProcessorOverride(int count, int frequencyMHz);
    static void ClearProcessorOverride();

    // Everything back to the start state (Tamri::ResetAll).
    static void ResetStatics();

private:
    static inline int s_qualityLevel = 0;
    static inline bool s_fullScreen = false;
    static inline int s_sleepTimeout = SLEEP_SYSTEM;
    static inline int s_overrideCount = -1;
    static inline int s_overrideFrequency = -1;
};

class EngineManager : public MonoSingleton<EngineManager> {
public:
    EngineManager() = default;

    static constexpr float RESUME_TIME_OUT = 600.0f;

    // ---------- pause, stop and speed ----------
    static inline bool isGamePaused = false;
    static inline bool isTimeStoped = false;
    static inline ObEncFloat baseTimeScale{1.f};
    static inline ObEncFloat playTimeScale{1.f};

    static void PauseGame(bool bSilently);
    static void ResumeGame();
    static void TimeStop(bool bStop);
    static void SetGameBaseSpeed(float fSpeed);
    static void SetGameSpeed(float timeScale);
    static void ApplyGameSpeed();
    // The engine's time scale is 0, whoever set it.
    static bool IsPaused();

    // ---------- events ----------
    using EventSceneRequest = EventEx::On<std::string, std::string>; // current, requested scene
    static inline EventEx::On<> onLogOut;
    static inline EventSceneRequest onSceneRequest;
    static inline EventEx::On<std::string> onSceneLoaded;
    static inline EventEx::On<std::string> onSceneFailed;
    static inline EventEx::Check<> onCheckResume;
    static inline EventEx::On<> onPauseGame;
    static inline EventEx::On<> onResumeGame;
    static inline EventEx::On<> onGameSpeed;

    // ---------- background and log-out ----------
    void OnAppPaused(bool bPaused);
    static void LogOut();
    static void AddManager(ISingletonManager* manager);
    static void DelManager(ISingletonManager* manager);
    static void ManagersLogOut();
    static void OnLogOutError(int iErrorCode);
    static const std::vector<ISingletonManager*>& managers() { return s_listManagers; }

    // ---------- waiting indicator ----------
    void SetWaitingUI(EventEx::On<> onIncWaiting, EventEx::On<> onDecWaiting);
    void IncWaiting();
    void DecWaiting();

    // ---------- scene loading ----------
    // Asks the single instance (made on first use) to load; the started routine or an empty handle.
    static engine::RoutineHandle RequestSceneAsync(const std::string& sceneName, engine::LoadMode mode,
                                                   const std::string& bundleName, EventEx::On<> onLoaded,
                                                   EventEx::On<> onFailed);
    engine::RoutineHandle LoadSceneAsync(const std::string& sceneName, engine::LoadMode mode,
                                         const std::string& bundleName, EventEx::On<> onLoaded, EventEx::On<> onFailed);
    static bool isSceneLoading() { return s_isSceneLoading; }
    static float sceneLoadingProgress() { return s_sceneLoadingProgress; }

    // ---------- other ----------
    static void Quit();
    // Settings naming the two geo-IP services, tried in order; an empty address is skipped.
    static constexpr const char* GEO_IP_URL_SETTING = "GEO_IP_URL";
    static constexpr const char* GEO_IP_URL_2_SETTING = "GEO_IP_URL_2";
    static constexpr long GEO_IP_TIMEOUT_MS = 7000;
    // Blocking; "US" when no service gives a code.
    static std::string GetCountryCode();
    // The code in one service's reply body, or the empty text.
    static std::string ParseCountryCode(const std::string& body);

    // ---------- display settings ----------
    enum class EResolutionQuality : int { VERY_LOW = 0, LOW = 1, MID = 2, HIGH = 3, ULTRA = 4 };

    static constexpr const char* KEY_GRAPHIC_QUALITY = "GRAPHIC_QUALITY";
    static constexpr const char* KEY_FRAME_RATE = "KEY_FRAME_RATE";
    static constexpr const char* KEY_SCREEN_RESOLUTION = "KEY_SCREEN_RESOLUTION";
    static constexpr int DEFAULT_FRAME_RATE_LEVEL = 3;

    static inline const std::vector<int> GRAPHIC_QUALITY_FRAME_RATES{15, 24, 30, 48, 60};
    static inline const std::vector<float> resoultionRates{0.31640625f, 0.421875f, 0.5625f, 0.75f, 1.0f};
    static inline int MaxScreenWidth = -1;
    static inline int MaxScreenHeight = -1;
    static inline EventEx::On<int> onGraphicQuality;
    static inline EventEx::On<int> onFrameRate;
    static inline EventEx::On<int> onScreenResolution;

    static int frameRateLevel() { return s_iFrameRateLevel; }
    static int ScreenResolutionLevel() { return s_iScreenResolution; }

    static int GetRecommendQuality();
    // The recommended level (1 to 5) of a processor count and frequency in MHz.
    static int RecommendQualityFor(int processorCount, int frequencyMHz);
    static void LoadGraphicQuality();
    static void SetGraphicQuality(int iLevel, bool isForce);
    static void LoadFrameRate();
    static bool ApplyFrameRate(int iLevel);
    static void SetFrameRate(int iLevel);
    static int GetScreenResolutionQuality();
    static void LoadScreenResolution();
    static void SetScreenResolution(int iLevel);
    static void SetScreenResolution(EResolutionQuality quality, bool portrait, bool bForce);

    // Every static back to its start state (Tamri::ResetAll).
    static void ResetStatics();

protected:
    void OnAppPause(bool paused) override;
    void OnAppFocus(bool focused) override;

private:
    struct LoadChains {
        EventEx::On<std::string> completion;
        EventEx::On<std::string> failure;
        EventEx::On<float> progress;
    };
    engine::Routine CoLoadSceneAsync(std::string sceneName, engine::LoadMode mode, std::string bundleName,
                                     LoadChains chains);
    static void FailRequest(const std::string& text);
    // The level stored under `key`, -1 when none is (or its entry cannot be read: told, and -1
    // written in its place).
    static int StoredLevel(const char* key);

    static inline bool s_isSceneLoading = false;
    static inline float s_sceneLoadingProgress = 0.f;
    static inline std::vector<ISingletonManager*> s_listManagers;
    static inline int s_iFrameRateLevel = 3;
    static inline int s_iScreenResolution = 3;

    float m_fApplicationPausedRealTime = 0.f;
    EventEx::On<> m_onIncWaiting;
    EventEx::On<> m_onDecWaiting;
};

} // namespace Tamri
