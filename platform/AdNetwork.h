#pragma once
// The simulated ad network and its consent question: what the game's advertising manager talks to
// in place of an ad mediation service.
//
// Ad units are plain names. A unit is loaded by a request that the network's own thread answers
// after a load delay, filled by chance (fill rate) or failed; showing a loaded rewarded video or
// interstitial puts a full-screen sponsor screen with a countdown over the game, which ends
// rewarded (a video reports its reward, then its close; an interstitial its dismissal).
//
// Settings (read when used):
//   AD_FILL_RATE        0..1, the chance that a request is filled (default 1)
//   AD_LOAD_DELAY_MS    milliseconds between a request and its answer (default 500)
//   AD_FAIL_LOAD        every request fails (default false)
//   AD_FAIL_PLAY        every show fails to play (default false)
//   AD_SPONSOR_SECONDS  the sponsor screen's countdown in real seconds (default 5; 0 in headless
//                       runs: the screen ends at the next frame)
//   AD_CONSENT          "granted" or "denied" answers the consent question without asking
//
// Threads: requests, availability queries and shows may come from any thread. The network's
// thread (also the "UI thread" of RunOnUiThread) decides the loads; every listener callback of
// the network is handed over to the main thread and delivered by Pump(), which the owner calls
// once per frame. The sponsor screen and the consent question are scene objects of the UI
// toolkit, kept across scene loads; they report on the main thread too.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
} // namespace engine

namespace platform {

enum class BannerPosition : int { TopLeft, TopCenter, TopRight, Centered, BottomLeft, BottomCenter, BottomRight };

class AdNetwork {
public:
    struct RewardedVideoListener {
        std::function<void(const std::string& unit)> onLoaded;
        std::function<void(const std::string& unit, const std::string& error)> onFailedToLoad;
        std::function<void(const std::string& unit, const std::string& label, float amount)> onRewarded;
        std::function<void(const std::string& unit)> onClosed;
        std::function<void(const std::string& unit)> onExpired;
        std::function<void(const std::string& unit)> onShown;
        std::function<void(const std::string& unit)> onClicked;
        std::function<void(const std::string& unit, const std::string& error)> onFailedToPlay;
        std::function<void(const std::string& unit)> onLeavingApplication;
    };
    struct InterstitialListener {
        std::function<void(const std::string& unit)> onLoaded;
        std::function<void(const std::string& unit, const std::string& error)> onFailed;
        std::function<void(const std::string& unit)> onDismissed;
        std::function<void(const std::string& unit)> onClicked;
    };
    struct BannerListener {
        std::function<void(const std::string& unit, float height)> onLoaded;
        std::function<void(const std::string& unit, const std::string& error)> onFailed;
    };

    // Makes the units known (a unit not loaded this way fails every request).
    static void LoadRewardedVideoPlugins(const std::vector<std::string>& units);
    static void LoadInterstitialPlugins(const std::vector<std::string>& units);
    static void LoadBannerPlugins(const std::vector<std::string>& units);

    // Replaces the listeners (main thread).
    static void SetRewardedVideoListener(RewardedVideoListener listener);
    static void SetInterstitialListener(InterstitialListener listener);
    static void SetBannerListener(BannerListener listener);

    // Asks for an ad; the answer comes through the listener.
    static void RequestRewardedVideo(const std::string& unit);
    static bool HasRewardedVideo(const std::string& unit);
    // Shows the loaded video (failed to play when there is none).
    static void ShowRewardedVideo(const std::string& unit);
    static void RequestInterstitial(const std::string& unit);
    // Shows the loaded interstitial; nothing happens without one.
    static void ShowInterstitial(const std::string& unit);
    static void RequestBanner(const std::string& unit, BannerPosition position, int width, int height);
    static void DestroyBanner(const std::string& unit);

    // Runs the task on the network's thread.
    static void RunOnUiThread(std::function<void()> task);

    // Delivers the callbacks handed over to the main thread (the owner, once per frame).
    static void Pump();

    // ---- tests ----
    // Waits until the network's thread has nothing due (tasks and loads whose delay has passed).
    static void WaitIdle();
    // Requests sent so far for the unit.
    static int requestCount(const std::string& unit);
    // Whether a sponsor screen is up.
    static bool isShowing();
    // Stops the thread, drops every unit, listener, pending callback and the screen.
    static void Reset();
};

// The consent question: asked once, its answer kept in the preference store.
class AdConsent {
public:
    enum State : int { Unknown = 0, Granted = 1, Denied = 2, NotRequired = 3 };

    // With the question: completes at once (at the next Pump) when answered before or by the
    // setting AD_CONSENT; otherwise shows the question and completes when it is answered.
    static void Initialize(const std::string& unit, int debugState);
    // Without the question: the state is set and the consent completes.
    static void InitializeWithState(const std::string& unit, int state);
    // Raised with a short text when the consent completes (main thread).
    static void SetOnCompleted(std::function<void(const std::string&)> onCompleted);
    static int GetConsentState();
    static void SetConsentState(int state);
    // The privacy policy's address (setting AD_PRIVACY_POLICY_URL).
    static std::string privacyPolicyUrl();
    // The question's answer (its buttons call this).
    static void Answer(bool granted);
    static bool isAsking();
    // Builds the question on screen in the game's own style and returns its root object, which
    // goes away with the answer; its two buttons call Answer. None set (or none made): a plain
    // overlay asks.
    static void SetQuestionMaker(std::function<engine::GameObject*()> make);
    // The question's texts.
    static constexpr const char* kQuestionText = "맞춤형 광고를 보시겠습니까?\n거부해도 광고는 나옵니다.";
    static constexpr const char* kGrantText = "허용";
    static constexpr const char* kDenyText = "거부";
    static void Reset();
};

} // namespace platform
