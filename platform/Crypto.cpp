#include "platform/Crypto.h"

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace platform::crypto {
namespace {

// OpenSSL frees every table it built when the process exits, a million instructions at the end of
// each run for memory the system takes back anyway; it also means that a web transfer still
// winding down at exit never finds the library torn down under it. Asked before its first use
// (this runs while the program starts, before main).
[[maybe_unused]] const bool s_noCleanupAtExit = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

struct CipherFree {
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};

// The cipher is looked up in the provider once per run; a lookup per call costs several times
// the work of enciphering a short value.
const EVP_CIPHER* Aes128Cbc() {
    static const std::unique_ptr<EVP_CIPHER, CipherFree> cipher(EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr));
    return cipher.get();
}

// One context per thread and direction, set to the cipher once. Each keeps the key it was last
// given: a call with that same key gives only the new vector (the key schedule stays), any other
// key is set anew. Every call sets the direction and vector again, which also resets whatever a
// failed call left in the context.
struct CipherContext {
    CtxPtr ctx;
    bool ready = false;
    bool keyed = false;
    uint8_t key[kAesKeySize] = {};
    ~CipherContext() { OPENSSL_cleanse(key, sizeof key); }
};

EVP_CIPHER_CTX* Context(CipherContext& c) {
    if (c.ready) return c.ctx.get();
    const EVP_CIPHER* cipher = Aes128Cbc();
    if (!cipher) {
        ERR_clear_error();
        throw CryptoError("cannot set up AES-128-CBC");
    }
    if (!c.ctx) c.ctx.reset(EVP_CIPHER_CTX_new());
    if (!c.ctx) throw CryptoError("cannot create a cipher context");
    if (EVP_CipherInit_ex2(c.ctx.get(), cipher, nullptr, nullptr, 1, nullptr) != 1) {
        ERR_clear_error();
        throw CryptoError("cannot set up AES-128-CBC");
    }
    EVP_CIPHER_CTX_set_padding(c.ctx.get(), 1); // PKCS#7; a new key and vector keep it
    c.ready = true;
    return c.ctx.get();
}

void CheckSizes(size_t keyLen, size_t ivLen) {
    if (keyLen != kAesKeySize) throw CryptoError("AES key must be 16 bytes");
    if (ivLen != kAesBlockSize) throw CryptoError("AES vector must be 16 bytes");
}

// Enciphers or deciphers n bytes into `out` (room for n + 16 bytes); the length written.
size_t Run(bool encrypt, const uint8_t* key, const uint8_t* iv, const uint8_t* data, size_t n, uint8_t* out) {
    if (n > static_cast<size_t>(INT32_MAX) - 2 * kAesBlockSize) throw CryptoError("AES input too large");
    thread_local CipherContext contexts[2];
    CipherContext& c = contexts[encrypt ? 1 : 0];
    EVP_CIPHER_CTX* ctx = Context(c);
    const bool sameKey = c.keyed && CRYPTO_memcmp(c.key, key, kAesKeySize) == 0;
    c.keyed = false; // until the context holds `key`
    if (EVP_CipherInit_ex2(ctx, nullptr, sameKey ? nullptr : key, iv, encrypt ? 1 : 0, nullptr) != 1) {
        ERR_clear_error();
        throw CryptoError("cannot set up AES-128-CBC");
    }
    if (!sameKey) std::memcpy(c.key, key, kAesKeySize);
    c.keyed = true;
    int len1 = 0;
    int len2 = 0;
    if (n > 0 && EVP_CipherUpdate(ctx, out, &len1, data, static_cast<int>(n)) != 1) {
        ERR_clear_error();
        throw CryptoError(encrypt ? "AES encryption failed" : "AES decryption failed");
    }
    if (EVP_CipherFinal_ex(ctx, out + len1, &len2) != 1) {
        ERR_clear_error();
        throw CryptoError(encrypt ? "AES encryption failed" : "padding is invalid and cannot be removed");
    }
    return static_cast<size_t>(len1 + len2);
}

Bytes Run(bool encrypt, const uint8_t* key, const uint8_t* iv, const uint8_t* data, size_t n) {
    if (n > static_cast<size_t>(INT32_MAX) - 2 * kAesBlockSize) throw CryptoError("AES input too large");
    Bytes out(n + kAesBlockSize);
    out.resize(Run(encrypt, key, iv, data, n, out.data()));
    return out;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit group, so an encoder looks up twice per three bytes.
constexpr std::array<char, 2 * 4096> kPairs = [] {
    std::array<char, 2 * 4096> t{};
    for (int i = 0; i < 4096; ++i) {
        t[2 * i] = kAlphabet[i >> 6];
        t[2 * i + 1] = kAlphabet[i & 63];
    }
    return t;
}();

// The value of each Base64 character; -1 for every other byte.
constexpr std::array<int8_t, 256> kSextets = [] {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    return t;
}();

int Sextet(char c) { return kSextets[static_cast<uint8_t>(c)]; }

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
        if (b == 0xED) hi = 0x9F; // no surrogates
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

namespace {

void RandomFromSource(uint8_t* out, size_t n) {
    if (n > static_cast<size_t>(INT32_MAX) || RAND_bytes(out, static_cast<int>(n)) != 1) {
        ERR_clear_error();
        throw CryptoError("the secure random source failed");
    }
}

// Short requests (a vector per enciphered value) are served from a per-thread block drawn from the
// source at once: each draw from the source costs about as much as a block of a kilobyte. Every
// byte is handed out once and cleared from the block when taken.
constexpr size_t kPoolSize = 1024;
constexpr size_t kPooledRequest = 64;

struct RandomPool {
    uint8_t bytes[kPoolSize];
    size_t used = kPoolSize;
    ~RandomPool() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

} // namespace

void RandomBytes(uint8_t* out, size_t n) {
    if (n == 0) return;
    if (n > kPooledRequest) {
        RandomFromSource(out, n);
        return;
    }
    thread_local RandomPool pool;
    if (kPoolSize - pool.used < n) {
        RandomFromSource(pool.bytes, kPoolSize);
        pool.used = 0;
    }
    uint8_t* from = pool.bytes + pool.used;
    std::memcpy(out, from, n);
    OPENSSL_cleanse(from, n);
    pool.used += n;
}

Bytes RandomBytes(size_t n) {
    Bytes b(n);
    RandomBytes(b.data(), n);
    return b;
}

Bytes AesCbcEncrypt(const uint8_t* key, size_t keyLen, const uint8_t* iv, size_t ivLen, const uint8_t* data, size_t n) {
    CheckSizes(keyLen, ivLen);
    return Run(true, key, iv, data, n);
}

size_t AesCbcEncryptInto(const uint8_t* key, size_t keyLen, const uint8_t* iv, size_t ivLen, const uint8_t* data,
                         size_t n, uint8_t* out) {
    CheckSizes(keyLen, ivLen);
    return Run(true, key, iv, data, n, out);
}

Bytes AesCbcDecrypt(const uint8_t* key, size_t keyLen, const uint8_t* iv, size_t ivLen, const uint8_t* data, size_t n) {
    CheckSizes(keyLen, ivLen);
    if (n == 0 || n % kAesBlockSize != 0) throw CryptoError("cipher text length is not a whole number of blocks");
    return Run(false, key, iv, data, n);
}

std::string Base64Encode(const uint8_t* data, size_t n) {
    // The text is sized once and written through a pointer: the records are a kilobyte or more.
    std::string out((n + 2) / 3 * 4, '\0');
    char* p = out.data();
    size_t i = 0;
    // Six bytes at a time from one eight-byte load (while eight can be read), four pairs each.
    for (; i + 8 <= n; i += 6, p += 8) {
        uint64_t w;
        std::memcpy(&w, data + i, 8);
        if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w); // first byte on top
        std::memcpy(p, &kPairs[2 * ((w >> 52) & 4095)], 2);
        std::memcpy(p + 2, &kPairs[2 * ((w >> 40) & 4095)], 2);
        std::memcpy(p + 4, &kPairs[2 * ((w >> 28) & 4095)], 2);
        std::memcpy(p + 6, &kPairs[2 * ((w >> 16) & 4095)], 2);
    }
    for (; i + 3 <= n; i += 3, p += 4) {
        const uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        std::memcpy(p, &kPairs[2 * (v >> 12)], 2);
        std::memcpy(p + 2, &kPairs[2 * (v & 4095)], 2);
    }
    if (n - i == 1) {
        const uint32_t v = uint32_t(data[i]) << 16;
        p[0] = kAlphabet[v >> 18];
        p[1] = kAlphabet[(v >> 12) & 63];
        p[2] = '=';
        p[3] = '=';
    } else if (n - i == 2) {
        const uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8);
        p[0] = kAlphabet[v >> 18];
        p[1] = kAlphabet[(v >> 12) & 63];
        p[2] = kAlphabet[(v >> 6) & 63];
        p[3] = '=';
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
            if (b & 0x0F) return std::nullopt; // unused bits must be zero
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

namespace {

constexpr size_t kTagSize = 32;

Bytes DeriveKey(const Bytes& key, std::string_view purpose, size_t n) {
    Bytes k = HmacSha256(key, reinterpret_cast<const uint8_t*>(purpose.data()), purpose.size());
    k.resize(n);
    return k;
}

// The cipher and tag keys of the sealing key last used on this thread: a store is sealed and
// opened under one key again and again, and deriving both costs two HMACs.
struct SealKeys {
    Bytes key;
    Bytes cipherKey;
    Bytes macKey;
    ~SealKeys() { Clear(); }
    void Clear() {
        for (Bytes* b : {&key, &cipherKey, &macKey}) {
            if (!b->empty()) OPENSSL_cleanse(b->data(), b->size());
            b->clear();
        }
    }
};

const SealKeys& KeysFor(const Bytes& key) {
    thread_local SealKeys keys;
    if (keys.key.size() != key.size() || CRYPTO_memcmp(keys.key.data(), key.data(), key.size()) != 0) {
        keys.Clear();
        Bytes cipherKey = DeriveKey(key, "seal-cipher", kAesKeySize);
        Bytes macKey = DeriveKey(key, "seal-tag", kTagSize);
        keys.key = key;
        keys.cipherKey = std::move(cipherKey);
        keys.macKey = std::move(macKey);
    }
    return keys;
}

} // namespace

namespace {

struct MacFree {
    void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
};
struct MacContextFree {
    void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};

// The MAC is looked up once per run and each thread keeps one context with its digest set: the
// lookups by name cost several times the work of a tag over a kilobyte. Every call keys the
// context anew.
EVP_MAC_CTX* HmacContext() {
    static const std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    if (!mac) return nullptr;
    thread_local std::unique_ptr<EVP_MAC_CTX, MacContextFree> context;
    if (!context) {
        std::unique_ptr<EVP_MAC_CTX, MacContextFree> c(EVP_MAC_CTX_new(mac.get()));
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
        if (!c || EVP_MAC_CTX_set_params(c.get(), params) != 1) return nullptr;
        context = std::move(c);
    }
    return context.get();
}

} // namespace

Bytes HmacSha256(const Bytes& key, const uint8_t* data, size_t n) {
    Bytes out(kTagSize);
    // A context given no key keeps its last one; an empty key is the same HMAC key as one zero
    // byte (both are padded with zeros to the block).
    static const uint8_t kZero = 0;
    const uint8_t* k = key.empty() ? &kZero : key.data();
    const size_t kLen = key.empty() ? 1 : key.size();
    EVP_MAC_CTX* ctx = HmacContext();
    size_t length = 0;
    if (!ctx || EVP_MAC_init(ctx, k, kLen, nullptr) != 1 || (n > 0 && EVP_MAC_update(ctx, data, n) != 1) ||
        EVP_MAC_final(ctx, out.data(), &length, out.size()) != 1 || length != kTagSize) {
        ERR_clear_error();
        throw CryptoError("HMAC-SHA256 failed");
    }
    return out;
}

std::string Seal(const Bytes& key, std::string_view plain) {
    if (key.size() < kAesKeySize) throw CryptoError("the sealing key is too short");
    const SealKeys& keys = KeysFor(key);
    const Bytes& cipherKey = keys.cipherKey;
    const Bytes& macKey = keys.macKey;
    Bytes out(kAesBlockSize + plain.size() + kAesBlockSize);
    RandomBytes(out.data(), kAesBlockSize);
    const size_t length =
        AesCbcEncryptInto(cipherKey.data(), cipherKey.size(), out.data(), kAesBlockSize,
                          reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), out.data() + kAesBlockSize);
    out.resize(kAesBlockSize + length);
    const Bytes tag = HmacSha256(macKey, out.data(), out.size());
    out.insert(out.end(), tag.begin(), tag.end());
    return Base64Encode(out);
}

std::optional<std::string> Open(const Bytes& key, std::string_view sealed) {
    if (key.size() < kAesKeySize) return std::nullopt;
    auto bytes = Base64Decode(sealed);
    if (!bytes || bytes->size() < kAesBlockSize * 2 + kTagSize) return std::nullopt;
    const size_t body = bytes->size() - kTagSize;
    const SealKeys& keys = KeysFor(key);
    const Bytes tag = HmacSha256(keys.macKey, bytes->data(), body);
    if (CRYPTO_memcmp(tag.data(), bytes->data() + body, kTagSize) != 0) return std::nullopt;
    const Bytes& cipherKey = keys.cipherKey;
    try {
        Bytes plain = AesCbcDecrypt(cipherKey.data(), cipherKey.size(), bytes->data(), kAesBlockSize,
                                    bytes->data() + kAesBlockSize, body - kAesBlockSize);
        return std::string(plain.begin(), plain.end());
    } catch (const CryptoError&) {
        return std::nullopt;
    }
}

} // namespace platform::crypto
