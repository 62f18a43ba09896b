/*
 * Shows the game's messages and passes the player's answer back to whoever asked. A request
 * arrives as an event at UIPopupManager, which picks the popup, supplies the texts and hands over
 * the callback. The popup stores the callback, fills its texts and only then shows its root
 * through UIPopupBase::Open. A button click later fetches the stored callback, closes the popup
 * and invokes it, which lets the board or the game flow continue. The manager's subscriptions are
 * bound to its own address, so OnDestroyed has to undo those of both OnCreate and OnStart.
 */
#include "ui/game/UIPopups.h"

#include "data/SoundObject.h"
#include "framework/GameObjectExtensions.h"
#include "game/CommonUI.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "game/rules/Defines.h"
#include "services/UIRequestReview.h"

namespace Pelmora {

using Tamri::EventEx::Bind;

// ---------------------------------------------------------------- base

void UIPopupBase::OnCreate() {
    // A popup without an assigned root switches its own game object on and off.
    if (!m_objRoot) m_objRoot = &gameObject();
}

// Read from the root itself rather than from a separate flag, so it stays right when other code
// switches the root; without a root the popup counts as closed.
bool UIPopupBase::isOpend() const {
    const engine::GameObject* root = m_objRoot.get();
    return root != nullptr && root->activeSelf();
}

void UIPopupBase::Open() {
    if (engine::GameObject* root = m_objRoot.get()) {
        root->SetActive(true);
        // Sibling order counts only under the same parent, so the root is moved here and, when it
        // is a separate object, the popup's own object is moved as well.
        root->transform().SetAsLastSibling();
        // The popup opened last draws above every other popup and panel of its layer.
        if (root != &gameObject()) transform().SetAsLastSibling();
    }
    if (Tamri::SoundObject* s = m_soundObject.get()) s->PlayOnce(m_audioOpen);
}

// The closing sound does not depend on the root's state, so closing a hidden popup still plays it.
void UIPopupBase::Close() {
    Tamri::GameObjectExtensions::SafeSetActive(m_objRoot, false);
    if (Tamri::SoundObject* s = m_soundObject.get()) s->PlayOnce(m_audioClose);
}

// ---------------------------------------------------------------- OK, Yes/No, money

void UIPopupOk::Open(const std::string& szTitle, const std::string& szMessage, const On& onClick) {
    // An empty title or message leaves the text already on the popup, from the scene or from the
    // previous opening.
    if (engine::ui::Text* t = m_txtTitle.get(); t && !szTitle.empty()) t->text = szTitle;
    if (engine::ui::Text* t = m_txtMessage.get(); t && !szMessage.empty()) t->text = szMessage;
    m_onClick.Set(onClick);
    UIPopupBase::Open();
}

void UIPopupOk::OnClickOk() {
    // Fetched into a local before closing: the callback may open this same popup again, which
    // stores a new callback in m_onClick while the old one is still running.
    const On callback = m_onClick.Get();
    Close();
    callback.Invoke();
}

void UIPopupYesNo::Open(const std::string& szTitle, const std::string& szMessage, const On& onClickYes,
                        const On& onClickNo) {
    // Stored before the base call, because that call already shows the popup. Yes takes the OK
    // slot, so the Yes answer runs through OnClickOk.
    m_onClickNo.Set(onClickNo);
    UIPopupOk::Open(szTitle, szMessage, onClickYes);
}

void UIPopupYesNo::OnClickNo() {
    const On callback = m_onClickNo.Get();
    Close();
    callback.Invoke();
}

// Amount and colour are set first, so the popup appears with them in place. The sign alone picks
// the colour: -500 gets LOSS_COLOR, 0 and 500 get GAIN_COLOR.
void UIPopupOkMoney::Open(const std::string& szTitle, const std::string& szMessage, const On& onClick, int64_t iMoney) {
    if (engine::ui::Text* t = m_txtMoney.get()) {
        t->text = Defines::Text::GetEarnMoney(iMoney);
        t->color = iMoney < 0 ? LOSS_COLOR : GAIN_COLOR;
    }
    UIPopupOk::Open(szTitle, szMessage, onClick);
}

// ---------------------------------------------------------------- manager

void UIPopupManager::OnCreate() {
    // Subscribed at creation, apart from the rest, so a special money notice can be answered
    // before OnStart has run.
    CommonUI::onShowSpecialNoticeMoney.Add(Bind<&UIPopupManager::OpenSpecialOkMoneyPopup>(this));
}

void UIPopupManager::OnStart() {
    // The flag is not reset anywhere, so a second OnStart adds no further subscriptions.
    if (m_bSubscribed) return;
    m_bSubscribed = true;
    CommonUI::onShowNotice.Add(Bind<&UIPopupManager::OpenOkPopup>(this));
    CommonUI::onShowYesNo.Add(Bind<&UIPopupManager::OpenYesNoPopup>(this));
    PlayBoard::onDraw.Add(Bind<&UIPopupManager::OnDrawGame>(this));
    PlayBoard::onFirstShit.Add(Bind<&UIPopupManager::OnFirstShit>(this));
    PlayBoard::onThreeShit.Add(Bind<&UIPopupManager::OnThreeShit>(this));
    PlayManager::onRvWinPrize.Add(Bind<&UIPopupManager::OnRvWinPrize>(this));
    PlayManager::onRvRestoreLoss.Add(Bind<&UIPopupManager::OnRvRestoreLoss>(this));
    PlayManager::onRvRestoreBankruptcy.Add(Bind<&UIPopupManager::OnRvRestoreBankruptcy>(this));
    Tamri::UIRequestReview::onRequestStoreReview.Add(Bind<&UIPopupManager::OnRequestReview>(this));
}

// A handler left behind would be called on a destroyed manager. A subscription added in OnCreate
// or OnStart needs its matching Delete here.
void UIPopupManager::OnDestroyed() {
    CommonUI::onShowSpecialNoticeMoney.Delete(Bind<&UIPopupManager::OpenSpecialOkMoneyPopup>(this));
    CommonUI::onShowNotice.Delete(Bind<&UIPopupManager::OpenOkPopup>(this));
    CommonUI::onShowYesNo.Delete(Bind<&UIPopupManager::OpenYesNoPopup>(this));
    PlayBoard::onDraw.Delete(Bind<&UIPopupManager::OnDrawGame>(this));
    PlayBoard::onFirstShit.Delete(Bind<&UIPopupManager::OnFirstShit>(this));
    PlayBoard::onThreeShit.Delete(Bind<&UIPopupManager::OnThreeShit>(this));
    PlayManager::onRvWinPrize.Delete(Bind<&UIPopupManager::OnRvWinPrize>(this));
    PlayManager::onRvRestoreLoss.Delete(Bind<&UIPopupManager::OnRvRestoreLoss>(this));
    PlayManager::onRvRestoreBankruptcy.Delete(Bind<&UIPopupManager::OnRvRestoreBankruptcy>(this));
    Tamri::UIRequestReview::onRequestStoreReview.Delete(Bind<&UIPopupManager::OnRequestReview>(this));
}

// The caller may be waiting for its confirmation, so a missing popup must not swallow it.
void UIPopupManager::OpenOkPopup(std::string title, std::string message, On onClickOk) {
    if (UIPopupOk* p = m_uiPopupOk.get()) p->Open(title, message, onClickOk);
    else onClickOk.Invoke();
}

// Without the popup only the Yes callback runs; onClickNo is dropped.
void UIPopupManager::OpenYesNoPopup(std::string title, std::string message, On onClickYes, On onClickNo) {
    if (UIPopupYesNo* p = m_uiPopupYesNo.get()) p->Open(title, message, onClickYes, onClickNo);
    else onClickYes.Invoke();
}

void UIPopupManager::OpenOkMoneyPopup(std::string title, std::string message, int64_t money, On onConfirm) {
    if (UIPopupOkMoney* p = m_uiPopupOkMoney.get()) p->Open(title, message, onConfirm, money);
    else onConfirm.Invoke();
}

// Uses its own popup object and does not fall back to the ordinary money popup when that object is
// missing.
void UIPopupManager::OpenSpecialOkMoneyPopup(std::string title, std::string message, int64_t money, On onConfirm) {
    if (UIPopupOkMoney* p = m_uiSpecialPopupOkMoney.get()) p->Open(title, message, onConfirm, money);
    else onConfirm.Invoke();
}

void UIPopupManager::OnDrawGame(On confirm) {
    // The number shown grows by two per counted draw: a count of 0 gives 2, 1 gives 4 and 3 gives
    // 8. The count is widened before the multiplication, so the sum is done in 64 bits.
    const int64_t multi = 2 * static_cast<int64_t>(PlayBoard::nagariCount().Value()) + 2;
    OpenOkPopup(Defines::Text::DRAW_POPUP_TITLE,
                Defines::Text::Format(Defines::Text::DRAW_POPUP_MESSAGE_FORMAT, {std::to_string(multi)}), confirm);
}

void UIPopupManager::OnFirstShit(int64_t money, On confirm) {
    OpenOkMoneyPopup(Defines::Text::FIRST_SHIT_POPUP_TITLE, Defines::Text::FIRST_SHIT_POPUP_MESSAGE, money, confirm);
}

void UIPopupManager::OnThreeShit(int64_t money, On confirm) {
    OpenOkMoneyPopup(Defines::Text::THREE_SHIT_POPUP_TITLE, Defines::Text::THREE_SHIT_POPUP_MESSAGE, money, confirm);
}

// The event brings an amount but no callback, so the handler supplies the next step itself: the
// game is finished only once the player confirms.
void UIPopupManager::OnRvWinPrize(int64_t money) {
    OpenOkMoneyPopup(Defines::Text::RV_DOUBLE_WIN_PRIZE_TITLE, Defines::Text::RV_DOUBLE_WIN_PRIZE_MESSAGE, money,
                     On([] { PlayManager::ReqFinishGame(); }));
}

void UIPopupManager::OnRvRestoreLoss(int64_t money) {
    OpenOkMoneyPopup(Defines::Text::RV_RESTORE_LOSS_TITLE, Defines::Text::RV_RESTORE_LOSS_MESSAGE, money,
                     On([] { PlayManager::ReqFinishGame(); }));
}

// Unlike the two handlers above, confirming here asks for the ready state or the title instead of
// finishing a game.
void UIPopupManager::OnRvRestoreBankruptcy(int64_t money) {
    OpenOkMoneyPopup(Defines::Text::RV_RESTORE_BANKRUPTCY_TITLE, Defines::Text::RV_RESTORE_BANKRUPTCY_MESSAGE, money,
                     On([] { PlayManager::ReqReadyOrTitle(); }));
}

// Only a yes reaches the requester; a no gets an empty callback.
void UIPopupManager::OnRequestReview(On onReview) {
    OpenYesNoPopup(Defines::Text::REQUEST_REVIEW_TITLE, Defines::Text::REQUEST_REVIEW_MESSAGE, onReview, On());
}

} // namespace Pelmora
