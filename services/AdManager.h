#pragma once
// The advertising manager: asks for ad consent at start-up, then sets up one rewarded-video unit
// and one interstitial unit, keeps a rewarded video loaded (reloading after every use or failure),
// tells listeners when a video becomes available or unavailable, when it rewarded and when it
// closed (a video that fails to play counts as closed without a reward), and shows interstitials
// on request.
//
// The ad network's callbacks and its UI thread never raise the manager's events themselves: they
// store flags and put callbacks into three queues that the component drains on the main thread
// once per frame, so every event reaches its listeners there. A queued event carries its
// listener chain as it was when the callback arrived.
//
// The ad units are settings: "AD_UNIT_REWARDED_VIDEO", "AD_UNIT_INTERSTITIAL", "AD_UNIT_BANNER".
#include <array>
#include <atomic>
#include <mutex>
#include <queue>
#include <string>

#include "framework/EventEx.h"
#include "framework/MonoSingleton.h"
#include "platform/AdNetwork.h"
#include "platform/Network.h"

namespace Tamri::ADX {

// A queue whose enqueue, count and dequeue are safe across threads. The count is kept beside the
// queue (changed under the lock), so a dequeue from an empty queue, the case of nearly every
// frame, takes no lock.
template<class T> class ConcurrentQueue {
public:
    void Enqueue(T v) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push(std::move(v));
        m_count.store(m_queue.size(), std::memory_order_release);
    }
    bool TryDequeue(T& out) {
        if (m_count.load(std::memory_order_acquire) == 0) return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.empty()) return false;
        out = std::move(m_queue.front());
        m_queue.pop();
        m_count.store(m_queue.size(), std::memory_order_release);
        return true;
    }
    size_t Count() const { return m_count.load(std::memory_order_acquire); }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue = {};
        m_count.store(0, std::memory_order_release);
    }

private:
    mutable std::mutex m_mutex;
    std::queue<T> m_queue;
    std::atomic<size_t> m_count{0};
};

class AdManager : public MonoSingleton<AdManager> {
public:
    AdManager() = default;

    // ---- events (all raised on the main thread) ----
    static inline EventEx::Type<> onInitialized;
    static inline EventEx::Type<> onLoadedRewardVideo;
    static inline EventEx::Type<> onUnavailableRewardVideo;
    static inline EventEx::Type<> onRewardedVideo;
    static inline EventEx::Type<> onClosedVideo;
    // A video that was to be shown could not play: it neither rewards nor closes.
    static inline EventEx::Type<> onFailedToPlayVideo;
    static inline EventEx::Type<> onInterstitialDismissed;
    static inline EventEx::Type<> onInterstitialClicked;

    static inline bool IS_FORCED_SET = false;
    static constexpr std::array<float, 3> INTERSTITIAL_COOLTIMES = {0.f, 0.f, 180.f};
    static constexpr float INTERSTITIAL_COOL_INIT_TIME = 60.f;
    static constexpr const char* EventInterstitialClickTimeLimit = "Interstitial_ClickTimeLimit";

    // Editor values.
    int m_iInterstitialInterval = 3;
    bool m_bAutoBanner = false;
    platform::BannerPosition m_eBannerPosition = platform::BannerPosition::BottomCenter;

    // ---- rewarded video ----
    static bool isInitialized() { return s_isInitialized.load(); }
    // The network is reachable and the last availability check found a video.
    static bool isLoadedRewardVideo();
    static bool isLoadedRewardVideoMoPub() { return s_isLoadedMoPubRV.load(); }
    // Asks the network's UI thread whether a video is ready; the matching callback (either may
    // be none) runs later on the main thread. Works before the set-up too.
    static void CallbackLoadedRV(const EventEx::On<>& onLoaded, const EventEx::On<>& onNotLoaded);
    static bool CallbackLoadedRvMoPub(const EventEx::On<>& onLoaded, const EventEx::On<>& onNotLoaded);
    // Makes sure a video is loaded or being loaded (a warning before the set-up).
    static void LoadRewardVideo();
    // Shows the video (a warning before the set-up).
    static void ShowRewardVideo();

    // ---- interstitial ----
    static bool isLoadedInterstitial();
    static void LoadInterstitial();
    // Clears the loaded flag and shows the interstitial; true whether or not one was loaded.
    static bool ShowInterstitial();
    static bool ShowInterstitialInterval(bool bIncreaseCount);
    static void IncInterstitialCount();
    static void SetInterstitialClickedTime();
    static bool CheckInterstitialClickTime();

    // ---- banner ----
    static void LoadBanner(platform::BannerPosition position);
    static void DestroyBanner();
    void InitBanner();
    void GetData();

    // ---- ad units (settings) ----
    static std::string rewardVideoUnit();
    static std::string interstitialUnit();
    static std::string bannerUnit();

    // ---- the network's callbacks (any thread): flags and queues only ----
    static void OnRewardedVideoLoaded(const std::string& unit);
    static void OnRewardedVideoFailedToLoad(const std::string& unit, const std::string& error);
    static void OnRewardedVideoRewarded(const std::string& unit, const std::string& label, float amount);
    static void OnRewardedVideoClosed(const std::string& unit);
    static void OnRewardedVideoExpired(const std::string& unit);
    static void OnRewardedVideoShown(const std::string& unit);
    static void OnRewardedVideoClicked(const std::string& unit);
    static void OnRewardedVideoFailedToPlay(const std::string& unit, const std::string& error);
    static void OnRewardedVideoLeavingApplication(const std::string& unit);
    static void OnInterstitialLoaded(const std::string& unit);
    static void OnInterstitialFailed(const std::string& unit, const std::string& error);
    static void OnInterstitialDismissed(const std::string& unit);
    static void OnInterstitialClicked(const std::string& unit);
    // The consent client's completion: sets up both units.
    void onADXConsentCompleted(const std::string& text);
    // Network status change (main thread).
    static void OnNetworkStatus(platform::NetworkReachability status);

    // Runs the queued callbacks (the component does this every frame).
    static void DrainQueues();
    // Tamri::ResetAll: the network, the flags, the queues and every event's listeners back to the start.
    static void ResetStatics();

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnAppPause(bool paused) override;
    void OnQuit() override;

private:
    static void CallbackLoadedRV(const EventEx::On<>& onLoaded, const EventEx::On<>& onNotLoaded,
                                 const std::string& adUnit);
    static void RequestRewardVideo();
    static bool IsReachable();
    static float RealTime();

    static inline std::atomic<bool> s_isInitialized{false};
    static inline std::atomic<bool> s_isLoadedMoPubRV{false};
    static inline std::atomic<bool> s_bIsLoadingMoPubRv{false};
    static inline std::atomic<bool> s_isLoadedInterstitial{false};
    static inline int s_iInterstitialIntervalMax = 0;
    static inline int s_iInterstitialIntervalCount = 0;
    static inline int s_iInterstitialClickedCount = 0;
    static inline float s_fInterstitialFirstClickTime = 0.f;
    static inline ConcurrentQueue<EventEx::On<>> s_queueCallbacks;
    static inline ConcurrentQueue<EventEx::On<>> s_queueOnLoaded;
    static inline ConcurrentQueue<EventEx::On<>> s_queueOnNotLoaded;

    bool m_bObserving = false;
};

} // namespace Tamri::ADX
