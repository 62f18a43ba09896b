#include "platform/Crypto.h"

#include <memory>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace platform::crypto {
namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

void CheckSizes(size_t keyLen, size_t ivLen) {
    if (keyLen != kAesKeySize) throw CryptoError("AES key must be 16 bytes");
    if (ivLen != kAesBlockSize) throw CryptoError("AES vector must be 16 bytes");
}

Bytes Run(bool encrypt, const uint8_t* key, const uint8_t* iv, const uint8_t* data, size_t n) {
    if (n > static_cast<size_t>(INT32_MAX) - 2 * kAesBlockSize) throw CryptoError("AES input too large");
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw CryptoError("cannot create a cipher context");
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1) {
        ERR_clear_error();
        throw CryptoError("cannot set up AES-128-CBC");
    }
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
    Bytes out(n + kAesBlockSize);
    int len1 = 0;
    int len2 = 0;
    if (n > 0 && EVP_CipherUpdate(ctx.get(), out.data(), &len1, data, static_cast<int>(n)) != 1) {
        ERR_clear_error();
        throw CryptoError(encrypt ? "AES encryption failed" : "AES decryption failed");
    }
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + len1, &len2) != 1) {
        ERR_clear_error();
        throw CryptoError(encrypt ? "AES encryption failed" : "padding is invalid and cannot be removed");
    }
    out.resize(static_cast<size_t>(len1 + len2));
    return out;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is ill-formed; `consumed` is the
// number of bytes of the maximal ill-formed prefix (at least 1) in that case.
size_t SequenceLength(const uint8_t* s, size_t n, size_t i, size_t& consumed) {
    uint8_t b = s[i];
    consumed = 1;
    if (b < 0x80) return 1;
    size_t need;
    uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;   // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (size_t k = 1; k <= need; ++k) {
        if (i + k >= n) return 0;
        uint8_t c = s[i + k];
        uint8_t l = (k == 1) ? lo : 0x80;
        uint8_t h = (k == 1) ? hi : 0xBF;
        if (c < l || c > h) return 0;
        consumed = k + 1;
    }
    return need + 1;
}

} // namespace

void RandomBytes(uint8_t* out, size_t n) {
    if (n == 0) return;
    if (n > static_cast<size_t>(INT32_MAX) || RAND_bytes(out, static_cast<int>(n)) != 1) {
        ERR_clear_error();
        throw CryptoError("the secure random source failed");
    }
}

Bytes RandomBytes(size_t n) {
    Bytes b(n);
    RandomBytes(b.data(), n);
    return b;
}

Bytes AesCbcEncrypt(const uint8_t* key, size_t keyLen, const uint8_t* iv, size_t ivLen,
                    const uint8_t* data, size_t n) {
    CheckSizes(keyLen, ivLen);
    return Run(true, key, iv, data, n);
}

Bytes AesCbcDecrypt(const uint8_t* key, size_t keyLen, const uint8_t* iv, size_t ivLen,
                    const uint8_t* data, size_t n) {
    CheckSizes(keyLen, ivLen);
    if (n == 0 || n % kAesBlockSize != 0) throw CryptoError("cipher text length is not a whole number of blocks");
    return Run(false, key, iv, data, n);
}

std::string Base64Encode(const uint8_t* data, size_t n) {
    std::string out;
    out.reserve((n + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (n - i == 1) {
        uint32_t v = uint32_t(data[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (n - i == 2) {
        uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = (i + 4 == text.size());
        int a = Sextet(text[i]);
        int b = Sextet(text[i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        char c3 = text[i + 2];
        char c4 = text[i + 3];
        if (last && c3 == '=' && c4 == '=') {
            if (b & 0x0F) return std::nullopt;   // unused bits must be zero
            out.push_back(static_cast<uint8_t>((a << 2) | (b >> 4)));
            break;
        }
        int c = Sextet(c3);
        if (c < 0) return std::nullopt;
        if (last && c4 == '=') {
            if (c & 0x03) return std::nullopt;
            uint32_t v = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6);
            out.push_back(static_cast<uint8_t>(v >> 16));
            out.push_back(static_cast<uint8_t>(v >> 8));
            break;
        }
        int d = Sextet(c4);
        if (d < 0) return std::nullopt;
        uint32_t v = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | uint32_t(d);
        out.push_back(static_cast<uint8_t>(v >> 16));
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

bool IsValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        size_t consumed = 0;
        size_t len = SequenceLength(p, n, i, consumed);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string Utf8FromBytes(const uint8_t* data, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        size_t consumed = 0;
        size_t len = SequenceLength(data, n, i, consumed);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            i += consumed;
        } else {
            out.append(reinterpret_cast<const char*>(data + i), len);
            i += len;
        }
    }
    return out;
}

} // namespace platform::crypto
