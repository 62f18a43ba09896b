// Audio sources over the silent backend: what would play, one-shots overlapping, delays, and a
// disabled source playing nothing.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/audio/Audio.h"

namespace {

std::shared_ptr<engine::AudioClip> Clip(const std::string& name, double seconds) {
    return std::make_shared<engine::AudioClip>(name, "", 8000, 1, 16, static_cast<int64_t>(seconds * 8000));
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Reset();
        engine::Time::SetFixedClock(true);
        engine::Audio::Reset();
        engine::Audio::SetSilent(true);
        source = engine::GameObject::Create("src")->AddComponent<engine::AudioSource>();
    }
    void TearDown() override {
        engine::Audio::Reset();
        engine::Engine::Reset();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(0.1);
    }
    engine::SilentAudioBackend& silent() { return *engine::Audio::silent(); }
    engine::AudioSource* source = nullptr;
};

} // namespace

TEST_F(AudioTest, PlaysOnceLoopsAndEnds) {
    source->PlayOneShot(Clip("a", 0.25));
    source->PlayOneShot(Clip("b", 0.25));
    EXPECT_EQ(silent().playedClips(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(source->isPlaying());
    Frames(4);
    EXPECT_FALSE(source->isPlaying());

    source->clip = Clip("music", 0.1);
    source->loop = true;
    source->Play();
    Frames(5);
    EXPECT_TRUE(source->isPlaying());
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, DelayedPlayAndDisabledSource) {
    source->clip = Clip("late", 1.0);
    source->PlayDelayed(0.35f);
    Frames(2);
    EXPECT_TRUE(silent().playedClips().empty());
    Frames(3);
    EXPECT_EQ(silent().playedClips(), std::vector<std::string>{"late"});

    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    source->PlayOneShot(Clip("muted", 1.0));
    EXPECT_EQ(silent().playedClips().size(), 1u);
}

// A game that plays for hours: the silent backend keeps only its most recent records, so its
// memory stays flat however many sounds were played.
TEST_F(AudioTest, TheRecordOfPlayedSoundsStaysBounded) {
    constexpr size_t kKept = engine::SilentAudioBackend::kKeptEvents;
    for (int i = 0; i < 20'000; ++i) {
        source->PlayOneShot(Clip("c" + std::to_string(i), 0.01));
        ASSERT_LE(silent().events().size(), 2 * kKept);
        if (i % 100 == 0) Frames(1);
    }
    const std::vector<std::string> played = silent().playedClips();
    ASSERT_GE(silent().events().size(), kKept);
    EXPECT_EQ(played.back(), "c19999");
    // What is kept is the latest, in order.
    for (size_t k = 1; k < played.size(); ++k)
        EXPECT_EQ(std::stoi(played[k].substr(1)), std::stoi(played[k - 1].substr(1)) + 1);
}
