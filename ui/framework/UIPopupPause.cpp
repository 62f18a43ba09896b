#include "ui/framework/UIPopupPause.h"

#include "services/AdManager.h"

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
    ADX::AdManager::onClosedVideo.Add(EventEx::Bind<&UIPopupPause::OnClosedRewardVideo>(this));
    ADX::AdManager::onInterstitialDismissed.Add(EventEx::Bind<&UIPopupPause::OnClosedRewardVideo>(this));
}

void UIPopupPause::OnDestroyed() {
    TimeManager::onTimeOut.Delete(EventEx::Bind<&UIPopupPause::OnTimeOut>(this));
    ADX::AdManager::onClosedVideo.Delete(EventEx::Bind<&UIPopupPause::OnClosedRewardVideo>(this));
    ADX::AdManager::onInterstitialDismissed.Delete(EventEx::Bind<&UIPopupPause::OnClosedRewardVideo>(this));
    m_pauseHandler.Resume();
    UIPopupBase::OnDestroyed();
}

} // namespace Tamri
