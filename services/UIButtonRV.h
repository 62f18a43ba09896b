#pragma once
// The rewarded-video button: shows itself while a video can be played (optionally), applies a
// run-wide cool-down that grows with each reward of a streak, logs an analytics event for every
// outcome and reports the outcome through its scene-bound events, so a popup can pay its reward
// without knowing anything about ads:
//   m_eventOnReward(closed)       at the reward, with whether the video has already closed
//   m_eventOnClose(rewarded)      at the close, with whether it has rewarded
//   m_eventOnRewardComplete()     once both happened: exactly once per rewarded video
//   m_eventOnVideoUnavailable()   a press found no video, or the video it started could not play
//
// Only the button whose video is being shown hears the reward and the close. The cool-down is
// real time since start-up: after the streak's first reward at T the next video may start from
// T + 3 s, then T + 30 s, then T + 60 s; the fourth press, or a pause of more than 60 s past the
// current cool-down end, starts a new streak.
#include <array>
#include <string>

#include "data/TimeFormat.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/EventEx.h"
#include "ui/framework/UIPopupBase.h"

namespace Tamri {
class CloudDailyObEncInt;
} // namespace Tamri

namespace Tamri::ADX {

// The button's view parts.
struct UIHndButtonRV {
    engine::Ref<engine::GameObject> m_objButton;
    engine::Ref<engine::ui::Button> m_btnReward;
    engine::Ref<engine::ui::Text> m_txtReward;

    // Replaces the control's code listeners by the action.
    void Initialize(std::function<void()> onClick);
    void ShowButton(bool bShow);
    void SetRewardText(const std::string& szTextID);
};

class UIButtonRV : public engine::Component {
public:
    class OnRewardEvent : public engine::ui::Event<bool> {};
    class OnCloseEvent : public engine::ui::Event<bool> {};

    UIButtonRV() = default;

    UIHndButtonRV m_uiHandle;
    bool m_isRewardAgain = false;
    bool m_isHideUnloaded = false;
    OnRewardEvent m_eventOnReward;
    OnCloseEvent m_eventOnClose;
    engine::ui::Event<> m_eventOnRewardComplete;
    engine::ui::Event<> m_eventOnVideoUnavailable;
    bool m_bPlayingVideo = false;
    bool m_bClosed = false;
    bool m_bRewarded = false;
    std::string m_szLogValue;

    static inline EventEx::Type<> onVideoUnavailable;
    static constexpr std::array<float, 4> REWARD_VIDEO_COOLTIMES = {0.f, 3.f, 30.f, 60.f};
    static constexpr float REWARD_VIDEO_COOL_INIT_TIME = 60.f;
    static inline EventEx::Type<int, float> onLimitRewardedTime;
    static inline int s_iRewardedIndex = 0;
    static inline float s_fFirstRewardedTime = 0.f;
    static constexpr const char* EventRvPlayStart = "RewardVideo_StartedPlay";
    static constexpr const char* EventRvPlayFailed = "RewardVideo_FailedPlay";
    static constexpr const char* EventRvRewarded = "RewardVideo_Rewarded";
    static constexpr const char* EventRvTimeLimit = "RewardVideo_TimeLimit";
    static constexpr const char* ParameterRvType = "RewardType";
    static constexpr const char* ParameterButtonName = "ButtonName";

    static UIButtonRV* buttonOnShow() { return s_buttonOnShow.get(); }

    void OnClickOpenVideo();
    bool isRewardFinished() const { return m_bRewarded && !m_isRewardAgain; }

    static bool CheckRewardedTime();
    static void SetRewardedTime();
    static void ShowRewardVideo(UIButtonRV* button);
    static void ClearRewardVideo();
    static void AddRewardButton(UIButtonRV* button);
    static void RemoveRewardButton(UIButtonRV* button);
    static std::string GetRewardLimitText(int index, const std::string& format, const TimeFormat& timeFormat);

    // Tamri::ResetAll: the streak, the shown button and the static events back to the start.
    static void ResetStatics();

protected:
    void OnEnabled() override;
    void OnStart() override;
    void OnDestroyed() override;

    // The listeners (members, so the events know them by object and method).
    void OnAdInitialized();
    void OnReadyVideo();
    void OnNoVideo();
    void OnPressReady();
    void OnPressNotReady();
    void OnRewardedVideo();
    void OnClosedVideo();
    void OnFailedToPlayVideo();

private:
    void LogEvent(const char* name) const;
    static inline engine::Ref<UIButtonRV> s_buttonOnShow;
};

// Explains a refused video with a countdown until the cool-down ends.
class UIPopupRvLimit : public UIPopupBase {
public:
    engine::Ref<engine::ui::Text> m_txtLimitMessage;
    engine::Ref<engine::ui::Text> m_txtRemainTime;
    float m_fCoolEndTime = 0.f;
    int m_iRemainSecs = -1;

    static inline std::string s_szMessageFormat;
    static inline const TimeFormat* s_timeFormat = &TimeFormat::EnglishFullText;
    static inline const TimeFormat* s_timeFormatRemainSec = &TimeFormat::DefaultHours;

    static void SetLimitMessageFormat(const std::string& messageFormat, const TimeFormat& timeFormat,
                                      const TimeFormat& remainSecFormat);

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;

private:
    void OnLimitRewardedTime(int index, float coolEndTime);
    void UpdateRemainTime();
    bool m_bListening = false;
};

// The button with a display of a daily counter (nothing in the game gives it one).
class UIButtonRvDailyCount : public UIButtonRV {
public:
    static constexpr const char* SYMBOL_CUR_VALUE = "CUR_VALUE";
    static constexpr const char* SYMBOL_MAX_VALUE = "MAX_VALUE";

    engine::Ref<engine::GameObject> m_objInCount;
    engine::Ref<engine::GameObject> m_objNoCount;
    engine::Ref<engine::ui::Text> m_txtRemainCount;
    std::string m_szRemainCountFormat = "CUR_VALUE/MAX_VALUE";
    engine::ui::Event<> m_eventOnInCount;
    engine::Ref<engine::ui::Text> m_txtInitTime;
    engine::Ref<engine::ui::Button> m_btnInCount;

    void SetDailyValue(CloudDailyObEncInt* dailyCount);

protected:
    void OnStart() override;
    void OnDestroyed() override;

private:
    void Forget();
    CloudDailyObEncInt* m_dailyCount = nullptr;
    EventEx::On<> m_unsubscribe;
};

} // namespace Tamri::ADX
