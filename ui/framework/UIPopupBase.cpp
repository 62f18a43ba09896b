/*
 * Runs the open and close cycle of a popup around the active state of its root object, which alone
 * decides whether the popup counts as open. Open stores the callback, shows the root, plays the
 * sound and takes the pause; CloseImpl undoes this and calls the callback last. CloseOnFirstRun
 * settles the state a popup has at its first run.
 */
#include "ui/framework/UIPopupBase.h"

#include "engine/GameObject.h"

#include "data/SoundManager.h"
#include "data/SoundObject.h"

namespace Tamri {

bool UIPopupBase::isOpend() const {
    const engine::GameObject* root = m_objRoot.get();
    return root && root->activeSelf();
}

void UIPopupBase::OnCreate() {
    if (!m_objRoot) m_objRoot = &gameObject();
}

void UIPopupBase::OnDestroyed() {
    // Destroying an open popup drops its close callback without running it, but still releases the
    // pause.
    m_onClose.DeleteAll();
    m_pauseHandler.Resume();
}

void UIPopupBase::Open(const EventEx::On<>& onClose) {
    m_onClose.Set(onClose);
    engine::GameObject* root = m_objRoot.get();
    if (!root) return;
    if (!isStarted()) {
        // Served before the first run: the first run keeps the popup open. A root the scene
        // shows already counts as opened now, so it holds its pause like any open popup.
        m_bOpenedBeforeStart = true;
        if (root->activeSelf() && m_bPauseOnOpen) m_pauseHandler.Pause();
    }
    if (root->activeSelf()) return;
    root->SetActive(true);
    PlaySoundOpen();
    if (m_bPauseOnOpen) m_pauseHandler.Pause();
}

void UIPopupBase::Close() { CloseImpl(true); }
void UIPopupBase::CloseSilently() { CloseImpl(false); }

void UIPopupBase::CloseImpl(bool withSound) {
    engine::GameObject* root = m_objRoot.get();
    if (!root || !root->activeSelf()) return;
    root->SetActive(false);
    if (withSound) PlaySoundClose();
    // Root and pause are released before the callback: a callback that reopens the popup would
    // otherwise find it still open, or lose its new pause to this Resume.
    m_pauseHandler.Resume();
    // A copy: the callback may open this popup again and replace the chain.
    const EventEx::Type<> onClose = m_onClose;
    onClose.Call();
}

void UIPopupBase::CloseOnFirstRun() {
    // A popup opened and closed again before its first run has the flag set but a hidden root, so
    // it takes the path below.
    if (m_bOpenedBeforeStart && isOpend()) {
        m_bOpenedBeforeStart = false;
        return;
    }
    m_bOpenedBeforeStart = false;
    CloseSilently();
}

void UIPopupBase::PlaySoundOpen() {
    if (m_audioOpen) {
        PlaySound(m_audioOpen);
        return;
    }
    if (m_bPlayDefaultSound && SoundManager::IsInstantiated())
        if (auto* sm = SoundManager::Instance()) sm->PlayEffectOpen();
}

void UIPopupBase::PlaySoundClose() {
    if (m_audioClose) {
        PlaySound(m_audioClose);
        return;
    }
    if (m_bPlayDefaultSound && SoundManager::IsInstantiated())
        if (auto* sm = SoundManager::Instance()) sm->PlayEffectClose();
}

void UIPopupBase::PlaySound(const std::shared_ptr<engine::AudioClip>& clip) {
    if (!clip) return;
    if (SoundObject* so = m_soundObject.get()) {
        so->PlayOnce(clip);
        return;
    }
    if (!SoundManager::IsInstantiated()) return;
    if (auto* sm = SoundManager::Instance()) {
        // The close clip comes through here too, so a delay of 0.2 applies to both clips; zero or
        // less plays at once.
        if (m_fOpenSoundDelay > 0.f) sm->PlayEffectDelayed(clip, m_fOpenSoundDelay);
        else sm->PlayEffect(clip);
    }
}

} // namespace Tamri
