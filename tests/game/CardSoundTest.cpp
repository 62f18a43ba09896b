// The game's card sounds play once on the effect sound object and follow the "SOUNDS" switch.
#include <gtest/gtest.h>

#include "data/SoundObject.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "engine/audio/Audio.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "game/SoundManager.h"

namespace {

class CardSoundTest : public ::testing::Test {
protected:
    // Resets before the test as well as after it, so the test also starts from reset state when
    // something outside this fixture ran earlier.
    void SetUp() override {
        Tamri::ResetAll();
        engine::Time::SetFixedClock(true);
        // The silent output keeps the names of the clips it is asked to play, which the test reads
        // back through silent().
        engine::Audio::SetSilent(true);
    }
    void TearDown() override { Tamri::ResetAll(); }
};

} // namespace

TEST_F(CardSoundTest, PlaysTheShippedClipsBehindTheSoundsSwitch) {
    auto* m = Pelmora::SoundManager::Instance();
    ASSERT_TRUE(m);
    m->PlayTakeCard(); // no sound object yet: nothing
    auto* go = engine::GameObject::Create("fx");
    // The object stays inactive while it is put together, so the audio source is there and
    // m_soundEffect is set before it is turned on.
    go->SetActive(false);
    go->AddComponent<engine::AudioSource>();
    m->m_soundEffect = go->AddComponent<Tamri::SoundObject>();
    go->SetActive(true);
    m->LoadDefaultClips();
    ASSERT_TRUE(m->m_clipThrowFromHand);
    ASSERT_TRUE(m->m_clipTakeCard);

    m->PlayThrowHand();
    m->PlayHitGround();
    m->PlayHitCard();
    m->PlayTakeCard();
    auto* silent = engine::Audio::silent();
    // Four plays name three clips, since both hits share one. The take asked for before the sound
    // object was set is not in the list.
    EXPECT_EQ(silent->playedClips(), (std::vector<std::string>{"sounds/card_throw", "sounds/card_hit",
                                                               "sounds/card_hit", "sounds/card_take"}));
    Tamri::SoundObjectBase::SetOn(Tamri::SoundObjectBase::TYPE::SOUNDS, false);
    m->PlayTakeCard();
    EXPECT_EQ(silent->playedClips().size(), 4u);
    m->PlayFxSound(nullptr);
}
