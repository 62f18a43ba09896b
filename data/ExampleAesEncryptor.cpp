/*
 * Runs the cipher and the enciphered store on text held in plain members, which each GUI pass
 * redraws and acts on. On the cipher screen text goes from inputValue through PressEncrypt to
 * encryptedValue, and from there through PressDecrypt to decryptedValue. isRandomVector picks the
 * pair of calls, so both steps need the same mode and, outside random mode, the same customVector.
 * The store screen writes saveValue under saveKey and reads loadKey back into loadedValue. The
 * sample component draws nothing and formats two stored numbers at start.
 */
#include "data/ExampleAesEncryptor.h"

#include <cstdio>
#include <exception>

#include "data/AesEncryptor.h"
#include "data/EncryptPrefs.h"
#include "framework/Debug.h"
#include "platform/NumberFormat.h"

namespace Tamri {

using engine::ui::Gui;
using engine::ui::Rect;

namespace {

// A text that cannot be deciphered (not Base64, wrong vector) leaves the result empty instead of
// ending the GUI pass.
template<class F> std::string Guarded(const char* what, F&& f) {
    try {
        return f();
    } catch (const std::exception& e) {
        Debug::LogErrorFormat("{0} is failed : {1}", what, e.what());
    } catch (...) {
        Debug::LogErrorFormat("{0} is failed", what);
    }
    // Both handlers end here. The caller cannot tell this empty string from a text that really is
    // empty; the log entry makes the difference.
    return {};
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

} // namespace

// ---------------------------------------------------------------------------------------------
// ExampleAesEncryptor

ExampleAesEncryptor::ExampleAesEncryptor() : customVector(AesEncryptor::GenerateIV()) {}

// Two bytes 0x0A and 0xFF give "0A-FF"; an empty vector gives an empty string.
std::string ExampleAesEncryptor::VectorText(const platform::Bytes& vector) {
    std::string out;
    // Two hex digits and the closing zero. A byte is at most 255, "FF", so the text fits.
    char pair[3];
    for (size_t i = 0; i < vector.size(); ++i) {
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>(vector[i]));
        if (i) out += '-';
        out += pair;
    }
    return out;
}

void ExampleAesEncryptor::PressEncrypt() {
    if (isRandomVector)
        encryptedValue = Guarded("AesEncryptor.Encrypt", [&] { return AesEncryptor::Encrypt(inputValue); });
    else
        encryptedValue =
            Guarded("AesEncryptor.EncryptIV", [&] { return AesEncryptor::EncryptIV(inputValue, customVector); });
    // The old plain text belongs to the previous cipher text; left in place it would look like the
    // result of this one.
    decryptedValue.clear();
}

void ExampleAesEncryptor::PressDecrypt() {
    if (isRandomVector)
        decryptedValue =
            Guarded("AesEncryptor.DecryptString", [&] { return AesEncryptor::DecryptString(encryptedValue); });
    else
        decryptedValue =
            Guarded("AesEncryptor.DecryptIV", [&] { return AesEncryptor::DecryptIV(encryptedValue, customVector); });
}

void ExampleAesEncryptor::OnGUI() {
    Gui::BeginArea(Rect(MARGIN, 10, WIDTH, HEIGHT_LINE));
    Gui::BeginHorizontal();
    const bool toggled =
        Gui::Toggle(isRandomVector, isRandomVector ? "Random Mode" : "customVector = ", {DEFINE_WIDTH});
    // The modes use different calls, so a text enciphered in one must not reach the decipher call
    // of the other. A switch drops both results and keeps the input.
    if (toggled != isRandomVector) {
        isRandomVector = toggled;
        encryptedValue.clear();
        decryptedValue.clear();
    }
    if (!isRandomVector) {
        Gui::Label(VectorText(customVector));
        // encryptedValue stays when the vector changes, so deciphering it then runs with a vector
        // other than its own; Guarded catches that call if it throws.
        if (Gui::Button("Generate Vector")) customVector = AesEncryptor::GenerateIV();
    }
    Gui::EndHorizontal();
    Gui::EndArea();

    Gui::BeginArea(Rect(MARGIN, 30, WIDTH, HEIGHT_AREA));
    Gui::BeginHorizontal();
    Gui::Label("inputValue = ", {DEFINE_WIDTH});
    // The edited text comes back as the return value; without the assignment the next pass would
    // draw the old text again.
    inputValue = Gui::TextArea(inputValue, {VALUE_WIDTH});
    Gui::EndHorizontal();
    Gui::EndArea();

    Gui::BeginArea(Rect(MARGIN, 110, WIDTH, HEIGHT_LINE));
    // A press acts inside this pass, before the result labels below are drawn, so the new text
    // shows at once.
    if (Gui::Button(isRandomVector ? "encryptedValue = AesEncryptor.Encrypt(inputValue);"
                                   : "encryptedValue = AesEncryptor.EncryptIV(inputValue, customVector);"))
        PressEncrypt();
    Gui::EndArea();

    Gui::BeginArea(Rect(MARGIN, 130, WIDTH, HEIGHT_AREA));
    Gui::BeginHorizontal();
    Gui::Label("encryptedValue = ", {DEFINE_WIDTH});
    Gui::Label(encryptedValue);
    Gui::EndHorizontal();
    Gui::EndArea();

    Gui::BeginArea(Rect(MARGIN, 230, WIDTH, HEIGHT_LINE));
    if (Gui::Button(isRandomVector ? "decryptedValue = AesEncryptor.DecryptString(encryptedValue);"
                                   : "decryptedValue = AesEncryptor.DecryptIV(encryptedValue, customVector);"))
        PressDecrypt();
    Gui::EndArea();

    Gui::BeginArea(Rect(MARGIN, 250, WIDTH, HEIGHT_AREA));
    Gui::BeginHorizontal();
    Gui::Label("decryptedValue = ", {DEFINE_WIDTH});
    Gui::Label(decryptedValue);
    Gui::EndHorizontal();
    Gui::EndArea();
}

// ---------------------------------------------------------------------------------------------
// ExampleEncryptPref

std::string ExampleEncryptPref::SaveCaption() const {
    return "EncryptPrefs.SetString(" + Quoted(saveKey) + ", " + Quoted(saveValue) + ");";
}

std::string ExampleEncryptPref::LoadCaption() const {
    return "loadedValue = EncryptPrefs.GetString(" + Quoted(loadKey) + ");";
}

void ExampleEncryptPref::PressSave() {
    EncryptPrefs::SetString(saveKey, saveValue);
    EncryptPrefs::Save();
    result = "Saved key = " + Quoted(saveKey) + ", value = " + Quoted(saveValue);
    Debug::Log(result);
}

// A read that throws is logged by Guarded and leaves loadedValue empty; the log line after it is
// written either way.
void ExampleEncryptPref::PressLoad() {
    loadedValue = Guarded("EncryptPrefs.GetString", [&] { return EncryptPrefs::GetString(loadKey); });
    Debug::Log("Loaded key = " + Quoted(loadKey) + ", value = " + Quoted(loadedValue));
}

void ExampleEncryptPref::OnGUI() {
    Gui::BeginArea(Rect(MARGIN, 10, WIDTH, HEIGHT_AREA));
    Gui::BeginHorizontal();
    Gui::Label("saveKey = ", {DEFINE_WIDTH});
    // Both fields are read before the button is drawn, so the caption and the save use the text as
    // edited in this pass.
    saveKey = Gui::TextField(saveKey, {VALUE_WIDTH});
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    Gui::Label("saveValue = ", {DEFINE_WIDTH});
    saveValue = Gui::TextField(saveValue, {VALUE_WIDTH});
    Gui::EndHorizontal();
    Gui::EndArea();

    Gui::BeginArea(Rect(MARGIN, 70, WIDTH, HEIGHT_LINE));
    if (Gui::Button(SaveCaption())) PressSave();
    Gui::EndArea();

    Gui::BeginArea(Rect(MARGIN, 100, WIDTH, HEIGHT_LINE));
    Gui::Label(result);
    Gui::EndArea();

    Gui::BeginArea(Rect(MARGIN, 160, WIDTH, HEIGHT_AREA));
    Gui::BeginHorizontal();
    Gui::Label("loadKey = ", {DEFINE_WIDTH});
    loadKey = Gui::TextArea(loadKey, {VALUE_WIDTH});
    Gui::EndHorizontal();
    Gui::EndArea();

    Gui::BeginArea(Rect(MARGIN, 190, WIDTH, HEIGHT_LINE));
    if (Gui::Button(LoadCaption())) PressLoad();
    Gui::EndArea();

    Gui::BeginArea(Rect(MARGIN, 250, WIDTH, HEIGHT_AREA));
    Gui::BeginHorizontal();
    Gui::Label("loadedValue = ", {DEFINE_WIDTH});
    Gui::Label(loadedValue);
    Gui::EndHorizontal();
    Gui::EndArea();
}

// ---------------------------------------------------------------------------------------------
// EncryptPrefsSample

void EncryptPrefsSample::OnStart() {
    const int32_t level = EncryptPrefs::GetInt("SAVE_LEVEL", 0);
    const float pi = EncryptPrefs::GetFloat("PI", 0.f);
    m_levelText = std::string("SAVE_LEVEL") + " = " + std::to_string(level);
    // NumberFormat is used in place of std::to_string, which prints a float with six decimals: 3.5
    // would become "3.500000".
    m_piText = "PI = " + platform::NumberFormat::Format(pi);
}

} // namespace Tamri
