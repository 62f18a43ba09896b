/*
 * Enciphers and deciphers byte buffers, texts and plain numbers under one key taken from the
 * settings. Each thread keeps its own copy of that key, and operations that use it stop with an
 * exception when it is unusable. Enciphering turns a value into raw bytes, then into a buffer of
 * vector plus cipher text, then into Base64 for the text forms; deciphering undoes the same steps
 * in reverse. The forms that take a vector leave it out of their result, so their caller has to
 * keep it.
 */
#include "data/AesEncryptor.h"

#include <cstring>
#include <type_traits>

#include "platform/Settings.h"

namespace Tamri {
namespace {

using platform::Bytes;
using platform::CryptoError;

// The key setting as this thread last read it, read again only after the settings changed.
struct KeyState {
    // Compared with Settings::generation() to tell whether text and key are still current.
    uint64_t generation = 0;
    std::string text;
    Bytes key; // the first 16 bytes of the text; empty when it is shorter
};

// The reference points at this thread's own copy, which a later call on the same thread overwrites
// once the settings have changed.
const KeyState& CurrentKey() {
    thread_local KeyState state;
    // Taken before the text is read: a change that lands in between leaves the older number
    // stored, so the next call reads again.
    const uint64_t generation = platform::Settings::generation();
    if (state.generation != generation) {
        state.text = platform::Settings::GetString(AesEncryptor::kKeySetting, AesEncryptor::kDefaultKeyText);
        // A key of another length is refused, never cut: cutting it would read and write under a
        // key the player did not set.
        if (state.text.size() == static_cast<size_t>(AesEncryptor::keySize))
            state.key.assign(state.text.begin(), state.text.end());
        else state.key.clear();
        // Stored last, so a read that throws is tried again by the next call.
        state.generation = generation;
    }
    return state;
}

// Gives the text even when it is no usable key, so that CheckKey can tell an empty setting from
// one of the wrong length.
const std::string& KeyText() { return CurrentKey().text; }

// Turns the empty key of an unusable setting into an exception, before any data is processed.
const Bytes& Key() {
    const KeyState& k = CurrentKey();
    if (k.key.empty())
        throw CryptoError(std::string("the cipher key setting ") + AesEncryptor::kKeySetting + " is empty or not " +
                          std::to_string(AesEncryptor::keySize) + " bytes long");
    return k.key;
}

Bytes FromBase64(const std::string& text) {
    auto bytes = platform::crypto::Base64Decode(text);
    if (!bytes) throw CryptoError("the text is not valid Base64");
    return std::move(*bytes);
}

// Copies the bytes out because the buffer need not be aligned for T.
template<class T> T FromPlain(const Bytes& plain) {
    if (plain.size() < sizeof(T)) throw CryptoError("the deciphered value is too short");
    T v;
    std::memcpy(&v, plain.data(), sizeof(T));
    return v;
}

// A fresh vector followed by the cipher text of n bytes, made in one buffer.
Bytes EncryptWithVector(const uint8_t* data, size_t n) {
    const Bytes& key = Key();
    // Padding adds 1 to 16 bytes, so one extra block is always enough: 4 bytes of data reserve 36
    // bytes and use 32, while 16 bytes reserve and use 48.
    Bytes out(AesEncryptor::IvLength + n + platform::crypto::kAesBlockSize);
    // The vector must be in place first, because the encryption below reads it from the front of
    // this buffer.
    platform::crypto::RandomBytes(out.data(), AesEncryptor::IvLength);
    const size_t length = platform::crypto::AesCbcEncryptInto(
        key.data(), key.size(), out.data(), AesEncryptor::IvLength, data, n, out.data() + AesEncryptor::IvLength);
    // Cuts the unused end, which Decrypt would otherwise take for cipher text.
    out.resize(AesEncryptor::IvLength + length);
    return out;
}

// The types used here are at most 8 bytes wide, so the cipher text is one padded block and the
// result is 32 bytes before Base64.
template<class T> std::string EncryptValue(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T)); // the machine is little-endian (x86-64, arm64)
    return platform::crypto::Base64Encode(EncryptWithVector(bytes, sizeof(T)));
}

template<class T> T DecryptValue(const Bytes& encrypted) { return FromPlain<T>(AesEncryptor::Decrypt(encrypted)); }

} // namespace

bool AesEncryptor::CheckKey(std::string* error) {
    const std::string& text = KeyText();
    if (text.empty()) {
        if (error) *error = std::string("the cipher key setting ") + kKeySetting + " is empty";
        return false;
    }
    // The length counts bytes, not letters: 16 letters of which one takes two bytes in UTF-8 make
    // 17 and are refused.
    if (text.size() != static_cast<size_t>(keySize)) {
        if (error)
            *error = std::string("the cipher key setting ") + kKeySetting + " is " + std::to_string(text.size()) +
                     " bytes long (it needs exactly " + std::to_string(keySize) + " bytes)";
        return false;
    }
    return true;
}

// Does not throw on an unusable key, so callers must test for an empty result. Changing the key
// setting changes every derived key.
Bytes AesEncryptor::DeriveKey(const std::string& purpose) {
    const KeyState& k = CurrentKey();
    if (k.key.empty()) return {};
    return platform::crypto::HmacSha256(k.key, reinterpret_cast<const uint8_t*>(purpose.data()), purpose.size());
}

Bytes AesEncryptor::GenerateIV() { return platform::crypto::RandomBytes(IvLength); }

Bytes AesEncryptor::Encrypt(const Bytes& buffer) { return EncryptWithVector(buffer.data(), buffer.size()); }

Bytes AesEncryptor::Decrypt(const Bytes& buffer) {
    // Also keeps the subtraction below from wrapping: 10 bytes minus 16 would become a huge
    // unsigned length.
    if (buffer.size() < static_cast<size_t>(IvLength)) throw CryptoError("the cipher text has no vector");
    const Bytes& key = Key();
    return platform::crypto::AesCbcDecrypt(key.data(), key.size(), buffer.data(), IvLength, buffer.data() + IvLength,
                                           buffer.size() - IvLength);
}

// DecryptIV needs the same vector handed in again, since the result holds cipher text only.
Bytes AesEncryptor::EncryptIV(const Bytes& buffer, const Bytes& IV) { return EncryptKeyIV(buffer, Key(), IV); }

Bytes AesEncryptor::DecryptIV(const Bytes& buffer, const Bytes& IV) { return DecryptKeyIV(buffer, Key(), IV); }

// Uses the caller's key, so neither the key setting nor its length check plays a part.
Bytes AesEncryptor::EncryptKeyIV(const Bytes& buffer, const Bytes& key, const Bytes& IV) {
    return platform::crypto::AesCbcEncrypt(key, IV, buffer);
}

Bytes AesEncryptor::DecryptKeyIV(const Bytes& buffer, const Bytes& key, const Bytes& IV) {
    return platform::crypto::AesCbcDecrypt(key, IV, buffer);
}

std::string AesEncryptor::Encrypt(const std::string& unencrypted) {
    return platform::crypto::Base64Encode(
        EncryptWithVector(reinterpret_cast<const uint8_t*>(unencrypted.data()), unencrypted.size()));
}

std::string AesEncryptor::Decrypt(const std::string& encrypted) { return DecryptString(encrypted); }

std::string AesEncryptor::DecryptString(const std::string& encrypted) { return DecryptString(FromBase64(encrypted)); }

std::string AesEncryptor::DecryptString(const Bytes& encrypted) {
    return platform::crypto::Utf8FromBytes(Decrypt(encrypted));
}

std::string AesEncryptor::EncryptIV(const std::string& unencrypted, const Bytes& vector) {
    return platform::crypto::Base64Encode(EncryptIV(platform::crypto::BytesOf(unencrypted), vector));
}

std::string AesEncryptor::DecryptIV(const std::string& encrypted, const Bytes& vector) {
    return platform::crypto::Utf8FromBytes(DecryptIV(FromBase64(encrypted), vector));
}

// Stored as one byte, 0 or 1; DecryptBool reads any other non-zero byte as true as well.
std::string AesEncryptor::Encrypt(bool v) { return EncryptValue<uint8_t>(v ? 1 : 0); }
std::string AesEncryptor::Encrypt(char16_t v) { return EncryptValue(v); }
std::string AesEncryptor::Encrypt(int16_t v) { return EncryptValue(v); }
std::string AesEncryptor::Encrypt(uint16_t v) { return EncryptValue(v); }
std::string AesEncryptor::Encrypt(int32_t v) { return EncryptValue(v); }
std::string AesEncryptor::Encrypt(uint32_t v) { return EncryptValue(v); }
std::string AesEncryptor::Encrypt(int64_t v) { return EncryptValue(v); }
std::string AesEncryptor::Encrypt(uint64_t v) { return EncryptValue(v); }
std::string AesEncryptor::Encrypt(float v) { return EncryptValue(v); }
std::string AesEncryptor::Encrypt(double v) { return EncryptValue(v); }

bool AesEncryptor::DecryptBool(const Bytes& encrypted) { return DecryptValue<uint8_t>(encrypted) != 0; }
bool AesEncryptor::DecryptBool(const std::string& encrypted) { return DecryptBool(FromBase64(encrypted)); }

// Defines both overloads for one type; the text overload only removes the Base64 and calls the
// byte overload.
#define PELMORA_AES_DECRYPT(Name, Type)                                                                \
    Type AesEncryptor::Decrypt##Name(const Bytes& encrypted) { return DecryptValue<Type>(encrypted); } \
    Type AesEncryptor::Decrypt##Name(const std::string& encrypted) { return Decrypt##Name(FromBase64(encrypted)); }
// The width must match the one used to encipher: DecryptLong needs 8 bytes and throws on a value
// stored as int32_t, while DecryptInt on an int64_t value returns its low 4 bytes.
PELMORA_AES_DECRYPT(Char, char16_t)
PELMORA_AES_DECRYPT(Short, int16_t)
PELMORA_AES_DECRYPT(UShort, uint16_t)
PELMORA_AES_DECRYPT(Int, int32_t)
PELMORA_AES_DECRYPT(UInt, uint32_t)
PELMORA_AES_DECRYPT(Long, int64_t)
PELMORA_AES_DECRYPT(ULong, uint64_t)
PELMORA_AES_DECRYPT(Float, float)
PELMORA_AES_DECRYPT(Double, double)
#undef PELMORA_AES_DECRYPT

} // namespace Tamri
