#pragma once
// The framework's AES utility: AES-128 in CBC mode with PKCS#7 padding under one key, a fresh
// random vector in front of every cipher text, Base64 texts, and fixed-vector forms for texts that
// must encipher the same way every time.
//
// The key is the setting "ENCRYPT_PREFS_KEY" (platform::Settings; the shipped settings file holds
// the key that stored data was made with), and the built-in key text when no settings file names
// it: exactly 16 bytes of UTF-8. It is a secret: nothing here logs or returns it. An empty key,
// or one of any other length (never cut or padded to fit), makes every operation fail; the game checks it at start
// (CheckKey) and refuses to run without a usable one.
//
// Failures raise platform::CryptoError: a missing key, a malformed Base64 text, a cipher text that
// does not decipher (wrong key, damaged, not a whole number of blocks), or a plaintext shorter
// than the asked type. Callers that must not fail catch it (EncryptPrefs does).
#include <cstdint>
#include <string>

#include "platform/Crypto.h"

namespace Tamri {

class AesEncryptor {
public:
    static constexpr int keySize = 16;
    static constexpr int IvLength = 16;
    // The setting that holds the key text.
    static constexpr const char* kKeySetting = "ENCRYPT_PREFS_KEY";
    // The key stored settings and enciphered remote values were made with.
    static constexpr const char* kDefaultKeyText = "mossyLanternBowl";

    // A key of its own for `purpose` (32 bytes: HMAC-SHA256 of the purpose under the key), so
    // other stores can be sealed under the settings key without holding it; empty without a
    // usable key.
    static platform::Bytes DeriveKey(const std::string& purpose);
    // Whether the key setting can serve as a key; otherwise false with a message in `error`
    // that names the setting (never its value).
    static bool CheckKey(std::string* error = nullptr);

    // Byte forms.
    static platform::Bytes GenerateIV();
    // A fresh vector followed by the cipher text of the whole buffer.
    static platform::Bytes Encrypt(const platform::Bytes& buffer);
    // The first 16 bytes are the vector; the rest is deciphered.
    static platform::Bytes Decrypt(const platform::Bytes& buffer);
    static platform::Bytes EncryptIV(const platform::Bytes& buffer, const platform::Bytes& IV);
    static platform::Bytes DecryptIV(const platform::Bytes& buffer, const platform::Bytes& IV);
    static platform::Bytes EncryptKeyIV(const platform::Bytes& buffer, const platform::Bytes& key,
                                        const platform::Bytes& IV);
    static platform::Bytes DecryptKeyIV(const platform::Bytes& buffer, const platform::Bytes& key,
                                        const platform::Bytes& IV);

    // Text forms (texts are UTF-8; deciphered bytes that are not UTF-8 read with U+FFFD).
    static std::string Encrypt(const std::string& unencrypted);
    static std::string Encrypt(const char* unencrypted) { return Encrypt(std::string(unencrypted ? unencrypted : "")); }
    static std::string Decrypt(const std::string& encrypted);
    static std::string DecryptString(const std::string& encrypted);
    static std::string DecryptString(const platform::Bytes& encrypted);
    static std::string EncryptIV(const std::string& unencrypted, const platform::Bytes& vector);
    static std::string DecryptIV(const std::string& encrypted, const platform::Bytes& vector);

    // Typed forms: Base64 of Encrypt of the value's little-endian bytes.
    static std::string Encrypt(bool v);
    static std::string Encrypt(char16_t v);
    static std::string Encrypt(int16_t v);
    static std::string Encrypt(uint16_t v);
    static std::string Encrypt(int32_t v);
    static std::string Encrypt(uint32_t v);
    static std::string Encrypt(int64_t v);
    static std::string Encrypt(uint64_t v);
    static std::string Encrypt(float v);
    static std::string Encrypt(double v);

    // Each reads its value from the first bytes of the plaintext (extra bytes are ignored).
    static bool DecryptBool(const std::string& encrypted);
    static bool DecryptBool(const platform::Bytes& encrypted);
    static char16_t DecryptChar(const std::string& encrypted);
    static char16_t DecryptChar(const platform::Bytes& encrypted);
    static int16_t DecryptShort(const std::string& encrypted);
    static int16_t DecryptShort(const platform::Bytes& encrypted);
    static uint16_t DecryptUShort(const std::string& encrypted);
    static uint16_t DecryptUShort(const platform::Bytes& encrypted);
    static int32_t DecryptInt(const std::string& encrypted);
    static int32_t DecryptInt(const platform::Bytes& encrypted);
    static uint32_t DecryptUInt(const std::string& encrypted);
    static uint32_t DecryptUInt(const platform::Bytes& encrypted);
    static int64_t DecryptLong(const std::string& encrypted);
    static int64_t DecryptLong(const platform::Bytes& encrypted);
    static uint64_t DecryptULong(const std::string& encrypted);
    static uint64_t DecryptULong(const platform::Bytes& encrypted);
    static float DecryptFloat(const std::string& encrypted);
    static float DecryptFloat(const platform::Bytes& encrypted);
    static double DecryptDouble(const std::string& encrypted);
    static double DecryptDouble(const platform::Bytes& encrypted);
};

} // namespace Tamri
