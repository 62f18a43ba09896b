#include "ui/framework/UIPopupPause.h"

namespace Tamri {

void UIPopupPause::Open(const EventEx::On<>& onClose) {
    m_pauseHandler.Pause();
    UIPopupBase::Open(onClose);
}

void UIPopupPause::Close() {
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
    // The advertising manager's close events (onClosedVideo, onInterstitialDismissed) are not
    // declared yet; OnClosedRewardVideo is subscribed to them once they are.
}

void UIPopupPause::OnDestroyed() {
    TimeManager::onTimeOut.Delete(EventEx::Bind<&UIPopupPause::OnTimeOut>(this));
    m_pauseHandler.Resume();
    UIPopupBase::OnDestroyed();
}

} // namespace Tamri
