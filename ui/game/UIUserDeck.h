#pragma once
// Each player's captured-card panel (sliding money, total score, go, shake and ppeok counters),
// the detail panel of a deck, and the small board buttons and counters.
#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "framework/DelayValue.h"
#include "framework/EventEx.h"
#include "framework/ObservableTypes.h"
#include "framework/TimeManager.h"
#include "game/PlaySpeed.h"
#include "game/rules/Calculator.h"

namespace Pelmora {

class UserDeck;

class UITextCounter : public engine::Component {
public:
    engine::Ref<engine::GameObject> m_objDisabled;
    bool m_bHideDisabled = false;
    engine::Ref<engine::GameObject> m_objEnabled;
    engine::Ref<engine::ui::Text> m_txtCount;
    bool m_bHideCount = false;
    void SetCounter(int count);
};

// A text that differs by store build; this build shows the Android one.
class UITextPlatforms : public engine::Component {
public:
    engine::Ref<engine::ui::Text> Target;
    std::string Text_Android;
    std::string Text_Onestroe;
    std::string Text_IOS;

    const std::string& CurrentText() const { return Text_Android; }

protected:
    void OnStart() override;
};

class UIUserDeck : public engine::Component {
public:
    static inline Tamri::EventEx::Type<UserDeck*> onDeckDetail;

    engine::Ref<engine::ui::Text> m_txtMoney;
    engine::Ref<engine::ui::Text> m_txtScore;
    engine::Ref<UITextCounter> m_txtGo, m_txtShake, m_txtShit;
    Tamri::DelayValue m_delayMoney;
    engine::Ref<UserDeck> m_userDeck;

    void OnMoney(Tamri::ObEncLong& money);
    void OnScore(Tamri::ObEncInt& score);
    void OnGo(Tamri::ObEncInt& go);
    void OnShake(Tamri::ObEncInt& count);
    void OnShit(Tamri::ObEncInt& count);
    void ApplyTotalScore(int score, int goCount);
    void OnClickDetail();

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;

private:
    bool m_bObserving = false;
};

class UIDeckDetail : public engine::Component {
public:
    engine::Ref<engine::GameObject> m_objRoot;
    engine::Ref<engine::ui::Text> m_txtTitle;
    // One row per card group: the group's cards and its text.
    CalculatorText m_calcTextGwang, m_calcTextMung, m_calcTextDdee, m_calcTextPee;
    engine::Ref<engine::ui::Text> m_txtExtraCombi, m_txtEnemyBak, m_txtScore;
    bool m_bShow = false;
    Tamri::TimeManager::PauseHandler m_pauseHandler;

    void Open(UserDeck* deck);
    void Initialize(UserDeck* deck);
    void Show(bool show);
    void OnClickClose() { Show(false); }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;
};

// Says whose turn it is: shows the player's mark during the player's turn and the computer's mark
// during the computer's (also when no card of the hand matches the table), neither otherwise.
class UITurnMarker : public engine::Component {
public:
    engine::Ref<engine::GameObject> m_objPlayer;
    engine::Ref<engine::GameObject> m_objEnemy;
    void Apply();

protected:
    void OnLateUpdate() override { Apply(); }
};

class UIButtonAuto : public engine::Component {
public:
    engine::Ref<engine::GameObject> m_objActive;
    void OnClickAuto();
    void OnChangedAuto(Tamri::ObEncBool& on);

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

class UIButtonPlaySpeed : public engine::Component {
public:
    SPEED m_eSpeed = SPEED::SPEED_FAST;
    engine::Ref<engine::GameObject> m_objOn;
    void OnClick();
    void OnPlaySpeed(SPEED speed);

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

} // namespace Pelmora
