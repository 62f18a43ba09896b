#pragma once
// The pause popup, opened when the player comes back after a long absence (the clock's
// time-out), and the language popup.
//
// The pause popup holds a pause token of its own while open, beside the base's (taken only with
// m_bPauseOnOpen); every way of closing it gives game time back. When a rewarded video or an
// interstitial ends it closes silently, since the time-out can fire while an advertisement covers
// the game. The advertising layer, which owns those events, raises onAdClosed at each of them.
#include "framework/TimeManager.h"
#include "ui/framework/UIPopupGlobal.h"

namespace Tamri {

class UIPopupPause : public UIPopupBase {
public:
    TimeManager::PauseHandler m_pauseHandler;

    using UIPopupBase::Open;
    void Open(const EventEx::On<>& onClose) override;
    void Close() override;
    void CloseSilently() override;
    // Listener of TimeManager::onTimeOut.
    virtual void OnTimeOut();
    // Raised by the advertising layer when a rewarded video closes or an interstitial is dismissed.
    static inline EventEx::Type<> onAdClosed;
    // Listener of onAdClosed.
    void OnClosedRewardVideo() { CloseSilently(); }

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

class UIPopupLanguage : public UIPopupGlobal<UIPopupLanguage> {
protected:
    void OnStart() override { CloseOnFirstRun(); }
};

} // namespace Tamri
