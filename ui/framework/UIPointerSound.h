#pragma once
// Sounds on UI controls. UIPointerSound plays a one-shot clip per pointer notification on its
// object's audio source (after relaying the notification as UIPointerEvent does). UIClickSound
// and UIToggleSound only hook themselves up: their handlers are empty.
// None of them consults the music and sounds switches.
#include <functional>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/audio/Audio.h"
#include "engine/res/Resources.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "ui/framework/UIPointerEvent.h"

namespace Tamri {

// A list of pointer-event entries on an object, each calling its callback with the event data.
class UIEventTrigger : public engine::Component, public engine::ui::IPointerDownHandler {
public:
    enum class EventTriggerType { PointerDown };
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerDown;
        std::function<void(engine::ui::PointerEventData&)> callback;
    };
    std::vector<std::shared_ptr<Entry>> triggers;

    void OnPointerDown(engine::ui::PointerEventData& e) override;
};

class UIClickSound : public engine::Component {
public:
    std::shared_ptr<engine::AudioClip> m_audioClip;
    bool m_bIsPress = false;

    void PlayClickSound() {}
    void PlayPressSound(engine::ui::PointerEventData&) {}

protected:
    void OnStart() override;

private:
    engine::Ref<engine::ui::Button> _button;
    engine::Ref<UIEventTrigger> _trigger;
    std::shared_ptr<UIEventTrigger::Entry> _triggerEntry;
};

class UIToggleSound : public engine::Component {
public:
    std::shared_ptr<engine::AudioClip> m_audioClip;
    bool m_bPlaySoundOnDeselect = false;

    void PlayToggleSound(bool) {}

protected:
    void OnStart() override;
};

class UIPointerSound : public UIPointerEvent {
public:
    std::shared_ptr<engine::AudioClip> m_audioClipOnPointerDown;
    std::shared_ptr<engine::AudioClip> m_audioClipOnPointerUp;
    std::shared_ptr<engine::AudioClip> m_audioClipOnPointerEnter;
    std::shared_ptr<engine::AudioClip> m_audioClipOnPointerExit;

    // The object's audio source, fetched on first use; none when it has none.
    engine::AudioSource* audioSource();

    void OnPointerDown(engine::ui::PointerEventData& e) override;
    void OnPointerUp(engine::ui::PointerEventData& e) override;
    void OnPointerEnter(engine::ui::PointerEventData& e) override;
    void OnPointerExit(engine::ui::PointerEventData& e) override;

protected:
    void OnCreate() override;

private:
    void Play(const std::shared_ptr<engine::AudioClip>& clip);
    engine::Ref<engine::AudioSource> m_audioSource;
};

} // namespace Tamri
