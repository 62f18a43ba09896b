// Frame rate manager and the stored display levels of the engine manager.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/AesEncryptor.h"
#include "data/EncryptPrefs.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "framework/EngineManager.h"
#include "framework/FrameRateManager.h"
#include "platform/Crypto.h"
#include "platform/Settings.h"
#include "tests/framework/FrameworkFixture.h"

using namespace Tamri;

namespace {

// Checks how frame rate, vsync, graphic quality and screen size reach the engine. The first group
// assigns the static fields of FrameRateManager, or activates the component, and reads the
// engine's values back. The second group goes through EngineManager, which takes a level from
// EncryptPrefs or, with none stored, from the processor's recommendation, then applies it and
// reports it to a listener. Both groups work on static state, so each SetUp must put it back to
// known values before a case runs.
class FrameRateTest : public fwtest::EngineCase {
protected:
    void SetUp() override {
        EngineCase::SetUp();
        // Start every case from a known engine state and field values.
        FrameRateManager::currentFrameRate.value(-999);
        // The fields ignore an equal value, so they start at -999, which no case assigns; the
        // first assignment in a case therefore counts as a change.
        FrameRateManager::currentVSyncCount.value(-999);
        // The engine is reset after the fields, because assigning a field can itself write to the
        // engine.
        engine::Engine::SetTargetFrameRate(0);
        engine::Engine::SetVSyncCount(0);
    }
};

TEST_F(FrameRateTest, FieldsReachTheEngineOnlyOnAChange) {
    FrameRateManager::currentVSyncCount.value(1);
    // Vsync must really be on here, or the later check for 0 would prove nothing.
    ASSERT_EQ(engine::Engine::vSyncCount(), 1);

    FrameRateManager::currentFrameRate.value(30);
    EXPECT_EQ(engine::Engine::vSyncCount(), 0); // any applied rate switches vsync off
    EXPECT_EQ(engine::Engine::targetFrameRate(), 30);

    // An equal value does nothing: a vsync set behind the field's back stays.
    engine::Engine::SetVSyncCount(1);
    FrameRateManager::currentFrameRate.value(30);
    EXPECT_EQ(engine::Engine::vSyncCount(), 1);

    // Vsync on leaves the target rate as it was.
    FrameRateManager::currentVSyncCount.value(0);
    FrameRateManager::currentVSyncCount.value(1);
    EXPECT_EQ(engine::Engine::vSyncCount(), 1);
    EXPECT_EQ(engine::Engine::targetFrameRate(), 30);
}

TEST_F(FrameRateTest, ManualRateIsUndoneByRestore) {
    FrameRateManager::currentFrameRate.value(60);
    // The manual rate reaches only the engine. The field keeps 60, and that is the rate
    // RestoreFrameRate brings back.
    FrameRateManager::SetManualFrameRate(15);
    EXPECT_EQ(engine::Engine::targetFrameRate(), 15);
    EXPECT_EQ(FrameRateManager::currentFrameRate.value(), 60);
    FrameRateManager::RestoreFrameRate();
    EXPECT_EQ(engine::Engine::targetFrameRate(), 60);
}

TEST_F(FrameRateTest, CreationAppliesTheSceneValues) {
    // The object is active, so the component's default values apply within AddComponent, with no
    // frame needed.
    auto* a = engine::GameObject::Create("Rate")->AddComponent<FrameRateManager>();
    EXPECT_EQ(a->m_iTargetFrameRate, 60);
    EXPECT_EQ(FrameRateManager::currentFrameRate.value(), 60);
    EXPECT_EQ(engine::Engine::targetFrameRate(), 60);

    // A positive vsync count on the component leaves the rate to vertical sync.
    engine::GameObject* go = engine::GameObject::Create("Sync");
    // The object stays inactive while the fields are filled in, since the values are taken on
    // activation. On an active object the defaults would already have been applied.
    go->SetActive(false);
    auto* b = go->AddComponent<FrameRateManager>();
    b->m_iVSyncCount = 1;
    b->m_iTargetFrameRate = 24;
    go->SetActive(true);
    EXPECT_EQ(FrameRateManager::currentVSyncCount.value(), 1);
    EXPECT_EQ(engine::Engine::vSyncCount(), 1);
    // The 24 is never applied: the field still holds the 60 that the first component set.
    EXPECT_EQ(FrameRateManager::currentFrameRate.value(), 60);
}

TEST_F(FrameRateTest, SmoothedFrameTimeWeighsTheNewestFrameByATenth) {
    auto* m = engine::GameObject::Create("Rate")->AddComponent<FrameRateManager>();
    Frame(1, 0.1); // the start pass and the first update
    // The average starts at 0: 0 + (0.1 - 0) * 0.1 = 0.01. The next frame gives 0.01 + (0.1 -
    // 0.01) * 0.1 = 0.019.
    EXPECT_NEAR(m->deltaTime(), 0.01f, 1e-6f);
    Frame(1, 0.1);
    EXPECT_NEAR(m->deltaTime(), 0.019f, 1e-6f);
}

TEST_F(FrameRateTest, LabelRectangleIsTheScreenAtTheFirstDraw) {
    engine::Engine::SetScreenSize(800, 600);
    FrameRateDisplayOption option;
    // One decimal is kept and a zero decimal is dropped: 59.96 rounds to 60.0 and shows as 60,
    // while 12.34 shows as 12.3.
    EXPECT_EQ(option.FormatFps(59.96f), "60 fps");
    EXPECT_EQ(option.FormatFps(12.34f), "12.3 fps");
    option.DisplayFps(60.f); // outside a GUI pass the label is dropped, the rectangle is taken
    ASSERT_TRUE(option.isPrepared());
    // The rectangle was taken by the first DisplayFps call, so the larger screen must not change
    // it.
    engine::Engine::SetScreenSize(1024, 768);
    option.DisplayFps(60.f);
    EXPECT_EQ(option.m_rect.width, 800.f);
    EXPECT_EQ(option.m_rect.height, 600.f);
    EXPECT_EQ(option.m_style.fontSize, 100);
    EXPECT_EQ(option.m_style.alignment, engine::ui::TextAnchor::UpperLeft);
}

// ---------------------------------------------------------------------------------------------

class DisplaySettingsTest : public fwtest::EngineCase {
protected:
    void SetUp() override {
        EngineCase::SetUp();
        // The key setting is put in place before LoadVector, and both come before any level is
        // read or written through EncryptPrefs.
        platform::Settings::Set(AesEncryptor::kKeySetting, "mossyLanternBowl");
        EncryptPrefs::LoadVector();
        // Levels and listeners are static and would otherwise carry over from the case before.
        EngineManager::ResetStatics();
        EngineDevice::SetProcessorOverride(8, 2000); // recommended 4
    }
    void TearDown() override { EngineCase::TearDown(); }
};

TEST_F(DisplaySettingsTest, RecommendedQualityByProcessor) {
    struct Case {
        int count, mhz, level;
    };
    // Neighbouring rows sit on both sides of a limit: four cores give 1 at 1799 MHz and 2 at 1800,
    // six give 2 at 1599 and 3 at 1600, eight give 4 at 2399 and 5 at 2400. More cores raise the
    // level at the same clock, as 2000 MHz gives 3 on four cores and 4 on eight, while two cores
    // stay at 1 even at 3000.
    const std::vector<Case> cases = {
        {2, 3000, 1}, {4, 1799, 1}, {4, 1800, 2}, {4, 2000, 3}, {4, 2200, 4}, {4, 2400, 5},
        {6, 1599, 2}, {6, 1600, 3}, {8, 2000, 4}, {8, 2399, 4}, {8, 2400, 5},
    };
    for (const Case& c : cases) {
        EngineDevice::SetProcessorOverride(c.count, c.mhz);
        EXPECT_EQ(EngineManager::GetRecommendQuality(), c.level) << c.count << " x " << c.mhz;
    }
}

TEST_F(DisplaySettingsTest, FrameRateLevelsLoadAtLeastThree) {
    // Nothing stored: the recommendation minus one, raised to 3.
    EngineManager::LoadFrameRate();
    EXPECT_EQ(EngineManager::frameRateLevel(), 3);
    EXPECT_EQ(engine::Engine::targetFrameRate(), 48);
    // Now 5 - 1 = 4, above the floor of 3. Reading 4 here also shows that the first load stored
    // nothing, or its 3 would have come back.
    EngineDevice::SetProcessorOverride(8, 2600); // recommended 5
    EngineManager::LoadFrameRate();
    EXPECT_EQ(EngineManager::frameRateLevel(), 4);
    EXPECT_EQ(engine::Engine::targetFrameRate(), 60);

    // The floor holds for a stored level too: 1 is read as 3.
    EncryptPrefs::SetInt(EngineManager::KEY_FRAME_RATE, 1);
    EngineManager::LoadFrameRate();
    EXPECT_EQ(EngineManager::frameRateLevel(), 3);
    EXPECT_EQ(engine::Engine::targetFrameRate(), 48);
}

TEST_F(DisplaySettingsTest, SetFrameRateStoresAndReplacesABadLevel) {
    std::vector<int> heard;
    EngineManager::onFrameRate = EventEx::On<int>([&](int l) { heard.push_back(l); });
    // Vsync is switched on so that the check below can see the new rate switch it off.
    engine::Engine::SetVSyncCount(1);
    // Level 0 is accepted and stored as it is; the floor of 3 belongs to LoadFrameRate, not to
    // this call.
    EngineManager::SetFrameRate(0);
    EXPECT_EQ(engine::Engine::targetFrameRate(), 15);
    EXPECT_EQ(engine::Engine::vSyncCount(), 0);
    EXPECT_EQ(EncryptPrefs::GetInt(EngineManager::KEY_FRAME_RATE, -1), 0);

    // ApplyFrameRate refuses an unknown level and leaves the engine alone, whereas SetFrameRate
    // puts 3 in its place, and 3 is also what gets stored and reported. The listener hears nothing
    // of the refused call.
    EXPECT_FALSE(EngineManager::ApplyFrameRate(7));
    EXPECT_EQ(engine::Engine::targetFrameRate(), 15);
    EngineManager::SetFrameRate(7);
    EXPECT_EQ(engine::Engine::targetFrameRate(), 48);
    EXPECT_EQ(EngineManager::frameRateLevel(), 3);
    EXPECT_EQ(EncryptPrefs::GetInt(EngineManager::KEY_FRAME_RATE, -1), 3);
    EXPECT_EQ(heard, (std::vector<int>{0, 3}));
}

TEST_F(DisplaySettingsTest, GraphicQualityStoresOnlyOnAChangeUnlessForced) {
    int heard = 0;
    EngineManager::onGraphicQuality = EventEx::On<int>([&](int) { ++heard; });
    EngineManager::LoadGraphicQuality(); // nothing stored: the recommendation
    EXPECT_EQ(EngineDevice::qualityLevel(), 4);
    EXPECT_EQ(EncryptPrefs::GetInt(EngineManager::KEY_GRAPHIC_QUALITY, -1), 4);
    EXPECT_EQ(heard, 1);

    // The key goes but the quality in force stays 4. If the key is still absent after the unforced
    // call, that call wrote nothing for an equal level.
    EncryptPrefs::DeleteKey(EngineManager::KEY_GRAPHIC_QUALITY);
    EngineManager::SetGraphicQuality(4, false);
    EXPECT_FALSE(EncryptPrefs::HasKey(EngineManager::KEY_GRAPHIC_QUALITY));
    EXPECT_EQ(heard, 1);
    EngineManager::SetGraphicQuality(4, true);
    EXPECT_EQ(EncryptPrefs::GetInt(EngineManager::KEY_GRAPHIC_QUALITY, -1), 4);
    EXPECT_EQ(heard, 2);

    // A stored level wins over the recommendation, which is still 4.
    EncryptPrefs::SetInt(EngineManager::KEY_GRAPHIC_QUALITY, 2);
    EngineManager::LoadGraphicQuality();
    EXPECT_EQ(EngineDevice::qualityLevel(), 2);
}

TEST_F(DisplaySettingsTest, ScreenResolutionLevelFromTheStore) {
    struct Case {
        int stored;
        int recommended;
        int level;
    };
    // A stored -1 stands for a deleted key. With no key or a stored 0 the recommendation decides:
    // 5 gives 3, 4 gives 2, and 1 is raised to 2. Stored levels from 1 to 4 are taken as they are,
    // so 1 stays below that minimum, and 9 is cut to 4.
    const std::vector<Case> cases = {
        {-1, 5, 3}, {-1, 4, 2}, {0, 5, 3}, {0, 1, 2}, {1, 1, 1}, {4, 1, 4}, {9, 1, 4},
    };
    for (const Case& c : cases) {
        // Turns the wanted recommendation into a processor: eight cores at 2600 MHz for 5, eight
        // at 2000 for 4 and two at 2000 for 1.
        EngineDevice::SetProcessorOverride(c.recommended == 5 ? 8 : (c.recommended == 4 ? 8 : 2),
                                           c.recommended == 5 ? 2600 : 2000);
        if (c.stored < 0) EncryptPrefs::DeleteKey(EngineManager::KEY_SCREEN_RESOLUTION);
        else EncryptPrefs::SetInt(EngineManager::KEY_SCREEN_RESOLUTION, c.stored);
        EXPECT_EQ(EngineManager::GetScreenResolutionQuality(), c.level) << c.stored << " / " << c.recommended;
    }
}

TEST_F(DisplaySettingsTest, ResizeScalesFromTheFirstFullSize) {
    engine::Engine::SetScreenSize(2560, 1440);
    int heard = -1;
    EngineManager::onScreenResolution = EventEx::On<int>([&](int l) { heard = l; });
    EngineManager::SetScreenResolution(2);
    // Level 2 works out at 0.5625 of the full size: 2560 * 0.5625 = 1440 and 1440 * 0.5625 = 810.
    EXPECT_EQ(engine::Engine::screenWidth(), 1440);
    EXPECT_EQ(engine::Engine::screenHeight(), 810);
    EXPECT_TRUE(EngineDevice::isFullScreen());
    EXPECT_EQ(EngineManager::ScreenResolutionLevel(), 2);
    EXPECT_EQ(EncryptPrefs::GetInt(EngineManager::KEY_SCREEN_RESOLUTION, -1), 2);
    EXPECT_EQ(heard, 2);

    // The next level scales from the full size, not from the reduced screen.
    EngineManager::SetScreenResolution(3);
    // Level 3 is three quarters: 2560 * 0.75 = 1920. Scaling the reduced width would have given
    // 1440 * 0.75 = 1080.
    EXPECT_EQ(engine::Engine::screenWidth(), 1920);
    EXPECT_EQ(engine::Engine::screenHeight(), 1080);

    // Unforced, a screen not larger than the target stays.
    EngineManager::SetScreenResolution(EngineManager::EResolutionQuality::ULTRA, false, false);
    EXPECT_EQ(engine::Engine::screenWidth(), 1920);
    // The target width of 1440 is smaller than the present 1920, so this unforced call does
    // resize.
    EngineManager::SetScreenResolution(EngineManager::EResolutionQuality::MID, false, false);
    EXPECT_EQ(engine::Engine::screenWidth(), 1440);
}

TEST_F(DisplaySettingsTest, ResolutionLevelOutsideTheTableChangesNothing) {
    engine::Engine::SetScreenSize(1280, 720);
    // The levels 5 and -1 lie just outside both ends; neither may resize the screen or leave a
    // stored key.
    EngineManager::SetScreenResolution(5);
    EngineManager::SetScreenResolution(-1);
    EXPECT_EQ(engine::Engine::screenWidth(), 1280);
    EXPECT_FALSE(EncryptPrefs::HasKey(EngineManager::KEY_SCREEN_RESOLUTION));
}

TEST_F(DisplaySettingsTest, LoadScreenResolutionAppliesTheReadLevel) {
    engine::Engine::SetScreenSize(1280, 720);
    EngineManager::LoadScreenResolution(); // recommended 4: MID
    EXPECT_EQ(EngineManager::ScreenResolutionLevel(), 2);
    // The same factor as for level 2 above: 1280 * 0.5625 = 720 and 720 * 0.5625 = 405.
    EXPECT_EQ(engine::Engine::screenWidth(), 720);
    EXPECT_EQ(engine::Engine::screenHeight(), 405);
}

// A stored level whose text no longer deciphers reads as none stored, is told once in the store's
// line, and none is written in its place.
TEST_F(DisplaySettingsTest, ALevelThatCannotBeReadIsToldAndReadsAsNone) {
    // Each row pairs a key with the call that reads it and the level expected when nothing is
    // stored: 4 - 1 = 3 for the frame rate, 4 itself for the quality and 2 for the resolution.
    const struct {
        const char* key;
        std::function<int()> load;
        int level; // with nothing stored, recommended 4
    } cases[] =
        {
            {EngineManager::KEY_FRAME_RATE,
             [] {
        EngineManager::LoadFrameRate();
        return EngineManager::frameRateLevel();
             },
             3},
            {EngineManager::KEY_GRAPHIC_QUALITY,
             [] {
        EngineManager::LoadGraphicQuality();
        return EngineDevice::qualityLevel();
             },
             4},
      {EngineManager::KEY_SCREEN_RESOLUTION, [] { return EngineManager::GetScreenResolutionQuality(); }, 2},
      };
    std::vector<std::string> lines;
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        lines.clear();
        // A readable 1 would give the quality 1 and the resolution 1, so their levels show that
        // the default was used. For the frame rate a stored 1 also ends at 3, and only the
        // reported line tells the two apart.
        EncryptPrefs::SetInt(c.key, 1);
        // Writes past EncryptPrefs, straight into the entry the key is kept under, so the entry
        // exists but its text cannot be deciphered.
        engine::PlayerPrefs::SetString(EncryptPrefs::EncryptKey(c.key),
                                       platform::crypto::Base64Encode(platform::Bytes(32, 7)) + "!I");
        EXPECT_EQ(c.load(), c.level);
        // Stops the case here if no line came, because the next check reads the first one.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(std::string(c.key) + " took its default"), std::string::npos) << lines[0];
        EXPECT_EQ(c.load(), c.level);
        EXPECT_EQ(lines.size(), 1u) << "told once";
    }
}

} // namespace
