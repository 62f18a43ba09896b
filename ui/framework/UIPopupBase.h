#pragma once
// The framework's popup base: shows and hides a root object, plays an open and a close sound,
// can hold a pause of game time while open, and runs the close callback of the current opening
// after it has closed (so a callback may open the same popup again).
//
// Opening an open popup only replaces its close callback. Closing a closed popup does nothing.
// Sounds: the popup's own clip on its own sound object (at once), else through the framework
// sound manager when it exists (delayed by m_fOpenSoundDelay when above 0); without an own clip
// and with m_bPlayDefaultSound, the manager's default open or close clip.
#include <memory>
#include <string>

#include "engine/Object.h"
#include "engine/res/Resources.h"
#include "framework/CachedMonoBehaviour.h"
#include "framework/EventEx.h"
#include "framework/TimeManager.h"

namespace Tamri {

class SoundObject;

class UIPopupBase : public CachedMonoBehaviour {
public:
    std::string m_szName;
    engine::Ref<engine::GameObject> m_objRoot;
    engine::Ref<SoundObject> m_soundObject;
    float m_fOpenSoundDelay = 0.f;
    std::shared_ptr<engine::AudioClip> m_audioOpen;
    std::shared_ptr<engine::AudioClip> m_audioClose;
    bool m_bPlayDefaultSound = true;
    bool m_bPauseOnOpen = false;
    EventEx::Type<> m_onClose;
    TimeManager::PauseHandler m_pauseHandler;

    const std::string& popupName() const { return m_szName; }
    // True while the root object is active.
    bool isOpend() const;

    void Open() { Open(EventEx::On<>()); }
    virtual void Open(const EventEx::On<>& onClose);
    virtual void Close();
    virtual void CloseSilently();
    virtual void PlaySoundOpen();
    virtual void PlaySoundClose();
    virtual void PlaySound(const std::shared_ptr<engine::AudioClip>& clip);

protected:
    void OnCreate() override;
    void OnDestroyed() override;
    // Hides the popup when it first runs, unless it was opened before that (then it stays open).
    void CloseOnFirstRun();

    // Opened between its creation and its first run.
    bool m_bOpenedBeforeStart = false;

private:
    void CloseImpl(bool withSound);
};

} // namespace Tamri
