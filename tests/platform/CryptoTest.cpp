#include "platform/Crypto.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

using namespace platform;
using namespace platform::crypto;

namespace {

Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

} // namespace

TEST(Aes, MatchesPublishedCbcVectorAndPadsAWholeBlock) {
    // The first block of the published AES-128-CBC example; PKCS#7 adds a whole padding block.
    Bytes key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
    Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172a");
    Bytes cipher = AesCbcEncrypt(key, iv, plain);
    ASSERT_EQ(cipher.size(), 32u);
    EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + 16), FromHex("7649abac8119b246cee98e9b12e9197d"));
    EXPECT_EQ(AesCbcDecrypt(key, iv, cipher), plain);
}

TEST(Aes, CipherLengthIsOneBlockMoreThanWholeBlocks) {
    Bytes key(16, 7), iv(16, 9);
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u}) {
        Bytes plain(n, 0x41);
        Bytes c = AesCbcEncrypt(key, iv, plain);
        EXPECT_EQ(c.size(), 16 * (n / 16 + 1)) << n;
        EXPECT_EQ(AesCbcDecrypt(key, iv, c), plain) << n;
    }
}

TEST(Aes, RejectsBadSizesWrongKeyAndTruncation) {
    Bytes key(16, 1), iv(16, 2);
    Bytes c = AesCbcEncrypt(key, iv, BytesOf("hello, world"));
    EXPECT_THROW(AesCbcEncrypt(Bytes(15, 1), iv, c), CryptoError);
    EXPECT_THROW(AesCbcEncrypt(key, Bytes(8, 1), c), CryptoError);
    EXPECT_THROW(AesCbcDecrypt(key, iv, Bytes()), CryptoError);
    EXPECT_THROW(AesCbcDecrypt(key, iv, Bytes(c.begin(), c.end() - 1)), CryptoError);
    // Another key: the padding check fails (the chance of a valid padding by accident is tiny,
    // and this key pair is fixed).
    Bytes other(16, 3);
    EXPECT_THROW(AesCbcDecrypt(other, iv, c), CryptoError);
}

TEST(Aes, EachCallStandsAloneWhateverCameBeforeItOnAnyThread) {
    // Calls share a cipher set-up: a failed decryption, a change of direction, key or vector, or
    // another thread must leave no trace in the next result.
    Bytes key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
    Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    const Bytes expected = AesCbcEncrypt(key, iv, plain);
    ASSERT_EQ(Bytes(expected.begin(), expected.begin() + 32),
              FromHex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"));

    EXPECT_THROW(AesCbcDecrypt(Bytes(16, 3), iv, expected), CryptoError);
    EXPECT_THROW(AesCbcDecrypt(key, iv, Bytes(expected.begin(), expected.end() - 16)), CryptoError);
    EXPECT_EQ(AesCbcDecrypt(key, iv, expected), plain);
    EXPECT_EQ(AesCbcEncrypt(key, iv, plain), expected);
    EXPECT_NE(AesCbcEncrypt(Bytes(16, 4), iv, plain), expected);
    EXPECT_NE(AesCbcEncrypt(key, Bytes(16, 5), plain), expected);
    EXPECT_EQ(AesCbcEncrypt(key, iv, plain), expected);
    Bytes lastByte = key; // a key that differs only at its end, in a buffer of its own
    lastByte[15] ^= 1;
    EXPECT_NE(AesCbcEncrypt(lastByte, iv, plain), expected);
    EXPECT_THROW(AesCbcDecrypt(lastByte, iv, expected), CryptoError);
    Bytes into(plain.size() + 16);
    into.resize(
        AesCbcEncryptInto(key.data(), key.size(), iv.data(), iv.size(), plain.data(), plain.size(), into.data()));
    EXPECT_EQ(into, expected);
    EXPECT_EQ(AesCbcDecrypt(key, iv, expected), plain);

    Bytes fromThread;
    std::thread t([&] { fromThread = AesCbcDecrypt(key, iv, AesCbcEncrypt(key, iv, plain)); });
    t.join();
    EXPECT_EQ(fromThread, plain);
}

// A sealed text opens only unchanged and under its own key; two seals of one text differ.
TEST(Seal, OpensOnlyAnUnchangedTextUnderItsOwnKey) {
    const Bytes key(16, 3);
    const std::string plain = R"({"money":55555})";
    const std::string sealed = Seal(key, plain);
    EXPECT_EQ(Open(key, sealed), plain);
    EXPECT_NE(Seal(key, plain), sealed);
    EXPECT_EQ(sealed.find("55555"), std::string::npos);
    EXPECT_EQ(Open(key, Seal(key, "")), std::string());
    // Keys used one after the other each seal and open under their own.
    const Bytes other(32, 9);
    const std::string underOther = Seal(other, plain);
    EXPECT_EQ(Open(key, Seal(key, plain)), plain);
    EXPECT_EQ(Open(other, underOther), plain);
    EXPECT_FALSE(Open(key, underOther).has_value());

    Bytes raw = Base64Decode(sealed).value();
    struct Case {
        const char* name;
        Bytes key;
        std::string text;
    };
    std::vector<Case> cases = {
        {"another key", Bytes(16, 4), sealed}, {"a short key", Bytes(15, 3), sealed},
        {"not Base64", key, sealed + "!"},     {"cut short", key, Base64Encode(Bytes(raw.begin(), raw.begin() + 40))},
        {"the plain text", key, plain},
    };
    for (size_t at : {size_t{0}, size_t{20}, raw.size() - 1}) { // vector, cipher text, tag
        Bytes changed = raw;
        changed[at] ^= 0x01;
        cases.push_back({"one bit changed", key, Base64Encode(changed)});
    }
    for (const auto& c : cases) EXPECT_FALSE(Open(c.key, c.text).has_value()) << c.name;
}

// RFC 4231 cases 1 and 2, and the empty key, in an order where each key differs from the one
// before; the same again on another thread.
TEST(Hmac, MatchesPublishedTagsWhateverKeyCameBefore) {
    struct Case {
        Bytes key;
        std::string data;
        const char* tag;
    };
    const std::vector<Case> cases = {
        {Bytes(20, 0x0b), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {Bytes{}, "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
        {BytesOf("Jefe"), "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {Bytes(20, 0x0b), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {Bytes{}, "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
    };
    auto run = [&] {
        for (const auto& c : cases)
            EXPECT_EQ(HmacSha256(c.key, reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size()), FromHex(c.tag))
                << c.data;
    };
    run();
    std::thread(run).join();
}

TEST(RandomBytes, GivesFreshVectors) {
    Bytes a = RandomBytes(16), b = RandomBytes(16);
    EXPECT_EQ(a.size(), 16u);
    EXPECT_NE(a, b);
    // Short requests share blocks drawn ahead: across several blocks, of every size, on two
    // threads, no vector comes twice.
    std::unordered_set<std::string> seen;
    const auto fresh = [&](const Bytes& v) { return seen.insert(std::string(v.begin(), v.end())).second; };
    std::vector<Bytes> other;
    std::thread t([&] {
        for (int i = 0; i < 300; ++i) other.push_back(RandomBytes(16));
    });
    for (int i = 0; i < 300; ++i) EXPECT_TRUE(fresh(RandomBytes(16))) << i;
    t.join();
    for (const Bytes& v : other) EXPECT_TRUE(fresh(v));
    for (size_t n : {1u, 15u, 63u, 64u, 65u, 1000u, 5000u}) {
        Bytes x = RandomBytes(n), y = RandomBytes(n);
        EXPECT_EQ(x.size(), n);
        if (n >= 8) {
            EXPECT_NE(x, y) << n;
        }
    }
}

TEST(Base64, EncodesAndDecodesTheStandardExamples) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, text] : cases) {
        EXPECT_EQ(Base64Encode(std::string_view(plain)), text);
        auto back = Base64Decode(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(std::string(back->begin(), back->end()), plain);
    }
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    std::string text = Base64Encode(all);
    EXPECT_EQ(text.find_first_of("\r\n-_"), std::string::npos);
    EXPECT_EQ(Base64Decode(text), all);
}

TEST(Base64, MatchesTheLibraryEncoderAtEveryLength) {
    for (size_t n = 0; n <= 100; ++n) {
        const Bytes data = RandomBytes(n);
        std::string expected(4 * ((n + 2) / 3) + 1, '\0');
        expected.resize(static_cast<size_t>(
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(expected.data()), data.data(), static_cast<int>(n))));
        EXPECT_EQ(Base64Encode(data), expected) << n;
        EXPECT_EQ(Base64Decode(expected), data) << n;
    }
}

TEST(Base64, RejectsMalformedTexts) {
    const char* bad[] = {
        "Zg=", // length not a multiple of 4
        "Zm9vY", // ditto
        "Zg===", // too much padding
        "Z===", // padding too early
        "=Zm9", // padding first
        "Zm=v", // padding inside a group
        "Zg==Zg==", // padding before the end
        "Zh==", // unused bits set
        "Zm9=", // unused bits set
        "Zm9v\n", // line break
        "Zm 9", // space
        "Zm-_", // URL alphabet
        "Zm9v====", // a group of padding
        "Zm\x80v", // a non-ASCII byte
    };
    for (const char* t : bad) EXPECT_FALSE(Base64Decode(t).has_value()) << t;
}

TEST(Utf8, ValidatesAndReplacesIllFormedSequences) {
    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_TRUE(IsValidUtf8("\xED\x95\x9C\xEA\xB5\xAD")); // 한국
    EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x83\x8F")); // a card, four bytes
    const char* bad[] = {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80", "\xFF"};
    for (const char* b : bad) EXPECT_FALSE(IsValidUtf8(b)) << b;

    const std::pair<std::string, std::string> lenient[] = {
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"}, // one replacement for a truncated sequence
        {"\xE2\x82"
         "A",
         "\xEF\xBF\xBD"
         "A"},
        {"\xED\x95\x9C", "\xED\x95\x9C"},
    };
    for (const auto& [in, out] : lenient)
        EXPECT_EQ(Utf8FromBytes(reinterpret_cast<const uint8_t*>(in.data()), in.size()), out);
}
