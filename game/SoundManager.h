#pragma once
// The game's card sounds: a card leaving the hand, landing on an empty place or on other cards,
// and being taken. Played once on the framework's effect sound object; whether they are heard
// follows the stored "SOUNDS" switch of that object. Every caller checks that the manager exists.
#include <memory>

#include "data/SoundObject.h"
#include "framework/MonoSingleton.h"

namespace Pelmora {

class SoundManager : public Tamri::MonoSingleton<SoundManager> {
public:
    SoundManager() = default;

    engine::Ref<Tamri::SoundObject> m_soundEffect;
    engine::Ref<Tamri::SoundObject> m_soundMusic;
    std::shared_ptr<engine::AudioClip> m_clipThrowFromHand;
    std::shared_ptr<engine::AudioClip> m_clipHitOnGround;
    std::shared_ptr<engine::AudioClip> m_clipHitOnCard;
    std::shared_ptr<engine::AudioClip> m_clipTakeCard;

    void PlayFxSound(const std::shared_ptr<engine::AudioClip>& clip);
    void PlayThrowHand() { PlayFxSound(m_clipThrowFromHand); }
    void PlayHitGround() { PlayFxSound(m_clipHitOnGround); }
    void PlayHitCard() { PlayFxSound(m_clipHitOnCard); }
    void PlayTakeCard() { PlayFxSound(m_clipTakeCard); }

    // The shipped clips: "sounds/card_throw", "sounds/card_hit" (for both landings) and
    // "sounds/card_take". Clips already set are kept.
    void LoadDefaultClips();
};

} // namespace Pelmora
