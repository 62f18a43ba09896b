/*
 * Turns requests to tell or ask the player something into calls on static events that popups
 * subscribe to. The level and money checks read PlayManager's current values, return their verdict
 * at once and raise a notice only for a refusal. Subscriptions are static as well, so a registered
 * reset drops them.
 */
#include "game/CommonUI.h"

#include "framework/NetworkStatus.h"
#include "framework/StaticReset.h"
#include "game/PlayManager.h"
#include "game/rules/Defines.h"

namespace Pelmora {

namespace {
const Tamri::StaticReset kResetCommonUI("CommonUI", &CommonUI::ResetStatics, Tamri::StaticReset::Stage::GameFlow);
} // namespace

void CommonUI::ShowNotice(const std::string& newTitle, const std::string& szMessage, const On& onClickOk) {
    if (!onShowNotice.isEmpty()) {
        // The listener receives the callback along with the texts, and the return keeps the
        // fallback below from completing the request a second time.
        onShowNotice.Call(newTitle, szMessage, onClickOk);
        return;
    }
    if (onClickOk) onClickOk.Invoke();
}

void CommonUI::ShowYesNo(const std::string& newTitle, const std::string& szMessage, const On& onClickYes,
                         const On& onClickNo) {
    if (!onShowYesNo.isEmpty()) {
        onShowYesNo.Call(newTitle, szMessage, onClickYes, onClickNo);
        return;
    }
    if (onClickYes) onClickYes.Invoke();
}

void CommonUI::ShowNoticeMoney(const std::string& newTitle, const std::string& szMessage, int64_t iMoney,
                               const On& onClickOk) {
    if (!onShowSpecialNoticeMoney.isEmpty()) {
        onShowSpecialNoticeMoney.Call(newTitle, szMessage, iMoney, onClickOk);
        return;
    }
    if (onClickOk) onClickOk.Invoke();
}

bool CommonUI::CheckUserLevel(int iLevel, const On& onConfirmNotEnoughLevel) {
    // The requirement is inclusive: a player of level 10 passes a check for 10 and fails one for
    // 11.
    if (PlayManager::userLevel().Value() >= iLevel) return true;
    ShowNotice(Defines::Text::NOT_ENOUGH_USER_LEVEL,
               Defines::Text::Format(Defines::Text::NEED_LEVEL_FORMAT, {std::to_string(iLevel)}),
               onConfirmNotEnoughLevel);
    return false;
}

bool CommonUI::CheckUserMoney(int64_t iNeedMoney, const On& onConfirmNotEnoughMoney) {
    if (PlayManager::playerMoney().Value() >= iNeedMoney) return true;
    // A subscribed listener replaces the plain notice. It is given just the text, so the confirm
    // callback belongs to the notice path alone.
    if (onFailedNotEnoughMoney.isEmpty()) {
        ShowNotice(Defines::Text::NOT_ENOUGH_USER_MONEY,
                   Defines::Text::Format(Defines::Text::NEED_MONEY_FORMAT, {Defines::Text::ToKorean(iNeedMoney)}),
                   onConfirmNotEnoughMoney);
    } else {
        onFailedNotEnoughMoney.Call(Defines::Text::NOT_ENOUGH_USER_MONEY);
    }
    return false;
}

void CommonUI::ShowRvUnavailable() {
    // Being offline and having no video loaded yet call for different advice, so the network state
    // picks the message.
    const bool online = Tamri::NetworkStatus::currentStatus.value() != Tamri::NetworkReachability::NotReachable;
    ShowNotice(Defines::Text::RV_UNAVAILABLE_TITLE,
               online ? Defines::Text::RV_LOADING_MESSAGE : Defines::Text::CHECK_NETWORK_CONNECTION_MESSAGE, {});
}

void CommonUI::ShowAttendance(const On& onConfirm) {
    if (!onShowAttendance.isEmpty()) {
        onShowAttendance.Call(onConfirm);
        return;
    }
    if (onConfirm) onConfirm.Invoke();
}

// Each event declared in the class has its line here; a new event needs one too, or its listeners
// outlive the reset.
void CommonUI::ResetStatics() {
    onShowNotice.DeleteAll();
    onShowYesNo.DeleteAll();
    onShowSpecialNoticeMoney.DeleteAll();
    onFailedWithdrawCooltime.DeleteAll();
    onFailedNotEnoughMoney.DeleteAll();
    onShowLotto.DeleteAll();
    onShowAttendance.DeleteAll();
}

} // namespace Pelmora
