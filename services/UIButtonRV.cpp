/*
 * Runs rewarded-video buttons, the cool-down they share, the popup shown while it lasts, and a
 * variant that displays a daily count. A press passes CheckRewardedTime, then asks AdManager for a
 * loaded video; if there is one, the button becomes `s_buttonOnShow` and listens for the reward,
 * close and failure events of that showing. A reward advances the static cool-down state, which
 * the next press on any button is checked against. A refused press raises onLimitRewardedTime,
 * which opens the popup.
 */
#include "services/UIButtonRV.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/CloudDailyObservableValue.h"
#include "engine/Time.h"
#include "framework/CollectionExtensions.h"
#include "framework/Debug.h"
#include "framework/GameObjectExtensions.h"
#include "framework/StaticReset.h"
#include "services/AdManager.h"
#include "services/FirebaseManager.h"
#include "services/ServiceUtil.h"
#include "ui/framework/UILocalizedText.h"

namespace Tamri::ADX {

namespace {
const StaticReset kResetUIButtonRV("UIButtonRV", &UIButtonRV::ResetStatics, StaticReset::Stage::Services);
} // namespace

namespace {
// The cool-down runs on this clock, which starts with the application, and not on the calendar;
// the end times passed to the popup are on it too.
float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }
} // namespace

// ---------------------------------------------------------------- view parts

void UIHndButtonRV::Initialize(std::function<void()> onClick) {
    if (engine::ui::Button* b = m_btnReward.get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(std::move(onClick));
    }
}

void UIHndButtonRV::ShowButton(bool bShow) { Tamri::GameObjectExtensions::SafeSetActive(m_objButton, bShow); }

void UIHndButtonRV::SetRewardText(const std::string& szTextID) {
    if (engine::ui::Text* t = m_txtReward.get()) TextEx::SetLocalizedText(t, szTextID);
}

// ---------------------------------------------------------------- lifecycle

void UIButtonRV::OnStart() {
    engine::Ref<UIButtonRV> self(this);
    m_uiHandle.Initialize([self] {
        if (UIButtonRV* b = self.get()) b->OnClickOpenVideo();
    });
    // Hidden before registering, because registering asks for a loaded video and an immediate
    // answer may show the button; hiding afterwards would undo that.
    if (m_isHideUnloaded) m_uiHandle.ShowButton(false);
    if (AdManager::isInitialized()) AddRewardButton(this);
    else AdManager::onInitialized.Add(EventEx::Bind<&UIButtonRV::OnAdInitialized>(this));
}

void UIButtonRV::OnEnabled() { AdManager::LoadRewardVideo(); }

// Undoes whatever stage the button reached: waiting for AdManager to initialize, listening for
// loaded videos, or showing one. Handlers left behind would still be bound to this object.
void UIButtonRV::OnDestroyed() {
    RemoveRewardButton(this);
    AdManager::onInitialized.Delete(EventEx::Bind<&UIButtonRV::OnAdInitialized>(this));
    if (s_buttonOnShow.get() == this) s_buttonOnShow = nullptr;
}

void UIButtonRV::OnAdInitialized() { AddRewardButton(this); }

void UIButtonRV::AddRewardButton(UIButtonRV* button) {
    if (!engine::IsAlive(button) || button->isDestroying()) return;
    // Asks about the present state first, then subscribes to later changes, so a video loaded
    // before this button existed is noticed as well.
    AdManager::CallbackLoadedRV(EventEx::Bind<&UIButtonRV::OnReadyVideo>(button),
                                EventEx::Bind<&UIButtonRV::OnNoVideo>(button));
    AdManager::onLoadedRewardVideo.Add(EventEx::Bind<&UIButtonRV::OnReadyVideo>(button));
    AdManager::onUnavailableRewardVideo.Add(EventEx::Bind<&UIButtonRV::OnNoVideo>(button));
}

void UIButtonRV::RemoveRewardButton(UIButtonRV* button) {
    if (!button) return;
    AdManager::onLoadedRewardVideo.Delete(EventEx::Bind<&UIButtonRV::OnReadyVideo>(button));
    AdManager::onUnavailableRewardVideo.Delete(EventEx::Bind<&UIButtonRV::OnNoVideo>(button));
    AdManager::onClosedVideo.Delete(EventEx::Bind<&UIButtonRV::OnClosedVideo>(button));
    AdManager::onRewardedVideo.Delete(EventEx::Bind<&UIButtonRV::OnRewardedVideo>(button));
    AdManager::onFailedToPlayVideo.Delete(EventEx::Bind<&UIButtonRV::OnFailedToPlayVideo>(button));
}

void UIButtonRV::OnReadyVideo() {
    // Keeps a video that loads during playback from bringing the button back. After a reward it is
    // not shown again either, unless `m_isRewardAgain` is set.
    if (m_bPlayingVideo || (m_bRewarded && !m_isRewardAgain)) return;
    m_uiHandle.ShowButton(true);
}

void UIButtonRV::OnNoVideo() {
    // Without `m_isHideUnloaded` the button stays visible, and a press then ends in
    // OnPressNotReady.
    if (m_isHideUnloaded) m_uiHandle.ShowButton(false);
}

// ---------------------------------------------------------------- press

void UIButtonRV::LogEvent(const char* name) const {
    FirebaseManager::Analytics::LogEvent(
        name, {FirebaseManager::Analytics::Parameter(ParameterRvType, m_szLogValue),
               FirebaseManager::Analytics::Parameter(ParameterButtonName, gameObject().name())});
}

void UIButtonRV::OnClickOpenVideo() {
    // The cool-down comes before the video check, so a refused press neither starts a video nor
    // reports one as unavailable.
    if (!CheckRewardedTime()) {
        LogEvent(EventRvTimeLimit);
        Debug::LogWarning("UIButtonRV.OnClickOpenVideo() is failed! - CheckRewardedTime() == false");
        return;
    }
    AdManager::CallbackLoadedRV(EventEx::Bind<&UIButtonRV::OnPressReady>(this),
                                EventEx::Bind<&UIButtonRV::OnPressNotReady>(this));
}

void UIButtonRV::OnPressReady() {
    LogEvent(EventRvPlayStart);
    // The flags are cleared before the showing starts, since the reward and close handlers read
    // them to tell which of the two came first.
    m_bRewarded = false;
    m_bPlayingVideo = true;
    m_bClosed = false;
    ShowRewardVideo(this);
}

void UIButtonRV::OnPressNotReady() {
    LogEvent(EventRvPlayFailed);
    m_eventOnVideoUnavailable.Invoke();
    AdManager::LoadRewardVideo();
    onVideoUnavailable.Call();
}

void UIButtonRV::ShowRewardVideo(UIButtonRV* button) {
    if (!engine::IsAlive(button)) return;
    // Drops the handlers of the last shown button, so one video's events do not reach two buttons.
    // This includes a reward handler left over from a video closed without a reward.
    ClearRewardVideo();
    s_buttonOnShow = button;
    // Subscribed before the video is started, so an event raised during that call is not missed.
    AdManager::onClosedVideo.Add(EventEx::Bind<&UIButtonRV::OnClosedVideo>(button));
    AdManager::onRewardedVideo.Add(EventEx::Bind<&UIButtonRV::OnRewardedVideo>(button));
    AdManager::onFailedToPlayVideo.Add(EventEx::Bind<&UIButtonRV::OnFailedToPlayVideo>(button));
    AdManager::ShowRewardVideo();
}

void UIButtonRV::ClearRewardVideo() {
    if (UIButtonRV* b = s_buttonOnShow.get()) {
        AdManager::onClosedVideo.Delete(EventEx::Bind<&UIButtonRV::OnClosedVideo>(b));
        AdManager::onRewardedVideo.Delete(EventEx::Bind<&UIButtonRV::OnRewardedVideo>(b));
        AdManager::onFailedToPlayVideo.Delete(EventEx::Bind<&UIButtonRV::OnFailedToPlayVideo>(b));
    }
    s_buttonOnShow = nullptr;
}

// Reward and close may come in either order, and whichever comes second raises
// `m_eventOnRewardComplete`, so it fires once per showing. Reward first: OnReward gets false, then
// OnClose gets true and completion follows. Close first: OnClose gets false, then OnReward gets
// true and completion follows.
void UIButtonRV::OnRewardedVideo() {
    LogEvent(EventRvRewarded);
    SetRewardedTime();
    m_bRewarded = true;
    // Removed before the listeners run, so a repeated report for the same showing cannot grant the
    // reward twice.
    AdManager::onRewardedVideo.Delete(EventEx::Bind<&UIButtonRV::OnRewardedVideo>(this));
    m_eventOnReward.Invoke(m_bClosed);
    if (m_bClosed) m_eventOnRewardComplete.Invoke();
}

void UIButtonRV::OnClosedVideo() {
    m_bPlayingVideo = false;
    m_bClosed = true;
    // The reward handler is deliberately not removed here, because the reward may still arrive
    // after the close.
    AdManager::onClosedVideo.Delete(EventEx::Bind<&UIButtonRV::OnClosedVideo>(this));
    AdManager::onFailedToPlayVideo.Delete(EventEx::Bind<&UIButtonRV::OnFailedToPlayVideo>(this));
    m_eventOnClose.Invoke(m_bRewarded);
    if (m_bRewarded) m_eventOnRewardComplete.Invoke();
    if (m_isRewardAgain)
        AdManager::CallbackLoadedRV(EventEx::Bind<&UIButtonRV::OnReadyVideo>(this),
                                    EventEx::Bind<&UIButtonRV::OnNoVideo>(this));
}

// A video that could not play is answered like a press that found none, so the player hears of
// it and the button is free again.
void UIButtonRV::OnFailedToPlayVideo() {
    // A failure reported after the close, or twice, is ignored.
    if (!m_bPlayingVideo) return;
    m_bPlayingVideo = false;
    // Only the button on show clears the shared state; otherwise it would cut off another button's
    // video.
    if (s_buttonOnShow.get() == this) ClearRewardVideo();
    OnPressNotReady();
}

// ---------------------------------------------------------------- cool-down

bool UIButtonRV::CheckRewardedTime() {
    // The counter can exceed the table: with a single entry, the first reward already sets it to
    // 1.
    const int index = ArrayExtensions::ClampIndex(REWARD_VIDEO_COOLTIMES, s_iRewardedIndex);
    const float coolEnd = s_fFirstRewardedTime + ArrayExtensions::SafeGetAt(REWARD_VIDEO_COOLTIMES, index);
    const float now = Now();
    if (now < coolEnd) {
        Debug::LogFormat(
            "UIButtonRV.CheckRewardedTime() is false. - m_iRewardIndex = {0}, m_fFirstRewardedTime = {1}, fCoolEndTime "
            "= {2}",
            s_iRewardedIndex, s_fFirstRewardedTime, coolEnd);
        onLimitRewardedTime.Call(index, coolEnd);
        AdManager::LoadRewardVideo();
        return false;
    }
    // The series starts over once the last entry has been waited out, or when the press comes more
    // than REWARD_VIDEO_COOL_INIT_TIME after the cool-down ended. A first-reward time of 0 marks
    // that no series is running.
    if (now - coolEnd > REWARD_VIDEO_COOL_INIT_TIME || ArrayExtensions::IsLastIndex(REWARD_VIDEO_COOLTIMES, index)) {
        s_iRewardedIndex = 0;
        s_fFirstRewardedTime = 0.f;
    }
    return true;
}

// Later rewards advance the index but leave the start time alone. Rewards at 100 s and 200 s give
// index 1, then index 2, both with the start at 100, so the table's entries are offsets from the
// first reward and not gaps between rewards.
void UIButtonRV::SetRewardedTime() {
    if (s_fFirstRewardedTime > 0.f) {
        ++s_iRewardedIndex;
    } else {
        s_iRewardedIndex = 1;
        s_fFirstRewardedTime = Now();
    }
}

// "{0}" becomes the whole cool time of the table entry, not the time left, and "{1}" the index.
// The popup shows the time left in a text of its own.
std::string UIButtonRV::GetRewardLimitText(int index, const std::string& format, const TimeFormat& timeFormat) {
    return ServiceUtil::FormatArgs(format, {FloatExtensions::RemainSecondsToText(
                                                ArrayExtensions::ClampGetAt(REWARD_VIDEO_COOLTIMES, index), timeFormat),
                                            std::to_string(index)});
}

void UIButtonRV::ResetStatics() {
    onVideoUnavailable.DeleteAll();
    onLimitRewardedTime.DeleteAll();
    s_iRewardedIndex = 0;
    s_fFirstRewardedTime = 0.f;
    s_buttonOnShow = nullptr;
    UIPopupRvLimit::s_szMessageFormat.clear();
    UIPopupRvLimit::s_timeFormat = &TimeFormat::EnglishFullText;
    UIPopupRvLimit::s_timeFormatRemainSec = &TimeFormat::DefaultHours;
}

// ---------------------------------------------------------------- limit popup

void UIPopupRvLimit::SetLimitMessageFormat(const std::string& messageFormat, const TimeFormat& timeFormat,
                                           const TimeFormat& remainSecFormat) {
    s_szMessageFormat = messageFormat;
    // Both formats are kept by address, so they must outlive every later use by the popup; a
    // temporary would leave a dangling pointer.
    s_timeFormat = &timeFormat;
    s_timeFormatRemainSec = &remainSecFormat;
}

void UIPopupRvLimit::OnStart() {
    UIButtonRV::onLimitRewardedTime.Add(EventEx::Bind<&UIPopupRvLimit::OnLimitRewardedTime>(this));
    m_bListening = true;
}

void UIPopupRvLimit::OnDestroyed() {
    UIPopupBase::OnDestroyed();
    UIButtonRV::onLimitRewardedTime.Delete(EventEx::Bind<&UIPopupRvLimit::OnLimitRewardedTime>(this));
}

void UIPopupRvLimit::OnLimitRewardedTime(int index, float coolEndTime) {
    if (engine::ui::Text* t = m_txtLimitMessage.get())
        t->text = UIButtonRV::GetRewardLimitText(index, s_szMessageFormat, *s_timeFormat);
    m_fCoolEndTime = coolEndTime;
    // No computed value is negative, so -1 forces the text to be written even if the new remaining
    // time equals the last one shown. This happens before Open, so the popup does not appear with
    // an old time.
    m_iRemainSecs = -1;
    UpdateRemainTime();
    Open();
}

void UIPopupRvLimit::OnUpdate() { UpdateRemainTime(); }

void UIPopupRvLimit::UpdateRemainTime() {
    engine::ui::Text* t = m_txtRemainTime.get();
    if (!t) return;
    // Rounded up, so 29.6 s left reads as 30 and zero appears only when the wait is over; past the
    // end it stays at 0. The text is rewritten only when the whole second changes.
    const int secs = std::max(0, static_cast<int>(std::ceil(m_fCoolEndTime - Now())));
    if (secs == m_iRemainSecs) return;
    m_iRemainSecs = secs;
    t->text = IntExtensions::FromSecondsToText(secs, s_timeFormatRemainSec);
}

// ---------------------------------------------------------------- daily count

void UIButtonRvDailyCount::OnStart() {
    UIButtonRV::OnStart();
    // This second button starts no video itself; a click only raises `m_eventOnInCount`, while the
    // base class handles the video button.
    if (engine::ui::Button* b = m_btnInCount.get()) {
        b->onClick.RemoveAllListeners();
        engine::Ref<UIButtonRvDailyCount> self(this);
        b->onClick.AddListener([self] {
            if (auto* s = self.get()) s->m_eventOnInCount.Invoke();
        });
    }
}

void UIButtonRvDailyCount::OnDestroyed() {
    Forget();
    UIButtonRV::OnDestroyed();
}

// Detaches from the current count. Clearing both members makes a repeated call harmless, as when
// the button is destroyed without a count.
void UIButtonRvDailyCount::Forget() {
    if (m_unsubscribe) m_unsubscribe.Invoke();
    m_unsubscribe = {};
    m_dailyCount = nullptr;
}

void UIButtonRvDailyCount::SetDailyValue(CloudDailyObEncInt* dailyCount) {
    // A null count is ignored and leaves the previous one attached.
    if (!dailyCount) return;
    Forget();
    // Set before the observers are added, because `onCount` returns early without it and would
    // leave the text unfilled if called during the adding.
    m_dailyCount = dailyCount;
    engine::Ref<UIButtonRvDailyCount> self(this);
    auto onCount = EventEx::On<ObEncInt&>([self](ObEncInt& v) {
        UIButtonRvDailyCount* s = self.get();
        if (!s || !s->m_dailyCount) return;
        std::string text = s->m_szRemainCountFormat;
        auto replace = [&text](const std::string& what, const std::string& with) {
            // The search resumes after the inserted text, so a replacement that contained the
            // symbol could not loop forever.
            for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + with.size()))
                text.replace(p, what.size(), with);
        };
        replace(SYMBOL_CUR_VALUE, std::to_string(v.Value()));
        replace(SYMBOL_MAX_VALUE, std::to_string(s->m_dailyCount->defaultValue()));
        if (engine::ui::Text* t = s->m_txtRemainCount.get()) t->text = text;
        // One of the two objects is active at a time: with 1 left the first shows, at 0 or below
        // the second.
        Tamri::GameObjectExtensions::SafeSetActive(s->m_objInCount, v.Value() > 0);
        Tamri::GameObjectExtensions::SafeSetActive(s->m_objNoCount, v.Value() <= 0);
    });
    auto onInit = EventEx::On<ObEncInt&>([self](ObEncInt& v) {
        UIButtonRvDailyCount* s = self.get();
        if (!s) return;
        if (engine::ui::Text* t = s->m_txtInitTime.get())
            t->text = IntExtensions::FromSecondsToText(v.Value(), TimeFormat::DefaultHours);
    });
    auto onCool = EventEx::On<ObEncInt&>([](ObEncInt&) {});
    dailyCount->observer().AddObserver(onCount, true);
    dailyCount->observerRemainInit().AddObserver(onInit, true);
    dailyCount->observerRemainCool().AddObserver(onCool, true);
    // Removal needs the same handlers that were added, so copies are kept here. The count is held
    // by plain pointer and must live until Forget has run.
    m_unsubscribe = EventEx::On<>([dailyCount, onCount, onInit, onCool] {
        dailyCount->observer().DelObserver(onCount);
        dailyCount->observerRemainInit().DelObserver(onInit);
        dailyCount->observerRemainCool().DelObserver(onCool);
    });
}

} // namespace Tamri::ADX
