// The sound switches "MUSIC" and "SOUNDS", sound objects following them, the effect group and
// the framework sound manager.
#include "ContentFixture.h"
#include "data/SoundManager.h"
#include "data/SoundObject.h"

using namespace contenttest;
using Tamri::SoundObject;
using Tamri::SoundObjectBase;
using Tamri::SoundObjectGroup;
using TYPE = Tamri::SoundObjectBase::TYPE;

namespace {

class SoundCase : public ContentCase {
protected:
    void SetUp() override {
        ContentCase::SetUp();
        clip = std::dynamic_pointer_cast<engine::AudioClip>(
            engine::Resources::Decode("test.wav", Wav(8000), engine::AssetKind::Audio));
        ASSERT_TRUE(clip);
    }
    void TearDown() override { ContentCase::TearDown(); }
    SoundObject* MakeSound(TYPE type) {
        auto* go = engine::GameObject::Create("sound");
        go->SetActive(false);
        go->AddComponent<engine::AudioSource>();
        auto* s = go->AddComponent<SoundObject>();
        s->m_eType = type;
        go->SetActive(true);
        return s;
    }
    static engine::SilentAudioBackend& Silent() { return *engine::Audio::silent(); }
    std::shared_ptr<engine::AudioClip> clip;
};

} // namespace

TEST_F(SoundCase, SwitchesAreStoredAndObserved) {
    EXPECT_TRUE(SoundObjectBase::IsOn(TYPE::MUSIC));
    EXPECT_TRUE(SoundObjectBase::IsOn(TYPE::SOUNDS));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("SOUNDS"));

    std::vector<bool> heard;
    auto listener = Tamri::EventEx::On<bool>([&](bool on) { heard.push_back(on); });
    SoundObjectBase::AddObserver(TYPE::SOUNDS, listener);
    SoundObjectBase::SetOn(TYPE::SOUNDS, false);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("SOUNDS", -1), 0);
    SoundObjectBase::SetOn(TYPE::SOUNDS, false); // unchanged: nothing
    EXPECT_EQ(heard, std::vector<bool>{false});
    SoundObjectBase::SetOn(TYPE::MUSIC, false); // another type's listeners only
    EXPECT_EQ(heard, std::vector<bool>{false});
    SoundObjectBase::DelObserver(TYPE::SOUNDS, listener);
    SoundObjectBase::SetOn(TYPE::SOUNDS, true);
    EXPECT_EQ(heard, std::vector<bool>{false});
    EXPECT_EQ(engine::PlayerPrefs::GetInt("SOUNDS", -1), 1);

    // Any stored value above zero reads as on; invalid types are off and ignored.
    engine::PlayerPrefs::SetInt("MUSIC", 5);
    EXPECT_TRUE(SoundObjectBase::IsOn(TYPE::MUSIC));
    SoundObjectBase::SetOn(TYPE::MUSIC, true);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("MUSIC"), 5);
    EXPECT_FALSE(SoundObjectBase::IsOn(7));
    SoundObjectBase::SetOn(7, true);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("7"));
}

TEST_F(SoundCase, SoundObjectsFollowTheirSwitch) {
    SoundObject* fx = MakeSound(TYPE::SOUNDS);
    fx->PlayOnce(clip);
    EXPECT_EQ(Silent().playedClips(), std::vector<std::string>{"test.wav"});
    EXPECT_TRUE(fx->isPlaying());
    SoundObjectBase::SetOn(TYPE::SOUNDS, false);
    EXPECT_FALSE(fx->active());
    EXPECT_FALSE(fx->isPlaying());
    fx->PlayOnce(clip);
    EXPECT_EQ(Silent().playedClips().size(), 1u); // a silenced source plays nothing

    // Music: off disables, on replays its looping clip from the start.
    SoundObject* music = MakeSound(TYPE::MUSIC);
    music->PlayLoop(clip, 0.5f);
    Silent().ClearEvents();
    SoundObjectBase::SetOn(TYPE::MUSIC, false);
    EXPECT_FALSE(music->isPlaying());
    SoundObjectBase::SetOn(TYPE::MUSIC, true);
    EXPECT_TRUE(music->isPlaying());
    ASSERT_EQ(Silent().playedClips().size(), 1u);
    EXPECT_TRUE(Silent().events().back().loop);

    // A new object made while the switch is off starts silenced.
    SoundObject* late = MakeSound(TYPE::SOUNDS);
    EXPECT_FALSE(late->active());
}

TEST_F(SoundCase, DelayedPlayWaitsItsTime) {
    SoundObject* fx = MakeSound(TYPE::SOUNDS);
    fx->PlayDelayed(clip, 0.1f);
    EXPECT_TRUE(Silent().playedClips().empty());
    Frame(3);
    EXPECT_TRUE(Silent().playedClips().empty());
    Frame(5);
    EXPECT_EQ(Silent().playedClips().size(), 1u);
}

TEST_F(SoundCase, GroupReusesItsFixedSources) {
    auto* go = engine::GameObject::Create("group");
    go->SetActive(false);
    for (int i = 0; i < 2; ++i)
        engine::GameObject::Create("src", &go->transform())->AddComponent<engine::AudioSource>();
    auto* group = go->AddComponent<SoundObjectGroup>();
    go->SetActive(true);
    ASSERT_EQ(group->idleCount(), 2);

    auto* a = group->PlayLoop(clip);
    auto* b = group->PlayLoop(clip);
    EXPECT_TRUE(a && b && a != b);
    EXPECT_FALSE(group->PlayLoop(clip)); // both busy
    group->Stop(a);
    EXPECT_EQ(group->PlayOnce(clip), a);
    EXPECT_FALSE(group->PlayOnce(nullptr));

    SoundObjectBase::SetOn(TYPE::SOUNDS, false);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(group->idleCount(), 2);
    EXPECT_FALSE(group->PlayOnce(clip));
}

TEST_F(SoundCase, ManagerVolumeAndPathCache) {
    auto* m = Tamri::SoundManager::Instance();
    m->m_fMinAudioDistance = 2;
    m->m_fMaxAudioDistance = 10;
    EXPECT_FLOAT_EQ(m->GetVolume(1), 1.f);
    EXPECT_FLOAT_EQ(m->GetVolume(6), 0.5f);
    EXPECT_FLOAT_EQ(m->GetVolume(12), 0.f);

    // Without channels nothing plays; with one, a clip by resource path plays and is cached.
    Tamri::SoundManager::ReqPlayEffect(std::string("sounds/pop"));
    EXPECT_TRUE(Silent().playedClips().empty());
    WriteAsset("sounds/pop.wav", Wav());
    m->m_soundEffect = MakeSound(TYPE::SOUNDS);
    Tamri::SoundManager::ReqPlayEffect(std::string("sounds/pop"));
    Tamri::SoundManager::ReqPlayEffect(std::string("sounds/none"));
    EXPECT_EQ(Silent().playedClips(), std::vector<std::string>{"sounds/pop"});
    EXPECT_EQ(Tamri::SoundManager::GetAudioClip("sounds/pop"), Tamri::SoundManager::GetAudioClip("sounds/pop"));
}

// Nothing in the game plays music through the manager or forces the switches; both work: the
// music request loops on the music channel, and a manual setting is heard without being stored
// until the stored state is heard again.
TEST_F(SoundCase, MusicRequestAndManualSwitchSettings) {
    auto* m = Tamri::SoundManager::Instance();
    Tamri::SoundManager::ReqPlayMusic(clip); // no music channel: nothing
    EXPECT_TRUE(Silent().playedClips().empty());
    m->m_soundMusic = MakeSound(TYPE::MUSIC);
    Tamri::SoundManager::ReqPlayMusic(clip);
    ASSERT_EQ(Silent().playedClips(), std::vector<std::string>{"test.wav"});
    EXPECT_TRUE(Silent().events().back().loop);

    std::vector<bool> music, sounds;
    SoundObjectBase::AddObserver(TYPE::MUSIC, Tamri::EventEx::On<bool>([&](bool on) { music.push_back(on); }));
    SoundObjectBase::AddObserver(TYPE::SOUNDS, Tamri::EventEx::On<bool>([&](bool on) { sounds.push_back(on); }));
    SoundObjectBase::ManualSetting(false);
    EXPECT_EQ(music, std::vector<bool>{false});
    EXPECT_EQ(sounds, std::vector<bool>{false});
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("MUSIC"));
    EXPECT_TRUE(SoundObjectBase::IsOn(TYPE::MUSIC));
    SoundObjectBase::SetOn(TYPE::SOUNDS, false);
    SoundObjectBase::RestoreSetting();
    EXPECT_EQ(music, (std::vector<bool>{false, true}));
    EXPECT_EQ(sounds, (std::vector<bool>{false, false, false}));
}
