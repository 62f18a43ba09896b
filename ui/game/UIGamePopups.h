#pragma once
// The popups that answer the board and the flow during and around a hand: go or stop, the super
// bet and its banner, chongtong, the shake question and alert, the card choice and the type
// choice of the September animal, the result screens, bankruptcy, level-up, not enough money,
// the pause on the clock's time-out during a hand and a lotto prize item.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Routine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "framework/EventEx.h"
#include "game/rules/Card.h"
#include "game/rules/CardOpenSpace.h"
#include "game/rules/Combination.h"
#include "game/rules/Level.h"
#include "game/rules/ResultInfo.h"
#include "services/UIButtonShare.h"
#include "ui/framework/UIPopupPause.h"
#include "ui/framework/UISpinner.h"
#include "ui/game/UIPopups.h"

namespace Pelmora {

class UserDeck;
class UserHand;

// Puts the cards into the card slots in order (slots beyond the cards keep what they showed).
void FillSlots(std::vector<CardSelection>& slots, const CardList& cards,
               const std::function<std::function<void()>(Card*)>& onSelect = {});

// ---------------------------------------------------------------- go/stop and super bet

class UIPopupGoStop : public UIPopupBase {
public:
    engine::Ref<engine::ui::Text> m_txtTitle, m_txtMoney, m_txtGoCount;
    engine::Ref<engine::GameObject> m_objSeeThroughEnemyCards, m_objSeeThroughDeckCard;
    engine::Ref<engine::GameObject> m_objInfoFrame, m_objShowButton;
    Tamri::EventEx::Type<> m_onClickGo, m_onClickStop;

    void OnChoiceGoStop(UserDeck* deckChoice, UserDeck* deckOther, On onSelectGo, On onSelectStop);
    void OnClickGo();
    void OnClickStop();
    void OnSeeThroughEnemyCards(bool shown);
    void OnSeeThroughDeckCard(bool shown);
    void OnAdWatchSeeThrough();
    void OnAdWatchSeeThroughDeck();
    void OnAdWatchUnavailable();
    void OnClickDetail();
    void OnClickShowInfo(bool bShow) { ShowInfo(bShow); }
    void ShowInfo(bool bShow);

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

class UIPopupSuperBet : public UIPopupBase {
public:
    std::vector<engine::Ref<engine::ui::Text>> m_txtSuperBet, m_txtSuperBetMulti;
    void OnSuperBet(int iSuperBet, int iSuperBetMulti);
    void OnClickPass();
    void OnWatchAd(bool bRewarded);
    void OnAdUnavailable();

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

class UIPopupMultiSuperBet : public engine::Component {
public:
    static inline Tamri::EventEx::Type<Tamri::EventEx::On<>> onMultiSuperBet;

    engine::Ref<engine::GameObject> m_objRoot;
    float m_fDuration = 3.f;
    float m_fEndTime = -1.f;
    Tamri::EventEx::Type<> m_onFinished;

    static void ShowMultiSuperBet(const Tamri::EventEx::On<>& onFinished);
    void OnMultiSuperBet(Tamri::EventEx::On<> onFinished);
    void StopEffect();

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;
};

// ---------------------------------------------------------------- choices

class UIPopupChongtong : public UIPopupBase {
public:
    std::vector<CardSelection> m_cards;
    engine::Ref<engine::GameObject> m_objWin, m_objLose;
    Tamri::EventEx::Type<bool> m_onConfirm;

    void OnChongtong(CombiInfoPtr combiInfo, bool bPlayerWin, Tamri::EventEx::On<bool> onConfirm);
    void Initialize(const CardList& cards, bool bPlayerWin, const Tamri::EventEx::On<bool>& onConfirm);
    void OnClickGo();
    void OnClickStop();

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

class UIPopupShakeAsk : public UIPopupBase {
public:
    std::vector<CardSelection> m_cards;
    CardRef m_cardShake;
    void OnChoiceShake(Card* card);
    void OnClickYes();
    void OnClickNo();

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

class UIPopupShakeAlert : public UIPopupBase {
public:
    std::vector<CardSelection> m_cards;
    CardRef m_cardShake;
    float m_fDuration = 1.f;
    void OnAlertShake(UserHand* hand, Card* card);
    engine::Routine CoFinishAlert();

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

class UIPopupCardChoice : public UIPopupBase {
public:
    std::vector<CardSelection> m_cards;
    void OnAskCardChoice(CardList cards);
    void Initialize(const CardList& cards, const std::function<void(Card*)>& onSelect);

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

class UIPopupCardTypeChoice : public UIPopupBase {
public:
    CardSelection m_card;
    CardRef m_cardType;
    void OnChoiceCardType(Card* newCard);
    void OnClickMung() { ChoiceCardType(Card::TYPE::MUNG); }
    void OnClickPee() { ChoiceCardType(Card::TYPE::PEE_DOUBLE); }
    void ChoiceCardType(Card::TYPE newType);

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

// ---------------------------------------------------------------- results

class UIResult : public UIPopupBase {
public:
    engine::Ref<engine::ui::Text> m_txtBetMoney, m_txtScore, m_txtMoney;
    void SetBetMoney(int64_t bet);
    void SetScore(int score, int multiplier);
    void SetEarnMoney(int64_t money);
    virtual void OnClickOk();
    virtual void OnClickDetail() {}
    void OnAdUnavailable();
};

class UIResultWin : public UIResult {
public:
    static inline Tamri::EventEx::Type<int, int64_t, Tamri::EventEx::On<>> onPlayerWinEffect;
    engine::Ref<engine::GameObject> m_objEnemyBankruptcy, m_objBestScore, m_objAdButton;
    engine::Ref<Tamri::UIButtonShare> m_btnShare;

    void OnPlayerWin(ResultInfo info);
    void OnFinishedWinEffect();
    void OnClickOk() override;
    void OnClickDetail() override;
    void OnClickLand();
    void OnWatchAd(bool bRewarded);

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

class UIResultLose : public UIResult {
public:
    enum class MODE : int { LOTTO = 0, RECOVER = 1 };
    engine::Ref<engine::GameObject> m_objLottoButton, m_objRecoverButton;
    MODE m_eMode = MODE::LOTTO;

    void OnPlayerLose(ResultInfo info);
    void SetMode(MODE mode);
    void OnClickDetail() override;
    void OnWatchAdRestore(bool bRewarded);

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

// ---------------------------------------------------------------- money and level

class UIPopupBankruptcy : public UIPopupBase {
public:
    engine::Ref<engine::ui::Text> m_txtMessage;
    engine::Ref<engine::GameObject> m_objLottoButton;

    void Open() override;
    void OnClickNo();
    void OnWatchAdRestore();
    void OnAdUnavailable();
    void OnPlayerMoney(Tamri::ObEncLong& money);
    // Shows the lotto button exactly while the count is above 0 (an observer for a lotto count;
    // the game keeps none, so the button keeps its scene state).
    void OnLottoRemainCount(Tamri::ObInt& count);

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

class UIPopupLevelUp : public UIPopupOk {
public:
    engine::Ref<engine::ui::Text> m_txtLevel, m_txtMessage2;
    void OnChangedLevel(std::shared_ptr<const Level> preLevel, std::shared_ptr<const Level> newLevel, On onClickOk);

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

// Asks for more money; opened by CommonUI::onFailedNotEnoughMoney with its title.
class UIPopupNotEnoughMoney : public UIPopupBase {
public:
    engine::Ref<engine::ui::Text> m_txtTitle;
    void Initialize(std::string newTitle);
    void OnWatchAd(bool) {}
    void OnAdUnavailable();

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

// The framework's pause popup, answering the clock's time-out only while a hand is being played.
class UIPopupPauseGostop : public Tamri::UIPopupPause {
public:
    void OnTimeOut() override;
};

// One prize of a lotto spinner: its amount in Korean units.
class UILottoItem : public Tamri::UISequentialSpinItem {
public:
    engine::Ref<engine::ui::Text> m_txtName;
    void Initialize(int64_t iReward);
};

} // namespace Pelmora
