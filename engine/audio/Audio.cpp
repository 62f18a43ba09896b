/*
 * Plays sound for scene objects and keeps track of what is still sounding. An AudioSource holds
 * voice ids, not sounds, and passes them to the one shared backend, which is created on first use
 * and kept until it is switched or reset. Both backends number voices from 1, so 0 means no voice,
 * and both detect an ended voice lazily, when its id is next looked up. Calls with an ended or
 * unknown id therefore do nothing harmful, which lets a source keep ids without being told when a
 * sound ends.
 */
#include "engine/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <map>

#include "engine/Engine.h"
#include "engine/StaticReset.h"
#include "engine/Time.h"

namespace engine {

// ---------------------------------------------------------------- silent backend

SilentAudioBackend::Voice* SilentAudioBackend::Find(int id) {
    // A voice ends by the clock alone, and the first lookup after that erases it. Looping and
    // paused voices never end here. The returned pointer is good only until m_voices next changes.
    const double now = Time::unscaledTime();
    for (auto it = m_voices.begin(); it != m_voices.end(); ++it) {
        if (it->id != id) continue;
        const bool ended = !it->loop && it->pausedAt < 0 && now >= it->start + it->length;
        if (ended) {
            m_voices.erase(it);
            return nullptr;
        }
        return &*it;
    }
    return nullptr;
}

void SilentAudioBackend::Record(AudioEvent e) {
    // The oldest records go once there are twice as many as are kept, so that a record costs the
    // same however long the game runs.
    if (m_events.size() >= 2 * kKeptEvents)
        m_events.erase(m_events.begin(), m_events.end() - static_cast<std::ptrdiff_t>(kKeptEvents - 1));
    // At 2048 records the trim leaves the last 1023 and this one makes 1024, so one bulk erase
    // serves the next 1024 records.
    m_events.push_back(std::move(e));
}

int SilentAudioBackend::Play(const std::shared_ptr<AudioClip>& clip, float volume, float pitch, bool loop) {
    if (!clip) return 0;
    Voice v;
    v.id = m_next++;
    // The pitch shortens or stretches the voice: a 3 s clip at pitch 1.5 lasts 2 s. The floor of
    // 0.01 keeps a zero or negative pitch from giving an infinite or negative length.
    v.start = Time::unscaledTime();
    // A clip always lasts at least one frame, so that a play is seen as playing.
    v.length = std::max(clip->length() / std::max(0.01f, pitch), 1e-6);
    v.loop = loop;
    m_voices.push_back(v);
    Record({AudioEvent::Kind::Play, clip->path(), volume, pitch, loop, v.id});
    // Drop ended voices now and then.
    if (m_voices.size() > 64) {
        // The ids are copied first because Find erases from m_voices, which would invalidate a
        // loop running over it.
        std::vector<int> ids;
        for (auto& x : m_voices) ids.push_back(x.id);
        for (int id : ids) Find(id);
    }
    return v.id;
}

// Searches the list directly instead of through Find, so a voice past its end that no lookup has
// dropped yet still gets a Stop record.
void SilentAudioBackend::Stop(int voice) {
    auto it = std::find_if(m_voices.begin(), m_voices.end(), [&](const Voice& v) { return v.id == voice; });
    if (it == m_voices.end()) return;
    m_voices.erase(it);
    Record({AudioEvent::Kind::Stop, {}, 0.f, 1.f, false, voice});
}

void SilentAudioBackend::Pause(int voice) {
    if (Voice* v = Find(voice); v && v->pausedAt < 0) {
        v->pausedAt = Time::unscaledTime();
        Record({AudioEvent::Kind::Pause, {}, 0.f, 1.f, v->loop, voice});
    }
}

void SilentAudioBackend::Resume(int voice) {
    if (Voice* v = Find(voice); v && v->pausedAt >= 0) {
        // Moves the start forward by the time spent paused, so the rest of the clip plays in full.
        // A 2 s voice started at 10, paused at 11 and resumed at 15 gets start 14 and ends at 16.
        v->start += Time::unscaledTime() - v->pausedAt;
        v->pausedAt = -1;
        Record({AudioEvent::Kind::Resume, {}, 0.f, 1.f, v->loop, voice});
    }
}

void SilentAudioBackend::SetVolume(int voice, float volume) {
    // Voices store no volume; the change exists only as a record.
    if (Find(voice)) Record({AudioEvent::Kind::Volume, {}, volume, 1.f, false, voice});
}

bool SilentAudioBackend::IsActive(int voice) { return Find(voice) != nullptr; }

bool SilentAudioBackend::IsPaused(int voice) {
    Voice* v = Find(voice);
    return v && v->pausedAt >= 0;
}

void SilentAudioBackend::StopAll() {
    // Only the voices go; the records stay and gain one Stop for each voice still listed.
    for (auto& v : m_voices) Record({AudioEvent::Kind::Stop, {}, 0.f, 1.f, false, v.id});
    m_voices.clear();
}

std::vector<std::string> SilentAudioBackend::playedClips() const {
    std::vector<std::string> out;
    for (auto& e : m_events)
        if (e.kind == AudioEvent::Kind::Play) out.push_back(e.clip);
    return out;
}

// ---------------------------------------------------------------- mixer backend

namespace {

// The sound library of the system prints its own errors (a dozen lines when there is no sound
// card) before SDL reports the failure; the mixer backend's failure is the only report we want.
void IgnoreSoundLibraryError(const char*, int, const char*, int, const char*, ...) {}

// Must run before SDL opens the device, since that is when the messages would appear. It is tried
// once per process, and loading the library at run time lets the program work on systems that lack
// it.
void QuietSoundLibrary() {
    static bool done = false;
    if (done) return;
    done = true;
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&IgnoreSoundLibraryError);
    // The library stays loaded: SDL loads the same one for its own use.
}

class MixerBackend final : public AudioBackend {
public:
    static std::unique_ptr<MixerBackend> Open() {
        QuietSoundLibrary();
        if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
        // A buffer of 1024 frames at 44100 Hz is about 23 ms of sound. On failure the subsystem is
        // shut down again, so the caller can fall back with nothing left open.
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        Mix_AllocateChannels(kChannels);
        return std::unique_ptr<MixerBackend>(new MixerBackend());
    }
    ~MixerBackend() override {
        // Channels are halted before the chunks are freed, because a playing channel reads its
        // chunk's memory.
        Mix_HaltChannel(-1);
        for (auto& [k, c] : m_chunks) Mix_FreeChunk(c.chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    const char* name() const override { return "mixer"; }

    int Play(const std::shared_ptr<AudioClip>& clip, float volume, float /*pitch*/, bool loop) override {
        Mix_Chunk* chunk = ChunkOf(clip);
        if (!chunk) return 0;
        // Channel -1 asks for any free one, and the call fails when all 32 are busy. A loop count
        // of -1 repeats forever, 0 plays once.
        const int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (ch < 0 || ch >= kChannels) return 0;
        Mix_Volume(ch, ToMix(volume));
        // Channels are reused but voice ids keep rising, so an old id cannot stop or change a
        // later sound on the same channel.
        const int voice = ++m_nextVoice;
        m_channelVoice[ch] = voice;
        return voice;
    }
    void Stop(int voice) override {
        if (int ch = ChannelOf(voice); ch >= 0) {
            Mix_HaltChannel(ch);
            m_channelVoice[ch] = 0;
        }
    }
    void Pause(int voice) override {
        if (int ch = ChannelOf(voice); ch >= 0) Mix_Pause(ch);
    }
    void Resume(int voice) override {
        if (int ch = ChannelOf(voice); ch >= 0) Mix_Resume(ch);
    }
    void SetVolume(int voice, float volume) override {
        if (int ch = ChannelOf(voice); ch >= 0) Mix_Volume(ch, ToMix(volume));
    }
    bool IsActive(int voice) override { return ChannelOf(voice) >= 0; }
    bool IsPaused(int voice) override {
        int ch = ChannelOf(voice);
        return ch >= 0 && Mix_Paused(ch);
    }
    void StopAll() override {
        Mix_HaltChannel(-1);
        for (int& v : m_channelVoice) v = 0;
    }

private:
    static constexpr int kChannels = 32;
    struct Chunk {
        std::weak_ptr<AudioClip> clip;
        Mix_Chunk* chunk = nullptr;
    };
    MixerBackend() { m_channelVoice.assign(kChannels, 0); }
    // Adding 0.5 before the cast rounds to the nearest step: with a maximum of 128, 0.7 gives 90.1
    // and so 90.
    static int ToMix(float v) { return static_cast<int>(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME + 0.5f); }

    int ChannelOf(int voice) {
        // 0 marks a free channel in m_channelVoice, so looking it up would match one.
        if (voice <= 0) return -1;
        for (int ch = 0; ch < kChannels; ++ch)
            if (m_channelVoice[ch] == voice) {
                // Mix_Playing also counts paused channels, so a paused voice stays active. A
                // channel that has finished is marked free here.
                if (Mix_Playing(ch)) return ch;
                m_channelVoice[ch] = 0;
                return -1;
            }
        return -1;
    }

    Mix_Chunk* ChunkOf(const std::shared_ptr<AudioClip>& clip) {
        if (!clip) return nullptr;
        // Forget chunks of clips that are gone (none of their channels may still play them).
        for (auto it = m_chunks.begin(); it != m_chunks.end();) {
            if (it->second.clip.expired()) {
                bool used = false;
                for (int ch = 0; ch < kChannels; ++ch)
                    if (Mix_Playing(ch) && Mix_GetChunk(ch) == it->second.chunk) used = true;
                if (!used) {
                    Mix_FreeChunk(it->second.chunk);
                    it = m_chunks.erase(it);
                    continue;
                }
            }
            ++it;
        }
        auto it = m_chunks.find(clip.get());
        // The key is a raw address, which a new clip may take over from a destroyed one; the weak
        // pointer tells them apart.
        if (it != m_chunks.end() && !it->second.clip.expired()) return it->second.chunk;
        const std::string& b = clip->wavBytes();
        // Reads the clip's bytes in place. The 1 passed to the loader makes it close the stream,
        // also when loading fails.
        SDL_RWops* rw = SDL_RWFromConstMem(b.data(), static_cast<int>(b.size()));
        Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk) return nullptr;
        m_chunks[clip.get()] = {clip, chunk};
        return chunk;
    }

    std::map<const AudioClip*, Chunk> m_chunks;
    std::vector<int> m_channelVoice;
    int m_nextVoice = 0;
};

struct AudioState {
    std::unique_ptr<AudioBackend> backend;
    bool silentWanted = false;
};
// Built on first call, so it is ready even for code that runs during static initialisation.
AudioState& State() {
    static AudioState s;
    return s;
}

} // namespace

AudioBackend& Audio::backend() {
    AudioState& s = State();
    if (!s.backend) {
        if (!s.silentWanted) s.backend = MixerBackend::Open();
        if (!s.backend) s.backend = std::make_unique<SilentAudioBackend>();
    }
    // The reference is valid only until SetSilent or Reset drops the backend, so fetch it anew
    // instead of storing it.
    return *s.backend;
}

// Asking makes the choice if none was made yet, which can open the audio device.
SilentAudioBackend* Audio::silent() { return dynamic_cast<SilentAudioBackend*>(&backend()); }

void Audio::SetSilent(bool on) {
    AudioState& s = State();
    s.silentWanted = on;
    // Drops the backend only when its kind differs from the request. SetSilent(true) on a silent
    // one keeps its records, while SetSilent(false) after a fallback makes the next use try the
    // mixer again.
    if (s.backend && (on != (dynamic_cast<SilentAudioBackend*>(s.backend.get()) != nullptr))) {
        s.backend->StopAll();
        s.backend.reset();
    }
}

void Audio::Reset() {
    AudioState& s = State();
    if (s.backend) s.backend->StopAll();
    // silentWanted is kept, so the next backend follows the last SetSilent.
    s.backend.reset();
}

const StaticReset kResetAudio("Audio", &Audio::Reset, StaticReset::Stage::Engine, 4);

// ---------------------------------------------------------------- audio source

void AudioSource::volume(float v) {
    m_volume = std::clamp(v, 0.f, 1.f);
    // One-shots already sounding keep the volume they started with.
    if (m_voice) Audio::backend().SetVolume(m_voice, m_volume);
}

void AudioSource::StartVoice() {
    AudioBackend& b = Audio::backend();
    // The old voice stops before the checks below, so a source without a clip, or an inactive one,
    // ends up silent. One-shots play on.
    if (m_voice) b.Stop(m_voice);
    m_voice = 0;
    m_paused = false;
    if (!clip || !isActiveAndEnabled()) return;
    m_voice = b.Play(clip, m_volume, pitch, loop);
}

void AudioSource::Play() {
    // Cancels a waiting delayed play, which would otherwise restart the clip later.
    m_delayLeft = -1;
    StartVoice();
}

void AudioSource::PlayDelayed(float delay) {
    if (delay <= 0.f) {
        Play();
        return;
    }
    if (m_voice) Audio::backend().Stop(m_voice);
    m_voice = 0;
    if (!isActiveAndEnabled()) return;
    m_delayLeft = delay;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    AudioBackend& b = Audio::backend();
    // Drops the ids of ended one-shots, so the list does not grow with every call.
    m_oneShots.erase(std::remove_if(m_oneShots.begin(), m_oneShots.end(), [&](int v) { return !b.IsActive(v); }),
                     m_oneShots.end());
    if (int v = b.Play(oneShot, std::clamp(m_volume * volumeScale, 0.f, 1.f), pitch, false)) m_oneShots.push_back(v);
}

void AudioSource::Stop() {
    AudioBackend& b = Audio::backend();
    if (m_voice) b.Stop(m_voice);
    for (int v : m_oneShots) b.Stop(v);
    m_oneShots.clear();
    m_voice = 0;
    m_delayLeft = -1;
    m_paused = false;
}

void AudioSource::Pause() {
    // Set even when nothing sounds, because it also halts the countdown of a delayed play in
    // OnUpdate.
    m_paused = true;
    AudioBackend& b = Audio::backend();
    if (m_voice) b.Pause(m_voice);
    for (int v : m_oneShots) b.Pause(v);
}

void AudioSource::UnPause() {
    if (!m_paused) return;
    m_paused = false;
    AudioBackend& b = Audio::backend();
    if (m_voice) b.Resume(m_voice);
    for (int v : m_oneShots) b.Resume(v);
}

bool AudioSource::isPlaying() const {
    if (m_paused) return false;
    if (m_delayLeft >= 0) return true;
    AudioBackend& b = Audio::backend();
    if (m_voice && b.IsActive(m_voice)) return true;
    for (int v : m_oneShots)
        if (b.IsActive(v)) return true;
    return false;
}

void AudioSource::OnEnabled() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnUpdate() {
    if (m_delayLeft < 0 || m_paused) return;
    m_delayLeft -= Time::unscaledDeltaTime();
    if (m_delayLeft <= 0) {
        // Cleared before starting, since a countdown that lands exactly on 0 would still count as
        // waiting and start the clip again at the next update.
        m_delayLeft = -1;
        StartVoice();
    }
}

void AudioSource::OnDisabled() { Stop(); }
// Stop can follow the one in OnDisabled without harm, as the first call leaves no ids behind.
void AudioSource::OnDestroyed() { Stop(); }

} // namespace engine
