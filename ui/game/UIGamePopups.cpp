/*
 * Connects events raised by the board and the play flow to popups, and carries the player's
 * answers back. A handler stores what the answer will need, such as a callback or a card, fills
 * the texts and slots and opens the popup; the click handler then closes it and calls PlayManager,
 * PlayBoard or the stored callback. Handlers are added in OnStart and removed in OnDestroyed with
 * the same Bind expression, so both lists must be changed together. Popups close before they
 * answer, because the answer may lead straight to the next question.
 */
#include "ui/game/UIGamePopups.h"

#include <algorithm>

#include "data/TextFormat.h"
#include "engine/Time.h"
#include "framework/GameObjectExtensions.h"
#include "framework/MonoCoroutine.h"
#include "game/CommonUI.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "game/rules/CardGroup.h"
#include "game/rules/Defines.h"
#include "game/rules/UserDeck.h"
#include "game/rules/UserHand.h"
#include "ui/game/UIInGame.h"
#include "ui/game/UIUserDeck.h"
#include "ui/game/UiKit.h"

namespace Pelmora {

using Tamri::EventEx::Bind;
using On = Tamri::EventEx::On<>;

// ---------------------------------------------------------------- card slots

void FillSlots(std::vector<CardSelection>& slots, const CardList& cards,
               const std::function<std::function<void()>(Card*)>& onSelect) {
    // The smaller size bounds the loop, so neither list is read past its end: 4 slots and 3 cards
    // fill slots 0 to 2 and leave slot 3 untouched.
    const size_t n = std::min(slots.size(), cards.size());
    for (size_t i = 0; i < n; ++i) {
        Card* c = cards[i].get();
        // A null entry is skipped without closing the gap, since card i belongs to slot i: {a,
        // null, b} fills slots 0 and 2.
        if (!c) continue;
        // onSelect is a factory: it runs now, once per card, and the function it returns is what
        // the slot receives. Popups that only display cards pass no factory and the slot gets an
        // empty function.
        slots[i].Initialize(c, onSelect ? onSelect(c) : std::function<void()>());
    }
}

// ---------------------------------------------------------------- go/stop

void UIPopupGoStop::OnStart() {
    PlayBoard::onChoiceGoStop.Add(Bind<&UIPopupGoStop::OnChoiceGoStop>(this));
    PlayBoard::isSeeThroughEnemyCards.AddObserver(Bind<&UIPopupGoStop::OnSeeThroughEnemyCards>(this), true);
    CardDeck::isSeeThroughDeckCard.AddObserver(Bind<&UIPopupGoStop::OnSeeThroughDeckCard>(this), true);
}

void UIPopupGoStop::OnDestroyed() {
    PlayBoard::onChoiceGoStop.Delete(Bind<&UIPopupGoStop::OnChoiceGoStop>(this));
    PlayBoard::isSeeThroughEnemyCards.DelObserver(Bind<&UIPopupGoStop::OnSeeThroughEnemyCards>(this));
    CardDeck::isSeeThroughDeckCard.DelObserver(Bind<&UIPopupGoStop::OnSeeThroughDeckCard>(this));
}

void UIPopupGoStop::OnChoiceGoStop(UserDeck* deckChoice, UserDeck* deckOther, On onSelectGo, On onSelectStop) {
    // Both decks are needed for the score, so if either is gone the popup closes before new
    // callbacks are stored.
    if (!engine::IsAlive(deckChoice) || !engine::IsAlive(deckOther)) {
        Close();
        return;
    }
    // The callbacks are stored before Open, so a click finds the pair that belongs to this
    // question.
    m_onClickGo.Set(onSelectGo);
    m_onClickStop.Set(onSelectStop);
    // Shows the count that choosing go would lead to, hence the + 1: a deck with one go so far
    // shows 2.
    if (engine::ui::Text* t = m_txtGoCount.get())
        t->text = std::to_string(deckChoice->goCount().Value() + 1) + Defines::Text::GO;
    if (engine::ui::Text* t = m_txtMoney.get()) {
        int score = 0;
        int64_t multi = 0;
        // score and multi are output arguments, filled by reference.
        UserDeck::CalcScore(deckChoice, deckOther, score, multi);
        // The amount is built one factor at a time through Saturate::Mul, as overflow in a plain
        // signed product is undefined. A bet of 100, score 7, multi 2 and total bet multiplier 3
        // give 700, 1400 and then 4200.
        int64_t money = Saturate::Mul(PlayManager::currentBet(), score);
        money = Saturate::Mul(money, multi);
        money = Saturate::Mul(money, PlayBoard::totalBetMultiplier());
        t->text = Defines::Text::GetEarnMoney(money);
    }
    Open();
    // The info frame is brought back for each question, so one folded away during the last
    // question does not stay hidden.
    ShowInfo(true);
}

void UIPopupGoStop::OnClickGo() {
    // The callback is copied out first, so the call below no longer depends on the member, which a
    // new question could overwrite. OnClickStop does the same.
    const On go = m_onClickGo.Get();
    Close();
    go.Invoke();
    PlayManager::playRecord().IncGoCount();
}

void UIPopupGoStop::OnClickStop() {
    const On stop = m_onClickStop.Get();
    Close();
    stop.Invoke();
    PlayManager::playRecord().IncStopCount();
}

void UIPopupGoStop::OnSeeThroughEnemyCards(bool shown) {
    // The flag is inverted: the object is active only while the enemy cards are not shown.
    Tamri::GameObjectExtensions::SafeSetActive(m_objSeeThroughEnemyCards, !shown);
}

void UIPopupGoStop::OnSeeThroughDeckCard(bool shown) {
    Tamri::GameObjectExtensions::SafeSetActive(m_objSeeThroughDeckCard, !shown);
    // Showing the deck card also folds the info frame away and brings up the show button. The
    // reverse change does not unfold it; that takes OnClickShowInfo or the next question.
    if (shown) ShowInfo(false);
}

void UIPopupGoStop::OnAdWatchSeeThrough() { PlayManager::ReqRvSeeThroughEnemyCards(); }
void UIPopupGoStop::OnAdWatchSeeThroughDeck() { PlayManager::ReqRvSeeThroughDeckCard(); }
void UIPopupGoStop::OnAdWatchUnavailable() { CommonUI::ShowRvUnavailable(); }

void UIPopupGoStop::OnClickDetail() {
    if (PlayBoard* board = PlayBoard::instance()) UIUserDeck::onDeckDetail.Call(board->playerDeck());
}

// The frame and the show button take opposite states, so the button is there whenever the frame is
// folded.
void UIPopupGoStop::ShowInfo(bool bShow) {
    Tamri::GameObjectExtensions::SafeSetActive(m_objInfoFrame, bShow);
    Tamri::GameObjectExtensions::SafeSetActive(m_objShowButton, !bShow);
}

// ---------------------------------------------------------------- super bet

void UIPopupSuperBet::OnStart() { PlayManager::onSuperBet.Add(Bind<&UIPopupSuperBet::OnSuperBet>(this)); }
void UIPopupSuperBet::OnDestroyed() { PlayManager::onSuperBet.Delete(Bind<&UIPopupSuperBet::OnSuperBet>(this)); }

void UIPopupSuperBet::OnSuperBet(int iSuperBet, int iSuperBetMulti) {
    Tamri::GameObjectExtensions::SetTextAll(m_txtSuperBet, std::to_string(iSuperBet) + Defines::Text::MULTIPLIER);
    // The second label shows the product, not the bare factor: a super bet of 2 with a multi of 3
    // shows 2 and 6. The cast comes before the multiplication, so the product is computed in 64
    // bits.
    Tamri::GameObjectExtensions::SetTextAll(
        m_txtSuperBetMulti,
        std::to_string(static_cast<int64_t>(iSuperBetMulti) * iSuperBet) + Defines::Text::MULTIPLIER);
    Open();
}

void UIPopupSuperBet::OnClickPass() {
    Close();
    PlayManager::OnPassSuperBet();
}

void UIPopupSuperBet::OnWatchAd(bool bRewarded) {
    // Without a reward the popup stays open, so the player can still pass or try the ad again.
    if (!bRewarded) return;
    Close();
    // PlayManager::OnMultiSuperBet is passed as the callback for the banner's end, so the flow
    // goes on after the effect and not during it.
    UIPopupMultiSuperBet::ShowMultiSuperBet(On(&PlayManager::OnMultiSuperBet));
}

void UIPopupSuperBet::OnAdUnavailable() { CommonUI::ShowRvUnavailable(); }

void UIPopupMultiSuperBet::ShowMultiSuperBet(const On& onFinished) {
    // With no banner listening nobody would ever report the end, so the callback is invoked
    // directly and the flow does not stall.
    if (onMultiSuperBet.isEmpty()) {
        onFinished.Invoke();
        return;
    }
    onMultiSuperBet.Call(onFinished);
}

void UIPopupMultiSuperBet::OnMultiSuperBet(On onFinished) {
    // The end is an absolute engine time that OnUpdate compares against: started at 10 with the
    // default duration of 3, the banner ends at 13.
    m_fEndTime = static_cast<float>(engine::Time::time()) + m_fDuration;
    m_onFinished.Set(onFinished);
    Tamri::GameObjectExtensions::SafeSetActive(m_objRoot, true);
}

void UIPopupMultiSuperBet::OnUpdate() {
    // A negative end time means that no banner is running. Without the first test StopEffect would
    // run again every frame after the end.
    if (m_fEndTime > 0.f && static_cast<float>(engine::Time::time()) >= m_fEndTime) StopEffect();
}

void UIPopupMultiSuperBet::StopEffect() {
    Tamri::GameObjectExtensions::SafeSetActive(m_objRoot, false);
    // The idle mark is set before the callback runs, so a banner started from within the callback
    // keeps its own end time.
    m_fEndTime = -1.f;
    // The callback is copied and the member emptied before the call, so it runs once per banner.
    // Emptying it after the call would also drop a callback stored by a banner started meanwhile.
    const On finished = m_onFinished.Get();
    m_onFinished.DeleteAll();
    finished.Invoke();
}

void UIPopupMultiSuperBet::OnStart() {
    // Used here to reach the idle state: root hidden, end time negative. It comes before the
    // subscription, so it cannot cut off a banner that was just requested.
    StopEffect();
    onMultiSuperBet.Add(Bind<&UIPopupMultiSuperBet::OnMultiSuperBet>(this));
}

void UIPopupMultiSuperBet::OnDestroyed() { onMultiSuperBet.Delete(Bind<&UIPopupMultiSuperBet::OnMultiSuperBet>(this)); }

// ---------------------------------------------------------------- chongtong

void UIPopupChongtong::OnStart() { PlayBoard::onChongtong.Add(Bind<&UIPopupChongtong::OnChongtong>(this)); }
void UIPopupChongtong::OnDestroyed() { PlayBoard::onChongtong.Delete(Bind<&UIPopupChongtong::OnChongtong>(this)); }

void UIPopupChongtong::OnChongtong(CombiInfoPtr combiInfo, bool bPlayerWin, Tamri::EventEx::On<bool> onConfirm) {
    if (!combiInfo) return;
    const CardList* cards = combiInfo->cards();
    // A combination without a card list is passed on as an empty list, so the popup still opens
    // and can take the answer.
    Initialize(cards ? *cards : CardList(), bPlayerWin, onConfirm);
}

void UIPopupChongtong::Initialize(const CardList& cards, bool bPlayerWin, const Tamri::EventEx::On<bool>& onConfirm) {
    m_onConfirm.Set(onConfirm);
    FillSlots(m_cards, cards);
    Tamri::GameObjectExtensions::SafeSetActive(m_objWin, bPlayerWin);
    Tamri::GameObjectExtensions::SafeSetActive(m_objLose, !bPlayerWin);
    Open();
}

// Answers with false where OnClickStop answers with true, so the flag handed to the callback means
// stop.
void UIPopupChongtong::OnClickGo() {
    const auto confirm = m_onConfirm.Get();
    Close();
    confirm.Invoke(false);
}

void UIPopupChongtong::OnClickStop() {
    const auto confirm = m_onConfirm.Get();
    Close();
    confirm.Invoke(true);
}

// ---------------------------------------------------------------- shake

void UIPopupShakeAsk::OnStart() {
    PlayBoard::onChoiceShake.Add(Bind<&UIPopupShakeAsk::OnChoiceShake>(this));
    // The popup starts closed and is opened by OnChoiceShake.
    Close();
}
void UIPopupShakeAsk::OnDestroyed() { PlayBoard::onChoiceShake.Delete(Bind<&UIPopupShakeAsk::OnChoiceShake>(this)); }

void UIPopupShakeAsk::OnChoiceShake(Card* card) {
    // Kept for OnClickYes and OnClickNo, which both act on this card.
    m_cardShake = card;
    PlayBoard* board = PlayBoard::instance();
    if (!engine::IsAlive(card) || !board) return;
    UserHand* hand = board->playerHand();
    if (!hand) return;
    // The slots show what GetCardNoList finds in the player's hand for this card's number, not
    // just the card itself.
    auto list = CardExtension::GetCardNoList(&hand->cards(), card->number());
    if (!list || list->empty()) return;
    FillSlots(m_cards, *list);
    Open();
}

void UIPopupShakeAsk::OnClickYes() {
    Close();
    // Yes requests the shake and no a plain throw, both for the stored card. If the reference no
    // longer yields a card, no request is made.
    if (Card* c = m_cardShake.get()) PlayManager::ReqShake(c);
}

void UIPopupShakeAsk::OnClickNo() {
    Close();
    if (Card* c = m_cardShake.get()) PlayManager::ReqThrowCard(c);
}

void UIPopupShakeAlert::OnStart() {
    PlayBoard::onAlertShake.Add(Bind<&UIPopupShakeAlert::OnAlertShake>(this));
    Close();
}
void UIPopupShakeAlert::OnDestroyed() { PlayBoard::onAlertShake.Delete(Bind<&UIPopupShakeAlert::OnAlertShake>(this)); }

void UIPopupShakeAlert::OnAlertShake(UserHand* hand, Card* card) {
    m_cardShake = card;
    if (!engine::IsAlive(card) || !engine::IsAlive(hand)) return;
    auto list = CardExtension::GetCardNoList(&hand->cards(), card->number());
    if (!list || list->empty()) return;
    FillSlots(m_cards, *list);
    Open();
    StartRoutine(CoFinishAlert());
}

// The alert asks nothing: it stays up for m_fDuration, 1 second by default, then closes and
// requests the throw by itself. The card is read after the wait, so m_cardShake must not change
// while the routine runs.
engine::Routine UIPopupShakeAlert::CoFinishAlert() {
    co_yield Tamri::MonoCoroutine::CoWaitForSeconds(m_fDuration);
    Close();
    if (Card* c = m_cardShake.get()) PlayManager::ReqThrowCard(c);
}

// ---------------------------------------------------------------- card choices

void UIPopupCardChoice::OnStart() {
    PlayBoard::onAskCardChoice.Add(Bind<&UIPopupCardChoice::OnAskCardChoice>(this));
    Close();
}
void UIPopupCardChoice::OnDestroyed() {
    PlayBoard::onAskCardChoice.Delete(Bind<&UIPopupCardChoice::OnAskCardChoice>(this));
}

void UIPopupCardChoice::OnAskCardChoice(CardList cards) {
    // Any card picked in a slot is reported to PlayBoard; Initialize itself knows nothing of the
    // receiver.
    Initialize(cards, [](Card* c) { PlayBoard::OnSelectCard(c); });
}

void UIPopupCardChoice::Initialize(const CardList& cards, const std::function<void(Card*)>& onSelect) {
    // The slot functions hold a reference that is checked at the click instead of a bare this,
    // because they may be kept longer than the popup lives.
    engine::Ref<UIPopupCardChoice> self(this);
    // Two functions are nested here: the outer one runs once for each filled slot, and the inner
    // one it returns runs when that slot is picked. Each inner one holds its own card.
    FillSlots(m_cards, cards, [self, onSelect](Card* c) -> std::function<void()> {
        CardRef ref(c);
        return [self, onSelect, ref] {
            // The popup closes before the pick is reported, so a further choice that onSelect
            // opens in this same popup is not closed again.
            if (UIPopupCardChoice* p = self.get()) p->Close();
            if (onSelect) onSelect(ref.get());
        };
    });
    Open();
}

void UIPopupCardTypeChoice::OnStart() {
    PlayBoard::onChoiceCardType.Add(Bind<&UIPopupCardTypeChoice::OnChoiceCardType>(this));
}
void UIPopupCardTypeChoice::OnDestroyed() {
    PlayBoard::onChoiceCardType.Delete(Bind<&UIPopupCardTypeChoice::OnChoiceCardType>(this));
}

void UIPopupCardTypeChoice::OnChoiceCardType(Card* newCard) {
    m_cardType = newCard;
    // The card is only displayed, with an empty select function; the answer comes from OnClickMung
    // or OnClickPee.
    m_card.Initialize(newCard, {});
    Open();
}

void UIPopupCardTypeChoice::ChoiceCardType(Card::TYPE newType) {
    Close();
    Card* c = m_cardType.get();
    // The type is set before the request, so PlayManager receives a card that already has its
    // chosen type.
    if (c) c->SetType(newType);
    PlayManager::ReqSelectCardType(c);
}

// ---------------------------------------------------------------- results

void UIResult::SetBetMoney(int64_t bet) {
    if (engine::ui::Text* t = m_txtBetMoney.get()) t->text = Defines::Text::GetBetMoney(bet);
}
void UIResult::SetScore(int score, int multiplier) {
    if (engine::ui::Text* t = m_txtScore.get()) t->text = Defines::Text::GetScore(score, multiplier);
}
void UIResult::SetEarnMoney(int64_t money) {
    if (engine::ui::Text* t = m_txtMoney.get()) t->text = Defines::Text::GetEarnMoney(money);
}
// The plain way out of a result: close, then ask for the game to be finished. UIResultWin extends
// it, UIResultLose uses it as it is.
void UIResult::OnClickOk() {
    Close();
    PlayManager::ReqFinishGame();
}
void UIResult::OnAdUnavailable() { CommonUI::ShowRvUnavailable(); }

void UIResultWin::OnStart() { PlayBoard::onPlayerWin.Add(Bind<&UIResultWin::OnPlayerWin>(this)); }
void UIResultWin::OnDestroyed() { PlayBoard::onPlayerWin.Delete(Bind<&UIResultWin::OnPlayerWin>(this)); }

// Fills the screen but does not open it. The win effect gets the total score, the money and a
// callback, and OnFinishedWinEffect opens the popup once that callback is invoked.
void UIResultWin::OnPlayerWin(ResultInfo info) {
    Tamri::GameObjectExtensions::SafeSetActive(m_objEnemyBankruptcy, false);
    // The ad button is offered only when the hand was not a super bet.
    Tamri::GameObjectExtensions::SafeSetActive(m_objAdButton, !PlayBoard::isSuperBet());
    SetScore(info.score(), info.multiplier());
    SetBetMoney(info.betMoney());
    SetEarnMoney(info.earnMoeny());
    if (Tamri::UIButtonShare* share = m_btnShare.get()) {
        const bool bigWin = PlayBoard::isBigWin();
        // The share button appears only for a big win, and its message, with score and money, is
        // built only then.
        share->gameObject().SetActive(bigWin);
        if (bigWin)
            share->Initialize(Defines::Text::Format(Defines::Text::SHARE_WIN_RESULT_MESSAGE_FORMAT(),
                                                    {std::to_string(info.score()),
                                                     Tamri::LongExtensions::ToStringKorean(info.earnMoeny())}),
                              Defines::Text::SHARE_WIN_RESULT_SUBJECT, Defines::Text::SHARE_WIN_RESULT_TITLE,
                              Defines::Store::MARKET_URL());
    }
    // The comparison is strict: with a top score of 500, a total of 500 shows no best mark and 501
    // does. It needs a record that does not yet include this hand, or the mark would never appear.
    Tamri::GameObjectExtensions::SafeSetActive(m_objBestScore,
                                               PlayManager::playRecord().topScore() < info.totalScore());
    onPlayerWinEffect.Call(info.totalScore(), info.earnMoeny(), On(Bind<&UIResultWin::OnFinishedWinEffect>(this)));
}

void UIResultWin::OnFinishedWinEffect() {
    // Enemy money is read when the effect ends, not when the win arrives, so the mark follows the
    // balance at that moment.
    Tamri::GameObjectExtensions::SafeSetActive(m_objEnemyBankruptcy, PlayManager::enemyMoney().Value() <= 0);
    Open();
}

void UIResultWin::OnClickOk() {
    UIResult::OnClickOk();
    Tamri::GameObjectExtensions::SafeSetActive(m_objEnemyBankruptcy, false);
}

void UIResultWin::OnClickDetail() {
    if (PlayBoard* board = PlayBoard::instance()) UIUserDeck::onDeckDetail.Call(board->playerDeck());
}

void UIResultWin::OnClickLand() {
    // The mode changes before the game is finished, so whatever the finish request sets off
    // already finds the LAND mode.
    UIInGame::currentMode.value(UIInGame::MODE::LAND);
    OnClickOk();
}

void UIResultWin::OnWatchAd(bool bRewarded) {
    if (!bRewarded) return;
    Close();
    // After a rewarded ad the prize request takes the place of the finish request that OnClickOk
    // would make.
    PlayManager::ReqRvWinPrize();
}

void UIResultLose::OnStart() { PlayBoard::onPlayerLose.Add(Bind<&UIResultLose::OnPlayerLose>(this)); }
void UIResultLose::OnDestroyed() { PlayBoard::onPlayerLose.Delete(Bind<&UIResultLose::OnPlayerLose>(this)); }

void UIResultLose::OnPlayerLose(ResultInfo info) {
    Open();
    SetScore(info.score(), info.multiplier());
    SetBetMoney(info.betMoney());
    // The amount is negated for display: 5000 in the result is shown as -5000.
    SetEarnMoney(-info.earnMoeny());
    // RECOVER needs both money left and a total score of at least 1000. A total of 1000 with money
    // left gives RECOVER; 999, or a balance of 0, gives LOTTO.
    SetMode(PlayManager::playerMoney().Value() > 0 && info.totalScore() >= 1000 ? MODE::RECOVER : MODE::LOTTO);
}

void UIResultLose::SetMode(MODE mode) {
    m_eMode = mode;
    Tamri::GameObjectExtensions::SafeSetActive(m_objLottoButton, mode == MODE::LOTTO);
    Tamri::GameObjectExtensions::SafeSetActive(m_objRecoverButton, mode == MODE::RECOVER);
}

void UIResultLose::OnClickDetail() {
    // The detail is the enemy's deck here, while the win screen shows the player's, so either
    // screen explains the hand that won.
    if (PlayBoard* board = PlayBoard::instance()) UIUserDeck::onDeckDetail.Call(board->enemyDeck());
}

void UIResultLose::OnWatchAdRestore(bool bRewarded) {
    if (!bRewarded) return;
    Close();
    PlayManager::ReqRvRestoreLoss();
}

// ---------------------------------------------------------------- bankruptcy and level-up

void UIPopupBankruptcy::OnStart() {
    PlayManager::playerMoney().AddObserver(Bind<&UIPopupBankruptcy::OnPlayerMoney>(this), true);
    PlayManager::onUserBankruptcy.Add(Bind<&UIPopupBankruptcy::Open>(this));
}

void UIPopupBankruptcy::OnDestroyed() {
    PlayManager::playerMoney().DelObserver(Bind<&UIPopupBankruptcy::OnPlayerMoney>(this));
    PlayManager::onUserBankruptcy.Delete(Bind<&UIPopupBankruptcy::Open>(this));
}

void UIPopupBankruptcy::Open() {
    const int64_t def = PlayManager::defaultGameMoney();
    // PreValue is used because the current balance is already the bankrupt one; the decision and
    // the message need the balance before that change.
    const int64_t before = PlayManager::playerMoney().PreValue();
    // With a default of 100, a former balance of 80 or 100 is restored at once without a popup,
    // and one of 500 opens it.
    if (def >= before) {
        OnClickNo();
        return;
    }
    // The base class must be named, as a plain Open() would call this override again without end.
    UIPopupBase::Open();
    if (engine::ui::Text* t = m_txtMessage.get())
        t->text = Defines::Text::Format(Defines::Text::BANKRUPTCY_MESSAGE_FORMAT,
                                        {Defines::Text::GetMoneyText(before), Defines::Text::GetMoneyText(def)});
}

// The popup is not closed here: the restored money reaches OnPlayerMoney, which closes it as soon
// as the balance is above 0. The flow goes on through the callback passed along.
void UIPopupBankruptcy::OnClickNo() { PlayManager::RestorePlayerMoney(On(&PlayManager::ReqReadyOrTitle)); }
void UIPopupBankruptcy::OnWatchAdRestore() { PlayManager::ReqRvRestoreBankruptcy(); }
void UIPopupBankruptcy::OnAdUnavailable() { CommonUI::ShowRvUnavailable(); }

void UIPopupBankruptcy::OnPlayerMoney(Tamri::ObEncLong& money) {
    if (isOpend() && money.Value() > 0) Close();
}

void UIPopupBankruptcy::OnLottoRemainCount(Tamri::ObInt& count) {
    Tamri::GameObjectExtensions::SafeSetActive(m_objLottoButton, count.Value() > 0);
}

void UIPopupLevelUp::OnStart() { PlayManager::onChangedLevel.Add(Bind<&UIPopupLevelUp::OnChangedLevel>(this)); }
void UIPopupLevelUp::OnDestroyed() { PlayManager::onChangedLevel.Delete(Bind<&UIPopupLevelUp::OnChangedLevel>(this)); }

void UIPopupLevelUp::OnChangedLevel(std::shared_ptr<const Level> preLevel, std::shared_ptr<const Level> newLevel,
                                    On onClickOk) {
    // Without a new level both numbers are 0, which also keeps the bet message below empty.
    const int no = newLevel ? newLevel->no() : 0;
    const int64_t bet = newLevel ? newLevel->betMoney() : 0;
    std::string message;
    // The bet message appears only if the bet rises: from 100 to 200 it is built, while from 100
    // to 100, or with no former level, it stays empty.
    if (preLevel && preLevel->betMoney() < bet)
        message = Defines::Text::Format(Defines::Text::BET_MONEY_MESSAGE_FORMAT, {Defines::Text::GetBetMoney(bet)});
    const std::string title = std::to_string(no);
    UIPopupOk::Open(title, message, onClickOk);
    if (engine::ui::Text* t = m_txtLevel.get()) t->text = title;
    // The second message is blanked at each level-up, so no text left in the scene shows through.
    if (engine::ui::Text* t = m_txtMessage2.get()) t->text.clear();
}

// ---------------------------------------------------------------- not enough money, pause, lotto

void UIPopupNotEnoughMoney::OnStart() {
    CommonUI::onFailedNotEnoughMoney.Add(Bind<&UIPopupNotEnoughMoney::Initialize>(this));
}
void UIPopupNotEnoughMoney::OnDestroyed() {
    CommonUI::onFailedNotEnoughMoney.Delete(Bind<&UIPopupNotEnoughMoney::Initialize>(this));
}

void UIPopupNotEnoughMoney::Initialize(std::string newTitle) {
    if (engine::ui::Text* t = m_txtTitle.get()) t->text = newTitle;
    Open();
}

void UIPopupNotEnoughMoney::OnAdUnavailable() { CommonUI::ShowRvUnavailable(); }

void UIPopupPauseGostop::OnTimeOut() {
    // A time-out outside a running hand is dropped, so it does not reach the pause popup's own
    // handling.
    if (PlayBoard::isPlaying()) Tamri::UIPopupPause::OnTimeOut();
}

void UILottoItem::Initialize(int64_t iReward) {
    if (engine::ui::Text* t = m_txtName.get())
        t->text = Tamri::LongExtensions::ToStringKorean(iReward) + Defines::Text::CURRENCY;
    // Both marks are reset with the new reward, so an item used again does not carry over its last
    // state.
    SetRewarded(false);
    SetSelected(false);
}

} // namespace Pelmora
