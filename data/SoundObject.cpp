/*
 * Plays clips through engine audio sources and ties them to stored on/off switches, one for each
 * TYPE. A switch keeps its state in PlayerPrefs and calls its observers when it changes; a sound
 * object picks the switch of its m_eType on creation, applies the state once and then follows it
 * through OnToggleSound. SoundObject drives a single source, while SoundObjectGroup shares out
 * several, moving them between a waiting stack and a playing list. Both must collect their sources
 * before the base OnCreate runs, because that already calls OnToggleSound.
 */
#include "data/SoundObject.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"
#include "platform/Settings.h"

namespace Tamri {

namespace {
const StaticReset kResetSoundObject("SoundObject", &SoundObjectBase::ResetStatics, StaticReset::Stage::Framework);
} // namespace

void ApplyAudioSettings() {
    // Only turns silence on; a false or absent setting leaves the engine's state as it was.
    if (platform::Settings::GetBool("AUDIO_SILENT", false)) engine::Audio::SetSilent(true);
}

// ---------------------------------------------------------------- switches

const char* SoundObjectBase::TypeName(TYPE t) {
    switch (t) {
    case TYPE::NONE: return "NONE";
    case TYPE::MUSIC: return "MUSIC";
    case TYPE::SOUNDS: return "SOUNDS";
    }
    return "";
}

std::array<SoundObjectBase::Setting, 3>& SoundObjectBase::Settings() {
    // Get uses the TYPE value as an index into this array, so the order here must follow the enum.
    static std::array<Setting, 3> s{Setting("NONE"), Setting("MUSIC"), Setting("SOUNDS")};
    return s;
}

// A switch that was never stored reads as 1, so it starts out on.
bool SoundObjectBase::Setting::isOn() const { return engine::PlayerPrefs::GetInt(m_typeName, 1) > 0; }

void SoundObjectBase::Setting::isOn(bool value) {
    // Observers hear of real changes only. The new state is stored before they are called, so a
    // handler that asks isOn gets the new value.
    if (value == isOn()) return;
    engine::PlayerPrefs::SetInt(m_typeName, value ? 1 : 0);
    onToggle.Call(value);
}

SoundObjectBase::Setting* SoundObjectBase::Get(TYPE type) {
    const int i = static_cast<int>(type);
    // For a type outside 0 to 2 the null result makes IsOn answer false and the setters and
    // observer calls do nothing.
    if (i < 0 || i > 2) return nullptr;
    return &Settings()[static_cast<size_t>(i)];
}

bool SoundObjectBase::IsOn(TYPE type) {
    Setting* s = Get(type);
    return s && s->isOn();
}

void SoundObjectBase::SetOn(TYPE type, bool on) {
    if (Setting* s = Get(type)) s->isOn(on);
}

void SoundObjectBase::AddObserver(TYPE type, const EventEx::On<bool>& handler) {
    if (Setting* s = Get(type)) s->onToggle.Add(handler);
}

void SoundObjectBase::DelObserver(TYPE type, const EventEx::On<bool>& handler) {
    if (Setting* s = Get(type)) s->onToggle.Delete(handler);
}

void SoundObjectBase::ManualSetting(bool on) {
    for (auto& s : Settings()) s.ManualSetting(on);
}

void SoundObjectBase::RestoreSetting() {
    for (auto& s : Settings()) s.RestoreSetting();
}

void SoundObjectBase::ResetStatics() {
    // Drops the handlers only; the stored states stay in PlayerPrefs.
    for (auto& s : Settings()) s.onToggle.DeleteAll();
}

void SoundObjectBase::OnCreate() {
    ApplyAudioSettings();
    RegisteredMonoBehaviour::OnCreate();
    m_setting = Get(m_eType);
    if (m_setting) {
        // The event reports changes only, so the present state is applied by hand first; otherwise
        // a switch that is already off would have no effect on a new object.
        OnToggleSound(m_setting->isOn());
        m_setting->onToggle.Add(EventEx::Bind<&SoundObjectBase::OnToggleSound>(this));
    }
}

void SoundObjectBase::OnDestroyed() {
    RegisteredMonoBehaviour::OnDestroyed();
    // Handlers compare by target and method, so a newly bound one finds the one added in OnCreate.
    // Left in place, it would be called on a destroyed object.
    if (m_setting) m_setting->onToggle.Delete(EventEx::Bind<&SoundObjectBase::OnToggleSound>(this));
}

// ---------------------------------------------------------------- one source

void SoundObject::OnCreate() {
    m_audioSource = gameObject().GetComponent<engine::AudioSource>();
    SoundObjectBase::OnCreate();
}

std::shared_ptr<engine::AudioClip> SoundObject::clip() const { return m_audioSource ? m_audioSource->clip : nullptr; }
bool SoundObject::isPlaying() const { return m_audioSource && m_audioSource->isPlaying(); }
float SoundObject::volume() const { return m_audioSource ? m_audioSource->volume() : 0.f; }
void SoundObject::volume(float v) {
    if (m_audioSource) m_audioSource->volume(v);
}
float SoundObject::pitch() const { return m_audioSource ? m_audioSource->pitch : 1.f; }
void SoundObject::pitch(float p) {
    if (m_audioSource) m_audioSource->pitch = p;
}
bool SoundObject::active() const { return m_audioSource && m_audioSource->enabled(); }
void SoundObject::active(bool on) {
    if (m_audioSource) m_audioSource->SetEnabled(on);
}

void SoundObject::Play() {
    if (m_audioSource) m_audioSource->Play();
}

// Keeps the pitch set earlier, whereas the overload with a volume puts it back to 1.
void SoundObject::PlayOnce(const std::shared_ptr<engine::AudioClip>& c) {
    if (!c || !m_audioSource) return;
    m_audioSource->loop = false;
    m_audioSource->PlayOneShot(c, 1.f);
}

void SoundObject::PlayOnce(const std::shared_ptr<engine::AudioClip>& c, float v) {
    if (!c || !m_audioSource) return;
    m_audioSource->pitch = 1.f;
    m_audioSource->loop = false;
    m_audioSource->PlayOneShot(c, v);
}

void SoundObject::PlayLoop(const std::shared_ptr<engine::AudioClip>& c) {
    if (!c || !m_audioSource) return;
    m_audioSource->clip = c;
    m_audioSource->pitch = 1.f;
    m_audioSource->loop = true;
    m_audioSource->Play();
}

// The volume set here stays on the source for later sounds, unlike the one in PlayOnce, which goes
// with that single shot.
void SoundObject::PlayLoop(const std::shared_ptr<engine::AudioClip>& c, float v) {
    if (!c || !m_audioSource) return;
    m_audioSource->clip = c;
    m_audioSource->volume(v);
    m_audioSource->pitch = 1.f;
    m_audioSource->loop = true;
    m_audioSource->Play();
}

void SoundObject::PlayDelayed(const std::shared_ptr<engine::AudioClip>& c, float delay) {
    if (!m_audioSource) return;
    m_audioSource->clip = c;
    m_audioSource->PlayDelayed(delay);
}

void SoundObject::Stop() {
    if (!m_audioSource) return;
    m_audioSource->Stop();
    // Lets go of the shared clip, so that this source no longer keeps it loaded.
    m_audioSource->clip = nullptr;
    m_audioSource->pitch = 1.f;
}

void SoundObject::Pause() {
    if (m_audioSource) m_audioSource->Pause();
}

void SoundObject::UnPause() {
    if (m_audioSource) m_audioSource->UnPause();
}

void SoundObject::OnToggleSound(bool on) {
    if (!m_audioSource) return;
    m_audioSource->SetEnabled(on);
    // Only looping music is started again: loop is still true after PlayLoop, while PlayOnce has
    // cleared it.
    if (on && m_eType == TYPE::MUSIC && m_audioSource->loop) m_audioSource->Play();
}

// ---------------------------------------------------------------- group

void SoundObjectGroup::OnCreate() {
    for (auto* s : gameObject().GetComponentsInChildren<engine::AudioSource>(false)) m_lstPlayAudios.emplace_back(s);
    // Moves the collected sources from the playing list to the waiting stack, so the group begins
    // with all of them free and inactive. The base OnCreate then activates it if its switch is on.
    OnToggleSound(false);
    SoundObjectBase::OnCreate();
}

// Switching off resets the listed sources and returns them to the stack; switching on merely
// reactivates the object, and nothing resumes.
void SoundObjectGroup::OnToggleSound(bool on) {
    if (!on) {
        for (auto& r : m_lstPlayAudios) {
            // A reference whose source is gone is not passed on, and disappears with the clear
            // below.
            if (!r) continue;
            r->Stop();
            r->clip = nullptr;
            r->pitch = 1.f;
            m_stackWaitAudios.push_back(r);
        }
        m_lstPlayAudios.clear();
    }
    gameObject().SetActive(on);
}

// Finds a free source, lets the callback start it and returns it, or null when the group is
// inactive, no source is free or the callback refuses. Waiting sources go first; once the stack is
// empty, the first listed source that has finished is reused. With two sources, a third call while
// both still play gives null.
SoundObjectGroup::Source* SoundObjectGroup::PlayAudio(const std::function<bool(Source*)>& play) {
    if (!play || !gameObject().activeSelf()) return nullptr;
    Source* source = nullptr;
    bool fromStack = false;
    if (!m_stackWaitAudios.empty()) {
        source = m_stackWaitAudios.back().get();
        m_stackWaitAudios.pop_back();
        fromStack = true;
    } else {
        for (auto& r : m_lstPlayAudios)
            if (r && !r->isPlaying()) {
                source = r.get();
                break;
            }
    }
    if (!source) return nullptr;
    if (play(source)) {
        // A reused source is in the list already, and adding it again would list it twice.
        if (fromStack) m_lstPlayAudios.emplace_back(source);
        return source;
    }
    // A refused source goes to the stack wherever it came from. The erase matters for a reused
    // one, which would otherwise be in the list and the stack at once.
    m_lstPlayAudios.erase(
        std::remove_if(m_lstPlayAudios.begin(), m_lstPlayAudios.end(), [&](auto& r) { return r.get() == source; }),
        m_lstPlayAudios.end());
    m_stackWaitAudios.emplace_back(source);
    return nullptr;
}

SoundObjectGroup::Source* SoundObjectGroup::PlayOnce(const std::shared_ptr<engine::AudioClip>& c) {
    return PlayAudio([c](Source* s) {
        // Refusing a null clip here, inside the callback, makes PlayAudio put the chosen source
        // back on the stack.
        if (!c) return false;
        s->loop = false;
        s->PlayOneShot(c, 1.f);
        return true;
    });
}

SoundObjectGroup::Source* SoundObjectGroup::PlayOnce(const std::shared_ptr<engine::AudioClip>& c, float v) {
    return PlayAudio([c, v](Source* s) {
        if (!c) return false;
        s->pitch = 1.f;
        s->loop = false;
        s->PlayOneShot(c, v);
        return true;
    });
}

SoundObjectGroup::Source* SoundObjectGroup::PlayDelayed(const std::shared_ptr<engine::AudioClip>& c, float delay) {
    return PlayAudio([c, delay](Source* s) {
        if (!c) return false;
        s->clip = c;
        s->PlayDelayed(delay);
        return true;
    });
}

SoundObjectGroup::Source* SoundObjectGroup::PlayLoop(const std::shared_ptr<engine::AudioClip>& c) {
    return PlayAudio([c](Source* s) {
        if (!c) return false;
        s->clip = c;
        s->pitch = 1.f;
        s->loop = true;
        s->Play();
        return true;
    });
}

SoundObjectGroup::Source* SoundObjectGroup::PlayLoop(const std::shared_ptr<engine::AudioClip>& c, float v) {
    return PlayAudio([c, v](Source* s) {
        if (!c) return false;
        s->clip = c;
        s->volume(v);
        s->pitch = 1.f;
        s->loop = true;
        s->Play();
        return true;
    });
}

// These helpers take a pointer returned by an earlier play call. Its source may have been
// destroyed since, hence the IsAlive checks, or may already be playing a later sound.
void SoundObjectGroup::SetEnable(Source* s, bool on) {
    if (engine::IsAlive(s)) s->SetEnabled(on);
}
void SoundObjectGroup::Play(Source* s) {
    if (engine::IsAlive(s)) s->Play();
}
// The source stays in the playing list, where PlayAudio can pick it again because it no longer
// plays.
void SoundObjectGroup::Stop(Source* s) {
    if (!engine::IsAlive(s)) return;
    s->Stop();
    s->clip = nullptr;
    s->pitch = 1.f;
}
void SoundObjectGroup::Pause(Source* s) {
    if (engine::IsAlive(s)) s->Pause();
}
void SoundObjectGroup::UnPause(Source* s) {
    if (engine::IsAlive(s)) s->UnPause();
}

} // namespace Tamri
