// The cipher and settings sample screens.
#include <gtest/gtest.h>

#include <memory>

#include "data/AesEncryptor.h"
#include "data/EncryptPrefs.h"
#include "data/ExampleAesEncryptor.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Screenshot.h"
#include "framework/ScriptSample.h"
#include "framework/StaticReset.h"
#include "platform/Settings.h"

using namespace Tamri;

namespace {

// Gives each test a freshly reset framework, a fixed screen size and a working cipher key. A
// renderer is added only by the test that taps on the screen; the others call the press methods
// directly.
class SampleScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tamri::ResetAll();
        engine::Engine::SetScreenSize(720, 1280);
        engine::ui::Gui::Reset();
        platform::Settings::Set(AesEncryptor::kKeySetting, "mossyLanternBowl");
        EncryptPrefs::LoadVector();
    }
    void TearDown() override {
        // The engine holds a plain pointer to a renderer owned by target, so it is cleared first
        // and target is destroyed last.
        engine::Engine::SetRenderer(nullptr);
        Tamri::ResetAll();
        target.reset();
    }
    // The window controls are handled as part of drawing, so taps need a real target with the same
    // size as the screen.
    void UseRenderer() {
        target = std::make_unique<engine::ui::OffscreenTarget>(720, 1280);
        ASSERT_TRUE(target->valid());
        engine::Engine::SetRenderer(target->renderer());
        engine::ui::UISystem::EnsureInstalled();
    }
    // The press and the release are both queued before a single tick, so one call makes a whole
    // click at that point.
    static void TapWindow(glm::vec2 w) {
        engine::Input::InjectPointerMove(w);
        engine::Input::InjectPointerButton(0, true, w);
        engine::Input::InjectPointerButton(0, false, w);
        engine::Engine::Tick(1.0 / 60);
    }
    std::unique_ptr<engine::ui::OffscreenTarget> target;
};

TEST_F(SampleScreenTest, RandomVectorsDifferAndAFixedVectorRepeats) {
    auto* screen = engine::GameObject::Create("Aes")->AddComponent<ExampleAesEncryptor>();
    // 16 bytes is the AES block size, which is the length an initialisation vector must have.
    EXPECT_EQ(screen->customVector.size(), 16u);
    screen->PressEncrypt();
    const std::string first = screen->encryptedValue;
    screen->PressDecrypt();
    EXPECT_EQ(screen->decryptedValue, screen->inputValue);
    screen->PressEncrypt();
    EXPECT_TRUE(screen->decryptedValue.empty()); // a new cipher text empties the old result
    // The input is the same both times, so the difference comes from the random vector.
    // Deciphering still works without being told which vector was used.
    EXPECT_NE(screen->encryptedValue, first);
    screen->PressDecrypt();
    EXPECT_EQ(screen->decryptedValue, "I AM YOUR FATHER...");

    // With the fixed vector, equal input under an equal key gives equal cipher text.
    screen->isRandomVector = false;
    screen->PressEncrypt();
    const std::string fixed = screen->encryptedValue;
    screen->PressEncrypt();
    EXPECT_EQ(screen->encryptedValue, fixed);
    screen->PressDecrypt();
    EXPECT_EQ(screen->decryptedValue, "I AM YOUR FATHER...");

    // A text that does not decipher leaves the result empty instead of ending the pass.
    screen->encryptedValue = "not base64 at all";
    screen->PressDecrypt();
    EXPECT_TRUE(screen->decryptedValue.empty());
    // Each byte becomes two upper-case hex digits, joined by dashes: 10 is "0A", 255 is "FF", 16
    // is "10".
    EXPECT_EQ(ExampleAesEncryptor::VectorText({0x0a, 0xff, 0x10}), "0A-FF-10");
}

TEST_F(SampleScreenTest, ToggleEmptiesBothResultsOnTheScreen) {
    UseRenderer();
    auto* screen = engine::GameObject::Create("Aes")->AddComponent<ExampleAesEncryptor>();
    // One tick lets the new screen start and draw before it is used.
    engine::Engine::Tick(1.0 / 60);
    screen->PressEncrypt();
    screen->PressDecrypt();
    // Both results must hold text before the tap, or finding them empty afterwards would show
    // nothing.
    ASSERT_FALSE(screen->decryptedValue.empty());
    TapWindow({20, 20}); // the toggle of the first row
    EXPECT_FALSE(screen->isRandomVector);
    EXPECT_TRUE(screen->encryptedValue.empty());
    EXPECT_TRUE(screen->decryptedValue.empty());
    TapWindow({20, 120}); // the encipher button now uses the custom vector
    // The expected text can be computed here only because the custom vector is fixed; a random one
    // would differ on every press.
    EXPECT_EQ(screen->encryptedValue, AesEncryptor::EncryptIV(screen->inputValue, screen->customVector));
}

TEST_F(SampleScreenTest, SavedTextLoadsBackAndAMissingKeyIsEmpty) {
    auto* screen = engine::GameObject::Create("Prefs")->AddComponent<ExampleEncryptPref>();
    EXPECT_EQ(screen->SaveCaption(), "EncryptPrefs.SetString(\"LASTWORD\", \"I AM YOUR FATHER...\");");
    screen->PressSave();
    EXPECT_EQ(screen->result, "Saved key = \"LASTWORD\", value = \"I AM YOUR FATHER...\"");
    screen->loadKey = "LASTWORD";
    EXPECT_EQ(screen->LoadCaption(), "loadedValue = EncryptPrefs.GetString(\"LASTWORD\");");
    screen->PressLoad();
    EXPECT_EQ(screen->loadedValue, "I AM YOUR FATHER...");
    // The earlier result is replaced by empty text, so a missing key does not leave the last
    // loaded value on show.
    screen->loadKey = "NOTHING";
    screen->PressLoad();
    EXPECT_EQ(screen->loadedValue, "");

    // The level is stored before the sample is created, because the sample shows what it read when
    // it started. No PI entry was stored, so that one shows 0.
    EncryptPrefs::SetInt("SAVE_LEVEL", 12);
    auto* sample = engine::GameObject::Create("Sample")->AddComponent<EncryptPrefsSample>();
    engine::Engine::Tick(1.0 / 60);
    EXPECT_EQ(sample->levelText(), "SAVE_LEVEL = 12");
    EXPECT_EQ(sample->piText(), "PI = 0");
}

// The cipher sample tries the settings cipher once, at its start: the sample text enciphered
// under the key setting and deciphered back. Without a usable key it shows nothing.
TEST_F(SampleScreenTest, ScriptSampleTriesTheCipherOnceAtStart) {
    auto* sample = engine::GameObject::Create("Sample")->AddComponent<ScriptSample>();
    // The sample does its work in this first tick, so both texts are read after it.
    engine::Engine::Tick(1.0 / 60);
    const std::string enc = sample->encText();
    ASSERT_FALSE(enc.empty());
    // The text must differ from the plain one and also decipher to it, which rules out a sample
    // that merely copies its input.
    EXPECT_NE(enc, "I love you... ");
    EXPECT_EQ(AesEncryptor::DecryptString(enc), "I love you... ");
    EXPECT_EQ(sample->decText(), "I love you... ");
    engine::Engine::Tick(1.0 / 60);
    EXPECT_EQ(sample->encText(), enc); // a new cipher text would differ (a fresh vector each time)

    platform::Settings::Set(AesEncryptor::kKeySetting, "");
    auto* keyless = engine::GameObject::Create("Keyless")->AddComponent<ScriptSample>();
    engine::Engine::Tick(1.0 / 60);
    EXPECT_TRUE(keyless->encText().empty());
    EXPECT_TRUE(keyless->decText().empty());
}

} // namespace
