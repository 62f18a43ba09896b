/*
 * Routes each clip to one of three outputs: the music object, the effect object or the effect
 * group. The static Req functions look up the singleton first and do nothing without it; those
 * given a path then take the clip from a cache shared by the whole class and call the matching
 * instance method. Each instance method checks its own output, so a scene may leave one unset.
 */
#include "data/SoundManager.h"

#include <algorithm>

#include "data/ResourceText.h"
#include "engine/res/Resources.h"

namespace Tamri {

void SoundManager::PlayMusic(const std::shared_ptr<engine::AudioClip>& clip) {
    if (m_soundMusic) m_soundMusic->PlayLoop(clip, m_fVolumeBgm);
}

void SoundManager::PlayEffect(const std::shared_ptr<engine::AudioClip>& clip) {
    if (m_soundEffect) m_soundEffect->PlayOnce(clip);
}

void SoundManager::PlayEffectDelayed(const std::shared_ptr<engine::AudioClip>& clip, float delay) {
    if (m_soundEffect) m_soundEffect->PlayDelayed(clip, delay);
}

engine::AudioSource* SoundManager::PlayEffectGroup(const std::shared_ptr<engine::AudioClip>& clip) {
    return m_soundEffectGroup ? m_soundEffectGroup->PlayOnce(clip) : nullptr;
}

engine::AudioSource* SoundManager::PlayEffectGroupDistance(const std::shared_ptr<engine::AudioClip>& clip,
                                                           float distance) {
    return m_soundEffectGroup ? m_soundEffectGroup->PlayOnce(clip, GetVolume(distance)) : nullptr;
}

engine::AudioSource* SoundManager::PlayEffectGroupDelayed(const std::shared_ptr<engine::AudioClip>& clip, float delay) {
    return m_soundEffectGroup ? m_soundEffectGroup->PlayDelayed(clip, delay) : nullptr;
}

float SoundManager::GetVolume(float distance) const {
    const float lo = m_fMinAudioDistance, hi = m_fMaxAudioDistance;
    if (hi <= lo) return distance <= lo ? 1.f : 0.f; // a degenerate range: no division by zero
    // Falls in a straight line from 1 at lo to 0 at hi: with a range of 2 to 10, distance 4 gives
    // 1 - 2/8 = 0.75. The clamp keeps distances outside the range at exactly 1 or 0.
    return 1.f - (std::clamp(distance, lo, hi) - lo) / (hi - lo);
}

void SoundManager::ReqPlayMusic(const std::shared_ptr<engine::AudioClip>& clip) {
    if (auto* m = Instance()) m->PlayMusic(clip);
}

void SoundManager::ReqPlayEffect(const std::shared_ptr<engine::AudioClip>& clip) {
    if (auto* m = Instance()) m->PlayEffect(clip);
}

std::shared_ptr<engine::AudioClip> SoundManager::GetAudioClip(const std::string& path) {
    if (path.empty()) return nullptr;
    auto it = s_dicAudioResources.find(path);
    // A cached clip that is no longer alive counts as a miss, and the fresh load below replaces
    // its entry.
    if (it != s_dicAudioResources.end() && it->second && it->second->alive()) return it->second;
    // The root has to be set before Load looks for the path; after the first call this returns at
    // once.
    UseAssetsFolderForResources();
    auto clip = engine::Resources::Load<engine::AudioClip>(path);
    // A failed load is not cached, so the next request for the path tries again.
    if (!clip) return nullptr;
    s_dicAudioResources[path] = clip;
    return clip;
}

void SoundManager::ReqPlayEffect(const std::string& path) {
    auto* m = Instance();
    if (!m || path.empty()) return;
    if (auto clip = GetAudioClip(path)) m->PlayEffect(clip);
}

void SoundManager::ReqPlayEffectGroup(const std::string& path) {
    auto* m = Instance();
    if (!m || path.empty()) return;
    if (auto clip = GetAudioClip(path)) m->PlayEffectGroup(clip);
}

void SoundManager::ReqPlayEffectGroupDistance(const std::string& path, float distance) {
    auto* m = Instance();
    if (!m || path.empty()) return;
    if (auto clip = GetAudioClip(path)) m->PlayEffectGroupDistance(clip, distance);
}

} // namespace Tamri
