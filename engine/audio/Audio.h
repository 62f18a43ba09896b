#pragma once
// Sound output: audio sources (components that play clips once, looped or after a delay, with a
// volume, a pitch and an enabled flag) over a backend.
//
// Two backends: the mixer (SDL2_mixer) and a silent one that plays nothing but keeps a record of
// every play, stop and pause, and times voices by the clip's length on the engine's unscaled
// clock, so that tests and headless runs see the same behaviour as a real run. Audio::backend()
// picks the mixer unless SetSilent(true) was called or the mixer cannot open the audio device;
// a failure to open falls back to the silent backend. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/res/Resources.h"

namespace engine {

// One record of the silent backend.
struct AudioEvent {
    enum class Kind { Play, Stop, Pause, Resume, Volume };
    Kind kind = Kind::Play;
    std::string clip; // the clip's path
    float volume = 1.f;
    float pitch = 1.f;
    bool loop = false;
    int voice = 0;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // Starts a voice; 0 when it cannot play.
    virtual int Play(const std::shared_ptr<AudioClip>& clip, float volume, float pitch, bool loop) = 0;
    virtual void Stop(int voice) = 0;
    virtual void Pause(int voice) = 0;
    virtual void Resume(int voice) = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    // Sounding or paused (not ended).
    virtual bool IsActive(int voice) = 0;
    virtual bool IsPaused(int voice) = 0;
    virtual void StopAll() = 0;
};

class SilentAudioBackend final : public AudioBackend {
public:
    const char* name() const override { return "silent"; }
    int Play(const std::shared_ptr<AudioClip>& clip, float volume, float pitch, bool loop) override;
    void Stop(int voice) override;
    void Pause(int voice) override;
    void Resume(int voice) override;
    void SetVolume(int voice, float volume) override;
    bool IsActive(int voice) override;
    bool IsPaused(int voice) override;
    void StopAll() override;

    // The most recent records, oldest first: at least the last kKeptEvents (a game that plays for
    // hours keeps a bounded log).
    static constexpr size_t kKeptEvents = 1024;
    const std::vector<AudioEvent>& events() const noexcept { return m_events; }
    // The clips of the Play records, in order.
    std::vector<std::string> playedClips() const;
    void ClearEvents() { m_events.clear(); }

private:
    struct Voice {
        int id = 0;
        double start = 0, length = 0, pausedAt = -1;
        bool loop = false;
    };
    Voice* Find(int id);
    void Record(AudioEvent e);
    std::vector<Voice> m_voices;
    std::vector<AudioEvent> m_events;
    int m_next = 1;
};

class Audio {
public:
    // The backend in use (chosen on first use).
    static AudioBackend& backend();
    // The silent backend when it is the one in use, else none.
    static SilentAudioBackend* silent();
    // True: the silent backend from now on (stopping what the mixer plays).
    static void SetSilent(bool on);
    // Stops everything and forgets the backend (tests); the choice is made again on next use.
    static void Reset();
};

// A source of sound on a scene object. Disabling it (or its object) stops what it plays.
class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = false;
    float pitch = 1.f;

    float volume() const noexcept { return m_volume; }
    void volume(float v);

    // Plays `clip` from the start (stopping the source's own voice first).
    void Play();
    // Plays `clip` after `delay` seconds of real time.
    void PlayDelayed(float delay);
    // An extra voice that overlaps the others and leaves `clip` alone.
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.f);
    // Stops the source's own voice and its one-shots, and a pending delayed play.
    void Stop();
    void Pause();
    void UnPause();
    // The source's voice or one of its one-shots sounds, or a delayed play waits.
    bool isPlaying() const;

protected:
    void OnEnabled() override;
    void OnUpdate() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    void StartVoice();
    float m_volume = 1.f;
    int m_voice = 0;
    std::vector<int> m_oneShots;
    double m_delayLeft = -1; // >= 0: a delayed play waits
    bool m_paused = false;
};

} // namespace engine
