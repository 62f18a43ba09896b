#pragma once
// Cipher and encoding primitives: AES-128 in CBC mode with PKCS#7 padding (OpenSSL libcrypto),
// random vectors from the system's secure generator, a strict Base64 codec and UTF-8 helpers.
//
// Bytes are std::vector<uint8_t>. Cipher failures (a wrong key or vector length, a cipher text
// whose length is not a whole number of blocks, padding that does not check) raise CryptoError;
// the Base64 decoder reports a malformed text as none.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using Bytes = std::vector<uint8_t>;

class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace crypto {

constexpr size_t kAesKeySize = 16; // AES-128
constexpr size_t kAesBlockSize = 16; // also the vector length

// Fills `n` bytes from the system's secure random source (short requests come from a per-thread
// block drawn from it ahead); raises CryptoError when it fails.
void RandomBytes(uint8_t* out, size_t n);
Bytes RandomBytes(size_t n);

// AES-128-CBC with PKCS#7 padding. `key` and `iv` must hold exactly 16 bytes. The cipher text is
// always 16 * (n / 16 + 1) bytes long. Decryption raises CryptoError when the cipher text is empty,
// not a multiple of 16 bytes, or its padding does not check (as with a text made under another key).
Bytes AesCbcEncrypt(const uint8_t* key, size_t keyLen, const uint8_t* iv, size_t ivLen, const uint8_t* data, size_t n);
Bytes AesCbcDecrypt(const uint8_t* key, size_t keyLen, const uint8_t* iv, size_t ivLen, const uint8_t* data, size_t n);
// Encryption into the caller's buffer, which has room for n + 16 bytes; the cipher text's length.
size_t AesCbcEncryptInto(const uint8_t* key, size_t keyLen, const uint8_t* iv, size_t ivLen, const uint8_t* data,
                         size_t n, uint8_t* out);
inline Bytes AesCbcEncrypt(const Bytes& key, const Bytes& iv, const Bytes& data) {
    return AesCbcEncrypt(key.data(), key.size(), iv.data(), iv.size(), data.data(), data.size());
}
inline Bytes AesCbcDecrypt(const Bytes& key, const Bytes& iv, const Bytes& data) {
    return AesCbcDecrypt(key.data(), key.size(), iv.data(), iv.size(), data.data(), data.size());
}

// Sealed texts: AES-128-CBC under a fresh random vector and an HMAC-SHA256 over vector and cipher
// text, each under its own key derived from `key` (16 bytes or more). Seal gives the Base64 of
// vector, cipher text and tag; Open gives the plaintext back, or none when the text is not
// Base64, too short, or its tag does not check (edited, damaged, or sealed under another key).
std::string Seal(const Bytes& key, std::string_view plain);
std::optional<std::string> Open(const Bytes& key, std::string_view sealed);
// HMAC-SHA256 of `data` under `key` (32 bytes).
Bytes HmacSha256(const Bytes& key, const uint8_t* data, size_t n);

// Standard alphabet ("A-Z a-z 0-9 + /") with "=" padding and no line breaks.
std::string Base64Encode(const uint8_t* data, size_t n);
inline std::string Base64Encode(const Bytes& b) { return Base64Encode(b.data(), b.size()); }
inline std::string Base64Encode(std::string_view s) {
    return Base64Encode(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}
// Strict: the length must be a multiple of 4, only alphabet characters, at most two "=" and only
// at the end, and the unused bits of the last group zero. No white space is skipped. Anything
// else gives none. The empty text decodes to no bytes.
std::optional<Bytes> Base64Decode(std::string_view text);

// UTF-8.
bool IsValidUtf8(std::string_view s);
// Decodes bytes as UTF-8 the lenient way: each ill-formed sequence becomes U+FFFD.
std::string Utf8FromBytes(const uint8_t* data, size_t n);
inline std::string Utf8FromBytes(const Bytes& b) { return Utf8FromBytes(b.data(), b.size()); }
inline Bytes BytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

} // namespace crypto
} // namespace platform
