#pragma once
// The framework's single sound manager: a music channel, an effect channel, an effect group, two
// default popup clips and a clip cache by resource path. Every play does nothing without its
// channel. Main thread only.
#include <memory>
#include <string>
#include <unordered_map>

#include "data/SoundObject.h"
#include "framework/MonoSingleton.h"

namespace Tamri {

class SoundManager : public MonoSingleton<SoundManager> {
public:
    SoundManager() = default;

    float m_fVolumeBgm = 1.f;
    engine::Ref<SoundObject> m_soundMusic;
    engine::Ref<SoundObject> m_soundEffect;
    std::shared_ptr<engine::AudioClip> m_audioFxOpen;
    std::shared_ptr<engine::AudioClip> m_audioFxClose;
    float m_fMinAudioDistance = 0.f;
    float m_fMaxAudioDistance = 1.f;
    engine::Ref<SoundObjectGroup> m_soundEffectGroup;

    void PlayMusic(const std::shared_ptr<engine::AudioClip>& clip);
    void PlayEffect(const std::shared_ptr<engine::AudioClip>& clip);
    void PlayEffectDelayed(const std::shared_ptr<engine::AudioClip>& clip, float delay);
    void PlayEffectOpen() { PlayEffect(m_audioFxOpen); }
    void PlayEffectClose() { PlayEffect(m_audioFxClose); }
    engine::AudioSource* PlayEffectGroup(const std::shared_ptr<engine::AudioClip>& clip);
    engine::AudioSource* PlayEffectGroupDistance(const std::shared_ptr<engine::AudioClip>& clip, float distance);
    engine::AudioSource* PlayEffectGroupDelayed(const std::shared_ptr<engine::AudioClip>& clip, float delay);
    float GetVolume(float distance) const;

    static void ReqPlayMusic(const std::shared_ptr<engine::AudioClip>& clip);
    static void ReqPlayEffect(const std::shared_ptr<engine::AudioClip>& clip);
    static void ReqPlayEffect(const std::string& path);
    static void ReqPlayEffectGroup(const std::string& path);
    static void ReqPlayEffectGroupDistance(const std::string& path, float distance);

    // The clip cached under a resource path, loaded on first use; none when it cannot be loaded.
    static std::shared_ptr<engine::AudioClip> GetAudioClip(const std::string& path);
    static void ClearAudioCache() { s_dicAudioResources.clear(); }

private:
    static inline std::unordered_map<std::string, std::shared_ptr<engine::AudioClip>> s_dicAudioResources;
};

} // namespace Tamri
