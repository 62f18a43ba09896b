/*
 * Loads and shows rewarded videos, interstitials and a banner through AdNetwork, and tells the
 * rest of the program through events. OnStart asks for consent; the answer registers the
 * listeners, sets s_isInitialized and starts the first loads. The listeners update static flags
 * and put event callbacks in queues, which OnUpdate drains after pumping the network, so observers
 * run from the update and not inside a listener. OnNetworkStatus differs: it calls its events
 * directly. Rewarded videos are loaded again after a close, failure or expiry, interstitials when
 * one is wanted and none is loaded.
 */
#include "services/AdManager.h"

#include <algorithm>

#include "engine/Time.h"
#include "framework/CollectionExtensions.h"
#include "framework/Debug.h"
#include "framework/NetworkStatus.h"
#include "framework/StaticReset.h"
#include "platform/Settings.h"
#include "services/FirebaseManager.h"
#include "ui/framework/UIPopupPause.h"

namespace Tamri::ADX {

namespace {
const StaticReset kResetAdManager("AdManager", &AdManager::ResetStatics, StaticReset::Stage::Services);
} // namespace

using platform::AdNetwork;

// ---------------------------------------------------------------- units

std::string AdManager::rewardVideoUnit() {
    return platform::Settings::GetString("AD_UNIT_REWARDED_VIDEO", "pelmora_rewarded_video");
}
std::string AdManager::interstitialUnit() {
    return platform::Settings::GetString("AD_UNIT_INTERSTITIAL", "pelmora_interstitial");
}
std::string AdManager::bannerUnit() { return platform::Settings::GetString("AD_UNIT_BANNER", "invalid_adunit"); }

bool AdManager::IsReachable() {
    return platform::Network::Reachability() != platform::NetworkReachability::NotReachable;
}

float AdManager::RealTime() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

// ---------------------------------------------------------------- start-up

void AdManager::OnStart() {
    if (Instance() != this) return;
    if (!m_bObserving) {
        NetworkStatus::currentStatus.AddObserver(EventEx::Bind<&AdManager::OnNetworkStatus>(), false);
        m_bObserving = true;
    }
    engine::Ref<AdManager> self(this);
    // Set before the consent is initialised, so an answer given at once is not missed. It may also
    // come late, so the callback goes through the Ref and does nothing when get() gives null.
    platform::AdConsent::SetOnCompleted([self](const std::string& text) {
        if (AdManager* m = self.get()) m->onADXConsentCompleted(text);
    });
    if (!IS_FORCED_SET) platform::AdConsent::Initialize(rewardVideoUnit(), 0);
    else platform::AdConsent::InitializeWithState(rewardVideoUnit(), 1);
}

void AdManager::onADXConsentCompleted(const std::string& text) {
    Debug::LogFormat("AdManager.onADXConsentCompleted({0})", text);
    // A second answer stops here, so the listeners and first loads are set up once. The text
    // itself is only logged; it does not decide whether ads start.
    if (s_isInitialized) return;

    s_iInterstitialIntervalMax = m_iInterstitialInterval;
    AdNetwork::LoadInterstitialPlugins({interstitialUnit()});
    AdNetwork::InterstitialListener il;
    il.onLoaded = &AdManager::OnInterstitialLoaded;
    il.onFailed = &AdManager::OnInterstitialFailed;
    il.onDismissed = &AdManager::OnInterstitialDismissed;
    AdNetwork::SetInterstitialListener(il);

    AdNetwork::LoadRewardedVideoPlugins({rewardVideoUnit()});
    AdNetwork::RewardedVideoListener rl;
    rl.onLoaded = &AdManager::OnRewardedVideoLoaded;
    rl.onFailedToLoad = &AdManager::OnRewardedVideoFailedToLoad;
    rl.onRewarded = &AdManager::OnRewardedVideoRewarded;
    rl.onClosed = &AdManager::OnRewardedVideoClosed;
    rl.onExpired = &AdManager::OnRewardedVideoExpired;
    rl.onShown = &AdManager::OnRewardedVideoShown;
    rl.onClicked = &AdManager::OnRewardedVideoClicked;
    rl.onFailedToPlay = &AdManager::OnRewardedVideoFailedToPlay;
    rl.onLeavingApplication = &AdManager::OnRewardedVideoLeavingApplication;
    AdNetwork::SetRewardedVideoListener(rl);

    // Must come before the loads, since LoadRewardVideo refuses until it is set, and after the
    // listeners, so that they are in place when results arrive.
    s_isInitialized = true;
    LoadRewardVideo();
    LoadInterstitial();
    s_queueCallbacks.Enqueue(onInitialized.Get());
}

void AdManager::OnUpdate() {
    // Pumped first, so callbacks queued during Pump run in the same update.
    AdNetwork::Pump();
    DrainQueues();
}

// Empties the three queues in turn, skipping empty callbacks. A callback that adds to its own or a
// later queue has that work run in this pass; work for an earlier queue waits for the next
// OnUpdate.
void AdManager::DrainQueues() {
    EventEx::On<> cb;
    while (s_queueCallbacks.TryDequeue(cb))
        if (cb) cb.Invoke();
    while (s_queueOnLoaded.TryDequeue(cb))
        if (cb) cb.Invoke();
    while (s_queueOnNotLoaded.TryDequeue(cb))
        if (cb) cb.Invoke();
}

void AdManager::OnAppPause(bool paused) {
    if (!paused && s_isInitialized) LoadRewardVideo();
}

void AdManager::OnQuit() {
    NetworkStatus::currentStatus.DelObserver(EventEx::Bind<&AdManager::OnNetworkStatus>());
    m_bObserving = false;
}

// Does nothing until ads are initialised. A lost connection announces that no video is available;
// a restored one announces a video already loaded or asks for one, and requests an interstitial
// when none is loaded.
void AdManager::OnNetworkStatus(platform::NetworkReachability status) {
    if (!s_isInitialized) return;
    if (status == platform::NetworkReachability::NotReachable) {
        onUnavailableRewardVideo.Call();
        return;
    }
    if (isLoadedRewardVideo()) onLoadedRewardVideo.Call();
    else LoadRewardVideo();
    if (!isLoadedInterstitial()) LoadInterstitial();
}

// ---------------------------------------------------------------- rewarded video

bool AdManager::isLoadedRewardVideo() { return IsReachable() && s_isLoadedMoPubRV; }

void AdManager::CallbackLoadedRV(const EventEx::On<>& onLoaded, const EventEx::On<>& onNotLoaded) {
    CallbackLoadedRV(onLoaded, onNotLoaded, std::string());
}

bool AdManager::CallbackLoadedRvMoPub(const EventEx::On<>& onLoaded, const EventEx::On<>& onNotLoaded) {
    CallbackLoadedRV(onLoaded, onNotLoaded, std::string());
    // The answer comes through the callbacks; the return value is false either way.
    return false;
}

// Checks whether the rewarded video is ready and answers through a queue. The lambda captures by
// value, so it does not depend on the caller's arguments still existing when it runs.
// s_isLoadedMoPubRV keeps the answer for isLoadedRewardVideo. One of the two callbacks is queued,
// if it is set, and runs in DrainQueues.
void AdManager::CallbackLoadedRV(const EventEx::On<>& onLoaded, const EventEx::On<>& onNotLoaded,
                                 const std::string& adUnit) {
    Debug::LogFormat("AdManager.CallbackLoadedRV({0}, {1})", EventEx::ToLogString(onLoaded),
                     EventEx::ToLogString(onNotLoaded));
    const std::string unit = rewardVideoUnit();
    AdNetwork::RunOnUiThread([onLoaded, onNotLoaded, adUnit, unit] {
        const bool ready = AdNetwork::HasRewardedVideo(unit);
        s_isLoadedMoPubRV = ready;
        if (ready) {
            if (onLoaded) s_queueOnLoaded.Enqueue(onLoaded);
            return;
        }
        // Readiness is asked of the configured unit; adUnit only names what to request when that
        // one is not ready. The shorter overload passes it empty, to ask without requesting.
        if (!adUnit.empty()) {
            Debug::LogFormat("AdManager.CallbackLoadedMoPubRV() - Request RV : {0}", adUnit);
            if (!s_bIsLoadingMoPubRv) AdNetwork::RequestRewardedVideo(adUnit);
        }
        if (onNotLoaded) s_queueOnNotLoaded.Enqueue(onNotLoaded);
    });
}

void AdManager::RequestRewardVideo() {
    // The exchange sets and tests the flag in one step, so of two callers only one sends a
    // request. OnRewardedVideoLoaded and OnRewardedVideoFailedToLoad clear it again.
    if (s_bIsLoadingMoPubRv.exchange(true)) return;
    AdNetwork::RequestRewardedVideo(rewardVideoUnit());
}

void AdManager::LoadRewardVideo() {
    if (!s_isInitialized) {
        Debug::LogWarning("AdManager.LoadRewardVideo() is failed - not initialized!");
        return;
    }
    // A ready video needs nothing, hence no first callback. Otherwise the second one is queued and
    // DrainQueues runs it, so the request leaves during an update and not within this call.
    CallbackLoadedRV(nullptr, EventEx::On<>([] {
                         Debug::Log("AdManager.LoadRewardVideo() - Callback result : failed");
                         RequestRewardVideo();
                     }));
}

void AdManager::ShowRewardVideo() {
    if (!s_isInitialized) {
        Debug::LogWarning("AdManager.ShowRewardVideo() is failed - not initialized!");
        return;
    }
    AdNetwork::ShowRewardedVideo(rewardVideoUnit());
}

void AdManager::OnRewardedVideoLoaded(const std::string& unit) {
    Debug::LogFormat("AdManager.OnRewardedVideoLoaded({0})", unit);
    s_bIsLoadingMoPubRv = false;
    s_queueCallbacks.Enqueue(onLoadedRewardVideo.Get());
}

void AdManager::OnRewardedVideoFailedToLoad(const std::string& unit, const std::string& error) {
    Debug::LogFormat("AdManager.OnRewardedVideoFailedToLoad({0}, {1})", unit, error);
    // Cleared first, or RequestRewardVideo would take the failed load as still running and return.
    s_bIsLoadingMoPubRv = false;
    RequestRewardVideo();
}

// The label and amount are only logged; observers of onRewardedVideo get neither.
void AdManager::OnRewardedVideoRewarded(const std::string& unit, const std::string& label, float amount) {
    Debug::LogFormat("AdManager.OnRewardedVideoRewarded({0}, {1}, {2})", unit, label, amount);
    s_queueCallbacks.Enqueue(onRewardedVideo.Get());
}

void AdManager::OnRewardedVideoClosed(const std::string& unit) {
    Debug::LogFormat("AdManager.OnRewardedVideoClosed({0})", unit);
    s_queueCallbacks.Enqueue(onClosedVideo.Get());
    if (!UIPopupPause::onAdClosed.isEmpty()) s_queueCallbacks.Enqueue(UIPopupPause::onAdClosed.Get());
    LoadRewardVideo();
}

void AdManager::OnRewardedVideoExpired(const std::string&) { LoadRewardVideo(); }
void AdManager::OnRewardedVideoShown(const std::string& unit) {
    Debug::LogFormat("AdManager.OnRewardedVideoShown({0})", unit);
}
void AdManager::OnRewardedVideoClicked(const std::string& unit) {
    Debug::LogFormat("AdManager.OnRewardedVideoClicked({0})", unit);
}
// A video that fails to play never sends its close: the button that asked for it hears of the
// failure (it is free again and tells the player) and the pause popup closes as after a video.
void AdManager::OnRewardedVideoFailedToPlay(const std::string& unit, const std::string& error) {
    Debug::LogFormat("AdManager.OnRewardedVideoFailedToPlay({0}, {1})", unit, error);
    s_queueCallbacks.Enqueue(onFailedToPlayVideo.Get());
    if (!UIPopupPause::onAdClosed.isEmpty()) s_queueCallbacks.Enqueue(UIPopupPause::onAdClosed.Get());
    LoadRewardVideo();
}
void AdManager::OnRewardedVideoLeavingApplication(const std::string&) { LoadRewardVideo(); }

// ---------------------------------------------------------------- interstitial

bool AdManager::isLoadedInterstitial() { return IsReachable() && s_isLoadedInterstitial; }

void AdManager::LoadInterstitial() { AdNetwork::RequestInterstitial(interstitialUnit()); }

bool AdManager::ShowInterstitial() {
    // Cleared before showing, so the ad is not offered again until OnInterstitialLoaded reports a
    // new one.
    s_isLoadedInterstitial = false;
    AdNetwork::ShowInterstitial(interstitialUnit());
    return true;
}

void AdManager::OnInterstitialLoaded(const std::string&) { s_isLoadedInterstitial = true; }
void AdManager::OnInterstitialFailed(const std::string&, const std::string&) { s_isLoadedInterstitial = false; }
void AdManager::OnInterstitialDismissed(const std::string&) {
    if (!onInterstitialDismissed.isEmpty()) s_queueCallbacks.Enqueue(onInterstitialDismissed.Get());
    if (!UIPopupPause::onAdClosed.isEmpty()) s_queueCallbacks.Enqueue(UIPopupPause::onAdClosed.Get());
}
void AdManager::OnInterstitialClicked(const std::string&) {
    if (!onInterstitialClicked.isEmpty()) s_queueCallbacks.Enqueue(onInterstitialClicked.Get());
}

void AdManager::IncInterstitialCount() { ++s_iInterstitialIntervalCount; }

// Shows an interstitial once enough counted calls have passed and returns whether it did. With a
// limit of 3 and an ad loaded, counts 1 and 2 return false; at 3 the count goes back to 0 and the
// ad is shown. Calls with bIncreaseCount set count even before initialisation.
bool AdManager::ShowInterstitialInterval(bool bIncreaseCount) {
    if (bIncreaseCount) IncInterstitialCount();
    if (!s_isInitialized) return false;
    if (isLoadedInterstitial()) {
        if (s_iInterstitialIntervalCount < s_iInterstitialIntervalMax) return false;
        s_iInterstitialIntervalCount = 0;
        ShowInterstitial();
        return true;
    }
    // No ad is loaded: one is requested and the count stays, so once the limit is reached, the
    // first call that finds an ad shows it.
    LoadInterstitial();
    return false;
}

// A time of 0 means that no click is on record. The first click stores the time and sets the count
// to 1; later ones only raise the count, so the cool-down is still measured from the first.
void AdManager::SetInterstitialClickedTime() {
    if (s_fInterstitialFirstClickTime > 0.f) {
        ++s_iInterstitialClickedCount;
    } else {
        s_iInterstitialClickedCount = 1;
        s_fInterstitialFirstClickTime = RealTime();
    }
}

// Returns false while the cool-down after interstitial clicks still runs. The click count picks
// the waiting time, which is added to the time of the first click: if that was at 100 s and the
// wait is 30 s, calls before 130 s return false and log an event.
bool AdManager::CheckInterstitialClickTime() {
    const int index = ArrayExtensions::ClampIndex(INTERSTITIAL_COOLTIMES, s_iInterstitialClickedCount);
    const float end = s_fInterstitialFirstClickTime + ArrayExtensions::SafeGetAt(INTERSTITIAL_COOLTIMES, index);
    const float now = RealTime();
    if (now < end) {
        FirebaseManager::Analytics::LogEvent(EventInterstitialClickTimeLimit);
        return false;
    }
    // The record is cleared when the wait ended long enough ago or the last waiting time was
    // reached. Otherwise it stays, and further clicks move on to later entries.
    if (now - end > INTERSTITIAL_COOL_INIT_TIME || ArrayExtensions::IsLastIndex(INTERSTITIAL_COOLTIMES, index)) {
        s_iInterstitialClickedCount = 0;
        s_fInterstitialFirstClickTime = 0.f;
    }
    return true;
}

// ---------------------------------------------------------------- banner and diagnostics

void AdManager::InitBanner() {
    AdNetwork::LoadBannerPlugins({bannerUnit()});
    // These listeners only log. A banner is requested from here only when m_bAutoBanner is set;
    // otherwise LoadBanner has to be called.
    AdNetwork::BannerListener bl;
    bl.onLoaded = [](const std::string& unit, float height) {
        Debug::LogFormat("AdManager.OnAdLoadedEvent({0}, {1})", unit, height);
    };
    bl.onFailed = [](const std::string& unit, const std::string& error) {
        Debug::LogFormat("AdManager.OnAdFailedEvent({0}, {1})", unit, error);
    };
    AdNetwork::SetBannerListener(bl);
    if (m_bAutoBanner) LoadBanner(m_eBannerPosition);
}

void AdManager::LoadBanner(platform::BannerPosition position) {
    DestroyBanner();
    AdNetwork::RequestBanner(bannerUnit(), position, 320, 50);
}

void AdManager::DestroyBanner() { AdNetwork::DestroyBanner(bannerUnit()); }

void AdManager::GetData() {
    Debug::LogFormat("AdManager.GetData() - consent = {0}, privacy policy = {1}",
                     platform::AdConsent::GetConsentState(), platform::AdConsent::privacyPolicyUrl());
    // This call is not read-only: it sets the consent state to 3, and the second log shows the
    // state afterwards.
    platform::AdConsent::SetConsentState(3);
    Debug::LogFormat("AdManager.GetData() - consent = {0}", platform::AdConsent::GetConsentState());
}

// ---------------------------------------------------------------- tests

void AdManager::ResetStatics() {
    AdNetwork::Reset();
    platform::AdConsent::Reset();
    NetworkStatus::currentStatus.DelObserver(EventEx::Bind<&AdManager::OnNetworkStatus>());
    s_isInitialized = false;
    s_isLoadedMoPubRV = false;
    s_bIsLoadingMoPubRv = false;
    s_isLoadedInterstitial = false;
    s_iInterstitialIntervalMax = 0;
    s_iInterstitialIntervalCount = 0;
    s_iInterstitialClickedCount = 0;
    s_fInterstitialFirstClickTime = 0.f;
    // Callbacks still waiting are dropped, so none from before the reset runs in a later
    // DrainQueues.
    s_queueCallbacks.Clear();
    s_queueOnLoaded.Clear();
    s_queueOnNotLoaded.Clear();
    for (auto* e : {&onInitialized, &onLoadedRewardVideo, &onUnavailableRewardVideo, &onRewardedVideo, &onClosedVideo,
                    &onFailedToPlayVideo, &onInterstitialDismissed, &onInterstitialClicked})
        e->DeleteAll();
    IS_FORCED_SET = false;
}

} // namespace Tamri::ADX
