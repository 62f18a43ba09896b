#pragma once
// The game's options panel. While it shows, the game is paused (one pause token, however often it
// is opened). It switches effect sounds and music (the stored "SOUNDS" and "MUSIC" switches), the
// frame rate between a high and a low value (the unstored FrameRateManager::currentFrameRate),
// asks before a cloud backup or restore and hands a yes to the game flow, and opens the records
// window. Every scene object is optional.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Text.h"
#include "framework/TimeManager.h"

namespace Pelmora {

class UIOption : public engine::Component {
public:
    UIOption() = default;

    engine::Ref<engine::GameObject> m_objRoot;
    engine::Ref<engine::GameObject> m_objButton;
    engine::Ref<engine::GameObject> m_objSoundOff;
    engine::Ref<engine::GameObject> m_objMusicOff;
    engine::Ref<engine::GameObject> m_objFrameRateDown;
    // The current frame rate as a number (optional): the button reads the rate it runs at.
    engine::Ref<engine::ui::Text> m_txtFrameRate;
    int m_iFrameRateHigh = 60;
    int m_iFrameRateLow = 30;
    engine::Ref<engine::GameObject> m_rtContents; // the panel's scrolling contents (its rectangle)
    bool m_bShow = false;
    Tamri::TimeManager::PauseHandler m_pauseHandler;

    void Open() { Show(true); }
    void Close() { Show(false); }
    void Show(bool bShow);

    void OnClickSound();
    void OnClickMusic();
    void OnClickFrameRate();
    void OnClickSave();
    void OnClickLoad();
    void onClickRecord();
    void OnClickLevelUp() {}
    void OnClickMoneyUp() {}

    void OnSound(bool on);
    void OnMusic(bool on);
    void OnFrameRate(int frameRate);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;
};

} // namespace Pelmora
