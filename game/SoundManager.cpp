/*
 * Supplies the clips that the header's Play methods hand to PlayFxSound, the one place where they
 * reach the effect sound object.
 */
#include "game/SoundManager.h"

#include "data/SoundManager.h"

namespace Pelmora {

void SoundManager::PlayFxSound(const std::shared_ptr<engine::AudioClip>& clip) {
    // Without a clip or an effect object the request is dropped, so nothing plays.
    if (clip && m_soundEffect) m_soundEffect->PlayOnce(clip);
}

void SoundManager::LoadDefaultClips() {
    if (!m_clipThrowFromHand) m_clipThrowFromHand = Tamri::SoundManager::GetAudioClip("sounds/card_throw");
    if (!m_clipHitOnGround) m_clipHitOnGround = Tamri::SoundManager::GetAudioClip("sounds/card_hit");
    if (!m_clipHitOnCard) m_clipHitOnCard = Tamri::SoundManager::GetAudioClip("sounds/card_hit");
    if (!m_clipTakeCard) m_clipTakeCard = Tamri::SoundManager::GetAudioClip("sounds/card_take");
}

} // namespace Pelmora
