#pragma once
// Demonstration screens of the cipher and the enciphered store, drawn with the immediate-mode GUI
// in fixed areas (x 10, width 500):
//   ExampleAesEncryptor  enciphers and deciphers an input text, with a random or a fixed vector;
//   ExampleEncryptPref   saves an enciphered text under a key and loads one back;
//   EncryptPrefsSample   reads two sample keys at start.
// They act only in a scene that holds them; the card game places none.
#include <string>

#include "engine/Component.h"
#include "engine/ui/Gui.h"
#include "platform/Crypto.h"

namespace Tamri {

class ExampleAesEncryptor : public engine::Component, public engine::ui::IGuiHandler {
public:
    static constexpr float MARGIN = 10.f;
    static constexpr float WIDTH = 500.f;
    static constexpr float HEIGHT_LINE = 20.f;
    static constexpr float HEIGHT_AREA = 100.f;
    static constexpr float DEFINE_WIDTH = 120.f;
    static constexpr float VALUE_WIDTH = 380.f;

    ExampleAesEncryptor();

    bool isRandomVector = true;
    platform::Bytes customVector;
    std::string inputValue = "I AM YOUR FATHER...";
    std::string encryptedValue;
    std::string decryptedValue;

    // Upper-case hex byte pairs joined by "-".
    static std::string VectorText(const platform::Bytes& vector);
    // What the two buttons do.
    void PressEncrypt();
    void PressDecrypt();

    void OnGUI() override;
};

class ExampleEncryptPref : public engine::Component, public engine::ui::IGuiHandler {
public:
    static constexpr float MARGIN = 10.f;
    static constexpr float WIDTH = 500.f;
    static constexpr float HEIGHT_LINE = 30.f;
    static constexpr float HEIGHT_AREA = 120.f;
    static constexpr float WIDTH_BUTTON = 50.f;
    static constexpr float DEFINE_WIDTH = 100.f;
    static constexpr float VALUE_WIDTH = 400.f;

    std::string saveKey = "LASTWORD";
    std::string saveValue = "I AM YOUR FATHER...";
    std::string result;
    std::string loadKey;
    std::string loadedValue;

    std::string SaveCaption() const;
    std::string LoadCaption() const;
    void PressSave();
    void PressLoad();

    void OnGUI() override;
};

class EncryptPrefsSample : public engine::Component {
public:
    // The two texts the start step built (they reach no output).
    const std::string& levelText() const noexcept { return m_levelText; }
    const std::string& piText() const noexcept { return m_piText; }

protected:
    void OnStart() override;
    void OnUpdate() override {}

private:
    std::string m_levelText;
    std::string m_piText;
};

} // namespace Tamri
