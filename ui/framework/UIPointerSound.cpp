/*
 * Connects UI controls to their sound handlers and plays the clips of UIPointerSound. The click
 * and toggle components attach a listener in OnStart, while UIPointerSound overrides the four
 * pointer handlers, relays each notification first and then plays its clip. UIEventTrigger carries
 * the press variant of the click sound.
 */
#include "ui/framework/UIPointerSound.h"

#include "engine/GameObject.h"

namespace Tamri {

void UIEventTrigger::OnPointerDown(engine::ui::PointerEventData& e) {
    // Loops over a copy, so a callback may add or remove entries; the shared pointers keep each
    // entry alive until the loop ends.
    const auto entries = triggers;
    for (const auto& entry : entries)
        if (entry && entry->eventID == EventTriggerType::PointerDown && entry->callback) entry->callback(e);
}

void UIClickSound::OnStart() {
    // The flag selects the moment: the button's completed click, or the pointer going down, which
    // needs no button.
    if (!m_bIsPress) {
        _button = gameObject().GetComponent<engine::ui::Button>();
        if (auto* b = _button.get()) b->onClick.AddListener([this] { PlayClickSound(); });
        return;
    }
    _trigger = gameObject().GetComponent<UIEventTrigger>();
    // An existing trigger is reused, so its other entries stay in place beside the new one.
    if (!_trigger) _trigger = gameObject().AddComponent<UIEventTrigger>();
    _triggerEntry = std::make_shared<UIEventTrigger::Entry>();
    _triggerEntry->eventID = UIEventTrigger::EventTriggerType::PointerDown;
    _triggerEntry->callback = [this](engine::ui::PointerEventData& data) { PlayPressSound(data); };
    if (auto* t = _trigger.get()) t->triggers.push_back(_triggerEntry);
}

void UIToggleSound::OnStart() {
    if (auto* t = gameObject().GetComponent<engine::ui::Toggle>())
        t->onValueChanged.AddListener([this](bool on) { PlayToggleSound(on); });
}

engine::AudioSource* UIPointerSound::audioSource() {
    // While no source is found the reference stays empty, so the next call searches again.
    if (!m_audioSource) m_audioSource = gameObject().GetComponent<engine::AudioSource>();
    return m_audioSource.get();
}

void UIPointerSound::OnCreate() {
    if (auto* src = audioSource()) {
        src->playOnAwake = false;
        src->Stop();
    }
}

void UIPointerSound::Play(const std::shared_ptr<engine::AudioClip>& clip) {
    // A notification without a clip is silent.
    if (!clip) return;
    if (auto* src = audioSource()) src->PlayOneShot(clip);
}

void UIPointerSound::OnPointerDown(engine::ui::PointerEventData& e) {
    UIPointerEvent::OnPointerDown(e);
    Play(m_audioClipOnPointerDown);
}
void UIPointerSound::OnPointerUp(engine::ui::PointerEventData& e) {
    UIPointerEvent::OnPointerUp(e);
    Play(m_audioClipOnPointerUp);
}
void UIPointerSound::OnPointerEnter(engine::ui::PointerEventData& e) {
    UIPointerEvent::OnPointerEnter(e);
    Play(m_audioClipOnPointerEnter);
}
void UIPointerSound::OnPointerExit(engine::ui::PointerEventData& e) {
    UIPointerEvent::OnPointerExit(e);
    Play(m_audioClipOnPointerExit);
}

} // namespace Tamri
