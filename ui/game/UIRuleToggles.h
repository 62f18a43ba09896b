#pragma once
// One small button per house rule of the options screen. Each binds to one of the game flow's
// stored option settings: a click changes the setting, and the button's marker follows the
// setting whenever it changes, also when it changes elsewhere. The yes/no rules show their marker
// while the rule is off; a bonus-card count button shows its marker while its count is chosen.
// The click operations are wired to the buttons by the scene.
#include "data/Prefs.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "framework/EventEx.h"
#include "framework/GameObjectExtensions.h"
#include "game/PlayManager.h"

namespace Pelmora {

namespace detail {

// A yes/no rule: Setting is the flow's stored option; Self::kObserver names the button's observer.
template<class Self, Tamri::PrefsBool& (*Setting)()> class UIRuleToggle : public engine::Component {
public:
    engine::Ref<engine::GameObject> m_objOn;

    void OnClick() {
        Tamri::PrefsBool& setting = Setting();
        setting.Value(!setting.Value());
    }
    // The marker shows while the rule is off.
    void ShowMarker(bool value) { Tamri::GameObjectExtensions::SafeSetActive(m_objOn, !value); }

protected:
    void OnStart() override {
        Setting().Subscribe(Tamri::EventEx::Bind<Self::kObserver>(static_cast<Self*>(this)), true);
    }
    void OnDestroyed() override {
        Setting().Unsubscribe(Tamri::EventEx::Bind<Self::kObserver>(static_cast<Self*>(this)));
    }
};

} // namespace detail

class UIButtonShakeRule : public detail::UIRuleToggle<UIButtonShakeRule, &PlayManager::isOpenShakeCard> {
public:
    void OnOpenShakeCard(bool value) { ShowMarker(value); }
    static constexpr auto kObserver = &UIButtonShakeRule::OnOpenShakeCard;
};

class UIButtonJokerRule : public detail::UIRuleToggle<UIButtonJokerRule, &PlayManager::stealOnBonusPee> {
public:
    void OnStealOnBonusPee(bool value) { ShowMarker(value); }
    static constexpr auto kObserver = &UIButtonJokerRule::OnStealOnBonusPee;
};

class UIButtonKissRule : public detail::UIRuleToggle<UIButtonKissRule, &PlayManager::stealOnKiss> {
public:
    void OnStealOnKiss(bool value) { ShowMarker(value); }
    static constexpr auto kObserver = &UIButtonKissRule::OnStealOnKiss;
};

class UIButtonDoubleRule : public detail::UIRuleToggle<UIButtonDoubleRule, &PlayManager::stealOnDouble> {
public:
    void OnStealOnDouble(bool value) { ShowMarker(value); }
    static constexpr auto kObserver = &UIButtonDoubleRule::OnStealOnDouble;
};

class UIButtonCleanRule : public detail::UIRuleToggle<UIButtonCleanRule, &PlayManager::stealOnClean> {
public:
    void OnStealOnClean(bool value) { ShowMarker(value); }
    static constexpr auto kObserver = &UIButtonCleanRule::OnStealOnClean;
};

class UIButtonShakeConfirm : public detail::UIRuleToggle<UIButtonShakeConfirm, &PlayManager::confirmShake> {
public:
    void OnConfirmShake(bool value) { ShowMarker(value); }
    static constexpr auto kObserver = &UIButtonShakeConfirm::OnConfirmShake;
};

// One button of the bonus-card count group.
class UIButtonJokerCount : public engine::Component {
public:
    UIButtonJokerCount() = default;

    engine::Ref<engine::GameObject> m_objOn;
    int m_iBonusPeeCount = 3;

    void OnClick();
    void OnBonusPeeCount(int count);

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

} // namespace Pelmora
