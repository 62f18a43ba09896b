/*
 * Holds game time while the pause popup is open and opens it on the time-out event. It takes and
 * releases the pause itself, whatever m_bPauseOnOpen says. The event listeners are added in
 * OnStart and removed in OnDestroyed.
 */
#include "ui/framework/UIPopupPause.h"

#include "framework/StaticReset.h"

namespace Tamri {

namespace {
const StaticReset kResetUIPopupPause(
    "UIPopupPause", [] { UIPopupPause::onAdClosed.DeleteAll(); }, StaticReset::Stage::UIFramework);
} // namespace

void UIPopupPause::Open(const EventEx::On<>& onClose) {
    m_pauseHandler.Pause();
    UIPopupBase::Open(onClose);
}

void UIPopupPause::Close() {
    // Comes before the base call, which returns early when the popup is already hidden.
    m_pauseHandler.Resume();
    UIPopupBase::Close();
}

void UIPopupPause::CloseSilently() {
    m_pauseHandler.Resume();
    UIPopupBase::CloseSilently();
}

void UIPopupPause::OnTimeOut() { Open(); }

void UIPopupPause::OnStart() {
    CloseOnFirstRun();
    TimeManager::onTimeOut.Add(EventEx::Bind<&UIPopupPause::OnTimeOut>(this));
    onAdClosed.Add(EventEx::Bind<&UIPopupPause::OnClosedRewardVideo>(this));
}

void UIPopupPause::OnDestroyed() {
    TimeManager::onTimeOut.Delete(EventEx::Bind<&UIPopupPause::OnTimeOut>(this));
    onAdClosed.Delete(EventEx::Bind<&UIPopupPause::OnClosedRewardVideo>(this));
    m_pauseHandler.Resume();
    UIPopupBase::OnDestroyed();
}

} // namespace Tamri
