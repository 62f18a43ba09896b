#pragma once
// The sound layer's components. SoundObjectBase belongs to a sound type (MUSIC or SOUNDS) and
// enables or silences itself when that type's switch changes; the switches are plain integers in
// the engine's key-value store under "MUSIC" and "SOUNDS" (on when above zero, default 1).
// SoundObject wraps one audio source; SoundObjectGroup holds a fixed set of child sources so that
// effects can overlap. Main thread only; nothing raises.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/res/Resources.h"
#include "framework/EventEx.h"
#include "framework/RegisteredMonoBehaviour.h"

namespace Tamri {

// Picks the silent audio backend when the run setting "AUDIO_SILENT" is on (idempotent).
void ApplyAudioSettings();

class SoundObjectBase : public RegisteredMonoBehaviour {
public:
    enum class TYPE { NONE = 0, MUSIC = 1, SOUNDS = 2 };
    static const char* TypeName(TYPE t);

    class Setting {
    public:
        explicit Setting(std::string typeName) : m_typeName(std::move(typeName)) {}
        const std::string& typeName() const noexcept { return m_typeName; }
        EventEx::Type<bool> onToggle;
        bool isOn() const;
        void isOn(bool value);
        void ManualSetting(bool on) { onToggle.Call(on); }
        void RestoreSetting() { onToggle.Call(isOn()); }

    private:
        std::string m_typeName;
    };

    static Setting* Get(TYPE type);
    static Setting* Get(int type) { return Get(static_cast<TYPE>(type)); }
    static bool IsOn(TYPE type);
    static bool IsOn(int type) { return IsOn(static_cast<TYPE>(type)); }
    static void SetOn(TYPE type, bool on);
    static void SetOn(int type, bool on) { SetOn(static_cast<TYPE>(type), on); }
    static void AddObserver(TYPE type, const EventEx::On<bool>& handler);
    static void DelObserver(TYPE type, const EventEx::On<bool>& handler);
    static void ManualSetting(bool on);
    static void RestoreSetting();
    // Drops every switch listener (Tamri::ResetAll).
    static void ResetStatics();

    std::string m_szName;
    TYPE m_eType = TYPE::SOUNDS;

    std::string BehaviourKey() const override { return m_szName; }
    virtual void OnToggleSound(bool on) = 0;

protected:
    SoundObjectBase() = default;
    void OnCreate() override;
    void OnDestroyed() override;

    Setting* m_setting = nullptr;

private:
    static std::array<Setting, 3>& Settings();
};

class SoundObject : public SoundObjectBase {
public:
    engine::AudioSource* audioSource() const { return m_audioSource.get(); }

    std::shared_ptr<engine::AudioClip> clip() const;
    bool isPlaying() const;
    float volume() const;
    void volume(float v);
    float pitch() const;
    void pitch(float p);
    bool active() const;
    void active(bool on);

    void Play();
    void PlayOnce(const std::shared_ptr<engine::AudioClip>& clip);
    void PlayOnce(const std::shared_ptr<engine::AudioClip>& clip, float volume);
    void PlayLoop(const std::shared_ptr<engine::AudioClip>& clip);
    void PlayLoop(const std::shared_ptr<engine::AudioClip>& clip, float volume);
    void PlayDelayed(const std::shared_ptr<engine::AudioClip>& clip, float delay);
    void Stop();
    void Pause();
    void UnPause();

    void OnToggleSound(bool on) override;

protected:
    void OnCreate() override;

private:
    engine::Ref<engine::AudioSource> m_audioSource;
};

class SoundObjectGroup : public SoundObjectBase {
public:
    using Source = engine::AudioSource;

    Source* PlayOnce(const std::shared_ptr<engine::AudioClip>& clip);
    Source* PlayOnce(const std::shared_ptr<engine::AudioClip>& clip, float volume);
    Source* PlayDelayed(const std::shared_ptr<engine::AudioClip>& clip, float delay);
    Source* PlayLoop(const std::shared_ptr<engine::AudioClip>& clip);
    Source* PlayLoop(const std::shared_ptr<engine::AudioClip>& clip, float volume);

    void SetEnable(Source* source, bool on);
    void Play(Source* source);
    void Stop(Source* source);
    void Pause(Source* source);
    void UnPause(Source* source);

    int idleCount() const noexcept { return static_cast<int>(m_stackWaitAudios.size()); }
    int playingCount() const noexcept { return static_cast<int>(m_lstPlayAudios.size()); }

    void OnToggleSound(bool on) override;

protected:
    void OnCreate() override;

private:
    Source* PlayAudio(const std::function<bool(Source*)>& play);
    std::vector<engine::Ref<Source>> m_stackWaitAudios; // back is the top
    std::vector<engine::Ref<Source>> m_lstPlayAudios;
};

} // namespace Tamri
