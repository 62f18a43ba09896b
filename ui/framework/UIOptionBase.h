#pragma once
// The framework's options popup: effect sounds, music and the frame rate shown through on/off
// toggles, the framework's own cloud backup and restore questions, the language popup and the
// current language's name. Built on the single-instance popup; the game has its own options
// panel and opens this one nowhere.
#include "data/ChildMaker.h"
#include "data/StringLocalizer.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "ui/framework/UIPopupGlobal.h"

namespace Tamri {

class UIOptionBase : public UIPopupGlobal<UIOptionBase> {
public:
    ObjectToggle m_togSound;
    ObjectToggle m_togMusic;
    ObjectToggle m_togFrame;
    int m_iFrameRateHigh = 60;
    int m_iFrameRateLow = 30;
    engine::Ref<engine::ui::Text> m_txtLanguage;
    engine::Ref<engine::GameObject> m_rtContents;

    using UIPopupGlobal<UIOptionBase>::Open;
    void Open(const EventEx::On<>& onClose) override;
    void OnClickSound();
    void OnClickSound(bool on);
    void OnClickMusic();
    void OnClickMusic(bool on);
    void OnClickFrameRate();
    void OnClickFrameRate(bool high);
    virtual void OnClickSave();
    virtual void OnClickLoad();
    void OnClickLanguage();
    void OnClickRecord();
    virtual void OnClickCoupon();
    void OnSound(bool on);
    void OnMusic(bool on);
    void OnFrameRate(int frameRate);
    void OnChangedLanguage(StringLocalizer::LANGUAGE language);

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

} // namespace Tamri
