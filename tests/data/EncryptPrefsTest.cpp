#include "data/EncryptPrefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "data/AesEncryptor.h"
#include "engine/Engine.h"
#include "engine/ErrorLog.h"
#include "engine/PlayerPrefs.h"
#include "platform/Files.h"
#include "platform/Settings.h"

using namespace Tamri;
using platform::Bytes;
namespace fs = std::filesystem;
namespace crypto = platform::crypto;

namespace {

constexpr const char* kKey = "mossyLanternBowl";
constexpr const char* kVector = "7aaQdckuCjqQrlC3"; // the shipped assets/encryptprefs.txt

class EncryptPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerPrefs::Reset();
        platform::Settings::Set(AesEncryptor::kKeySetting, kKey);
        EncryptPrefs::LoadVector();
    }
    void TearDown() override {
        engine::PlayerPrefs::Reset();
        platform::Settings::Set(AesEncryptor::kKeySetting, kKey);
        platform::Files::SetAssetsDir("");
        EncryptPrefs::LoadVector();
        if (!tmp.empty()) fs::remove_all(tmp);
    }
    std::string TempDir() {
        if (tmp.empty()) {
            char t[] = "/tmp/pelmora-encprefs-XXXXXX";
            tmp = ::mkdtemp(t);
        }
        return tmp;
    }
    static std::string Stored(const std::string& key) {
        return engine::PlayerPrefs::GetString(EncryptPrefs::EncryptKey(key));
    }
    // Deciphers a stored text independently of the store: the suffix, then vector and plaintext.
    static Bytes Plain(const std::string& stored, const std::string& suffix) {
        EXPECT_EQ(stored.substr(stored.size() - 2), suffix);
        auto raw = crypto::Base64Decode(stored.substr(0, stored.size() - 2));
        EXPECT_TRUE(raw.has_value());
        Bytes key(kKey, kKey + 16);
        Bytes iv(raw->begin(), raw->begin() + 16);
        Bytes rest(raw->begin() + 16, raw->end());
        return crypto::AesCbcDecrypt(key, iv, rest);
    }
    template<class T> static Bytes LittleEndian(T v) {
        Bytes b(sizeof v);
        std::memcpy(b.data(), &v, sizeof v);
        return b;
    }
    std::string tmp;
};

} // namespace

TEST_F(EncryptPrefsTest, StoredNamesAreFixedAndMatchTheFormat) {
    // Made with the openssl command line from the key and the shipped vector.
    EXPECT_EQ(EncryptPrefs::EncryptKey("CLOUD_LEVEL"), "9LcklSQoy70AWWdNYU+Vyg==");
    EXPECT_EQ(EncryptPrefs::EncryptKey("CONFIRM_SHAKE"), "VH3UHT3O/htJGGmklU6N9g==");
    EXPECT_EQ(EncryptPrefs::EncryptKey("CLOUD_LEVEL"), EncryptPrefs::EncryptKey("CLOUD_LEVEL"));
    EXPECT_EQ(EncryptPrefs::vector(), Bytes(kVector, kVector + 16));
}

// Stored names are made once per name; another cipher key or vector makes them anew.
TEST_F(EncryptPrefsTest, StoredNamesFollowTheKeyAndTheVectorInUse) {
    const std::string shipped = EncryptPrefs::EncryptKey("CLOUD_LEVEL");
    auto fresh = [](const char* name) { return AesEncryptor::EncryptIV(name, EncryptPrefs::vector()); };

    platform::Settings::Set(AesEncryptor::kKeySetting, "anotherKeyOf16by");
    EXPECT_NE(EncryptPrefs::EncryptKey("CLOUD_LEVEL"), shipped);
    EXPECT_EQ(EncryptPrefs::EncryptKey("CLOUD_LEVEL"), fresh("CLOUD_LEVEL"));
    platform::Settings::Set(AesEncryptor::kKeySetting, kKey);
    EXPECT_EQ(EncryptPrefs::EncryptKey("CLOUD_LEVEL"), shipped);

    const std::string dir = TempDir();
    std::ofstream(dir + "/encryptprefs.txt", std::ios::binary) << "0123456789abcdef";
    platform::Files::SetAssetsDir(dir);
    EncryptPrefs::LoadVector();
    EXPECT_NE(EncryptPrefs::EncryptKey("CLOUD_LEVEL"), shipped);
    EXPECT_EQ(EncryptPrefs::EncryptKey("CLOUD_LEVEL"), fresh("CLOUD_LEVEL"));
}

TEST_F(EncryptPrefsTest, ValuesAreStoredInTheBindingByteLayouts) {
    EncryptPrefs::SetInt("i", -2);
    EncryptPrefs::SetLong("l", 1234567890123LL);
    EncryptPrefs::SetShort("s", -3);
    EncryptPrefs::SetFloat("f", 1.25f);
    EncryptPrefs::SetDouble("d", -0.5);
    EncryptPrefs::SetBool("b", true);
    EncryptPrefs::SetString("t", "한글");
    EncryptPrefs::SetString("e", "");

    struct Row {
        const char* key;
        const char* suffix;
        Bytes plain;
    } rows[] = {
        {"i", "!I", LittleEndian<int32_t>(-2)},  {"l", "!L", LittleEndian<int64_t>(1234567890123LL)},
        {"s", "!s", LittleEndian<int16_t>(-3)},  {"f", "!F", LittleEndian<float>(1.25f)},
        {"d", "!D", LittleEndian<double>(-0.5)}, {"b", "!B", Bytes{1}},
        {"t", "!S", crypto::BytesOf("한글")},    {"e", "!S", Bytes{}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        std::string stored = Stored(r.key);
        EXPECT_EQ(Plain(stored, r.suffix), r.plain);
        if (r.plain.size() < 16) {
            EXPECT_EQ(stored.size(), 46u); // vector + one block + suffix
        }
    }
    EXPECT_EQ(EncryptPrefs::GetInt("i"), -2);
    EXPECT_EQ(EncryptPrefs::GetLong("l"), 1234567890123LL);
    EXPECT_EQ(EncryptPrefs::GetShort("s"), -3);
    EXPECT_EQ(EncryptPrefs::GetFloat("f"), 1.25f);
    EXPECT_EQ(EncryptPrefs::GetDouble("d"), -0.5);
    EXPECT_TRUE(EncryptPrefs::GetBool("b"));
    EXPECT_EQ(EncryptPrefs::GetString("t"), "한글");
    EXPECT_EQ(EncryptPrefs::GetString("e", "x"), "");
}

TEST_F(EncryptPrefsTest, ExtremeValuesRoundTrip) {
    EncryptPrefs::SetInt("i", INT32_MIN);
    EncryptPrefs::SetLong("l", INT64_MAX);
    EncryptPrefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    EncryptPrefs::SetDouble("inf", -std::numeric_limits<double>::infinity());
    std::string longText(1000, 'z');
    EncryptPrefs::SetString("long", longText);
    EXPECT_EQ(EncryptPrefs::GetInt("i"), INT32_MIN);
    EXPECT_EQ(EncryptPrefs::GetLong("l"), INT64_MAX);
    EXPECT_TRUE(std::isnan(EncryptPrefs::GetFloat("nan")));
    EXPECT_EQ(EncryptPrefs::GetDouble("inf"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(EncryptPrefs::GetString("long"), longText);
}

TEST_F(EncryptPrefsTest, SameValueTwiceGivesTwoTextsThatBothRead) {
    EncryptPrefs::SetInt("k", 42);
    std::string first = Stored("k");
    EncryptPrefs::SetInt("k", 42);
    std::string second = Stored("k");
    EXPECT_NE(first, second);
    EXPECT_EQ(EncryptPrefs::GetInt("k"), 42);
    engine::PlayerPrefs::SetString(EncryptPrefs::EncryptKey("k"), first);
    EXPECT_EQ(EncryptPrefs::GetInt("k"), 42);
}

// The entry is there, of another kind: the typed get gives its default, and the read tells the
// damage (the store never reads one key under two kinds).
TEST_F(EncryptPrefsTest, AReaderOfAnotherTypeGetsItsDefault) {
    EncryptPrefs::SetFloat("f", 2.5f);
    EncryptPrefs::SetShort("short", 7);
    EncryptPrefs::SetString("text", "7");
    EncryptPrefs::SetInt("int", 1);
    EXPECT_TRUE(EncryptPrefs::ReadInt("f").damaged());
    EXPECT_TRUE(EncryptPrefs::ReadString("short").damaged());
    EXPECT_TRUE(EncryptPrefs::ReadBool("int").damaged());
    EXPECT_TRUE(EncryptPrefs::ReadLong("int").damaged());
    EXPECT_TRUE(EncryptPrefs::ReadString("missing").missing());
    EXPECT_EQ(EncryptPrefs::GetInt("f", -1), -1);
    EXPECT_EQ(EncryptPrefs::GetFloat("f"), 2.5f);
    EXPECT_EQ(EncryptPrefs::GetString("short", "d"), "d"); // "!s" is not "!S"
    EXPECT_EQ(EncryptPrefs::GetShort("text", -1), -1);
    EXPECT_EQ(EncryptPrefs::GetBool("int", false), false); // a bool is "!B", an int "!I"
    EXPECT_EQ(EncryptPrefs::GetLong("int", 9), 9);
    EXPECT_EQ(EncryptPrefs::GetString("missing"), "");
    EXPECT_EQ(EncryptPrefs::GetString("missing", "default"), "default");
}

TEST_F(EncryptPrefsTest, AnyNonZeroBoolByteReadsTrue) {
    for (uint8_t byte : {0, 1, 2, 255}) {
        engine::PlayerPrefs::SetString(EncryptPrefs::EncryptKey("b"),
                                       crypto::Base64Encode(AesEncryptor::Encrypt(Bytes{byte})) + "!B");
        EXPECT_EQ(EncryptPrefs::GetBool("b", byte == 0), byte != 0) << int(byte);
    }
}

// Stored texts that give no value of the kind read are damaged entries, not missing ones: the
// read says so, the typed get gives the default, nothing raises, and the other values (and the
// damaged entry itself) stay in place. Only a key that is not there reads as nothing stored.
TEST_F(EncryptPrefsTest, UndecipherableValuesGiveTheDefaultAndLoseNothingElse) {
    EncryptPrefs::SetLong("money", 123456789);
    EncryptPrefs::SetString("name", "player");

    // A value made under another key, with a fixed vector so the case is the same on every run.
    Bytes iv(16, 0x11);
    Bytes otherCipher = AesEncryptor::EncryptKeyIV(LittleEndian<int32_t>(77), Bytes(16, 0x5A), iv);
    Bytes otherStored = iv;
    otherStored.insert(otherStored.end(), otherCipher.begin(), otherCipher.end());
    const std::string underOtherKey = crypto::Base64Encode(otherStored) + "!I";

    EncryptPrefs::SetInt("good", 5);
    std::string good = Stored("good");
    std::string body = good.substr(0, good.size() - 2);
    auto b64 = [](const Bytes& b) { return crypto::Base64Encode(b); };
    const std::pair<const char*, std::string> cases[] = {
        {"made under another key", underOtherKey},
        {"a block cut off", body.substr(0, 24) + "!I"}, // vector + 2 bytes: not whole blocks
        {"vector only", b64(Bytes(16, 1)) + "!I"},
        {"fewer than 16 bytes", b64(Bytes(5, 1)) + "!I"},
        {"plaintext shorter than an int", crypto::Base64Encode(AesEncryptor::Encrypt(Bytes{1, 2})) + "!I"},
        {"plaintext longer than an int", crypto::Base64Encode(AesEncryptor::Encrypt(Bytes(16, 1))) + "!I"},
        {"another kind's suffix", body + "!L"},
        {"a text's suffix", body + "!S"},
        // Changes the last byte of the vector, and so the padding byte of the plaintext.
        {"a changed vector", body.substr(0, 20) + (body[20] == 'A' ? "B" : "A") + body.substr(21) + "!I"},
        {"not Base64", "@@@@!I"},
        {"no body", "!I"},
        {"no suffix", body},
        {"empty", ""},
    };
    const std::string name = EncryptPrefs::EncryptKey("bad");
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        engine::PlayerPrefs::SetString(name, text);
        int32_t v = 0;
        EXPECT_NO_THROW(v = EncryptPrefs::GetInt("bad", -9));
        EXPECT_EQ(v, -9);
        EXPECT_TRUE(EncryptPrefs::ReadInt("bad").damaged());
        EXPECT_EQ(engine::PlayerPrefs::GetString(name), text); // left as it is
        EXPECT_EQ(EncryptPrefs::GetLong("money"), 123456789);
        EXPECT_EQ(EncryptPrefs::GetString("name"), "player");
        EXPECT_EQ(EncryptPrefs::GetInt("good"), 5);
    }
    // A later set replaces the unreadable entry.
    EncryptPrefs::SetInt("bad", 3);
    EXPECT_EQ(EncryptPrefs::GetInt("bad"), 3);
    EXPECT_TRUE(EncryptPrefs::ReadInt("bad").hasValue());
    EXPECT_TRUE(EncryptPrefs::ReadInt("never stored").missing());
    // A text has any length; the other kinds take exactly their size.
    EncryptPrefs::SetString("text", std::string(100, 'x'));
    EXPECT_EQ(EncryptPrefs::ReadString("text").value, std::string(100, 'x'));
    EncryptPrefs::SetString("text", "");
    EXPECT_TRUE(EncryptPrefs::ReadString("text").hasValue());
}

// The player reads, in one sentence, where the values of the damaged entries came from: the backup,
// the first values, both, the rest of the records (the store's own bookkeeping), or the words a
// value gives of itself.
TEST_F(EncryptPrefsTest, ThePlayerReadsWhereTheDamagedValuesCameFrom) {
    using Entry = EncryptPrefs::DamagedEntry;
    using Source = Entry::Source;
    const Entry backup{"A", "took the cloud snapshot's value", Source::Snapshot};
    const Entry first{"B", "took its default", Source::Default};
    const Entry decided{"C", "was taken as reconciled", Source::Decided};
    const Entry own{"D", "took 10000", Source::Default, "현금은 1만냥으로 맞췄습니다."};
    const struct {
        const char* what;
        std::vector<Entry> entries;
        std::string notice;
    } rows[] = {
        {"the backup's", {backup}, "저장 파일의 일부 값을 읽을 수 없어 클라우드 백업의 값으로 되살렸습니다."},
        {"the backup's and a first value",
         {backup, first},
         "저장 파일의 일부 값을 읽을 수 없어 클라우드 백업의 값과 처음 값으로 채웠습니다."},
        {"first values", {first}, "저장 파일의 일부 값을 읽을 수 없어 처음 값으로 되돌렸습니다."},
        {"the bookkeeping", {decided}, "저장 파일의 일부 기록을 읽을 수 없어 남은 기록으로 판단했습니다."},
        {"its own words", {own, decided}, "저장 파일의 일부 값을 읽을 수 없어 현금은 1만냥으로 맞췄습니다."},
        {"its own words and the backup's",
         {own, backup},
         "저장 파일의 일부 값을 읽을 수 없어 클라우드 백업의 값으로 되살렸습니다. 현금은 1만냥으로 맞췄습니다."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        engine::ErrorLog::TakeNotices();
        EncryptPrefs::NoteDamaged(row.entries); // outside a start: told at once
        EXPECT_EQ(engine::ErrorLog::TakeNotices(), std::vector<std::string>{row.notice});
    }
    EncryptPrefs::ResetDamage();
}

// A plain setting of another part (the sound switches, the language) whose value the store's file
// reader could not take gives its reader the default, as a missing one does: the start's line names
// it as taking its default, it is removed, the store as it was found is set aside, and the next
// start has nothing to say of it. An enciphered entry of that kind is left to its own reader.
TEST_F(EncryptPrefsTest, APlainSettingTheFileReaderCannotTakeIsNamedAndRemoved) {
    const std::string file = TempDir() + "/prefs.json";
    EncryptPrefs::SetInt("CLOUD_LEVEL", 4);
    const std::string level = EncryptPrefs::EncryptKey("CLOUD_LEVEL");
    nlohmann::json j = {{"format", "pelmora-prefs"},
                        {"version", 1},
                        {"int", {{"MUSIC", "loud"}, {"SOUNDS", 1}}},
                        {"string", {{"PREFS_KEY_LANGUAGE", nullptr}, {level, 5}}}};
    std::ofstream(file) << j.dump();
    const std::string found = platform::Files::ReadAll(file).value();
    std::vector<std::string> lines;
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    engine::PlayerPrefs::SetPath(file);
    EncryptPrefs::HoldDamaged();
    EXPECT_EQ(engine::PlayerPrefs::GetInt("MUSIC", 1), 1);
    EXPECT_TRUE(EncryptPrefs::ReadInt("CLOUD_LEVEL").damaged());
    EncryptPrefs::TellDamaged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("held 2 entries that could not be read"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("MUSIC took its default (the file holds a text for it in its int section)"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("PREFS_KEY_LANGUAGE took its default (the file holds null for it in its string section)"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[0].find("CLOUD_LEVEL"), std::string::npos) << "its reader notes it, or leaves it" << lines[0];
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("MUSIC"));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("PREFS_KEY_LANGUAGE"));
    EXPECT_TRUE(engine::PlayerPrefs::HasKey(level)) << "left as it was found";
    EXPECT_EQ(engine::PlayerPrefs::GetInt("SOUNDS"), 1);
    std::vector<std::string> copies;
    for (const auto& e : fs::directory_iterator(TempDir()))
        if (e.path().filename().string().rfind("prefs.json.bad-", 0) == 0) copies.push_back(e.path().string());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(platform::Files::ReadAll(copies[0]).value(), found);

    ASSERT_TRUE(engine::PlayerPrefs::Save());
    engine::PlayerPrefs::SetPath(file);
    lines.clear();
    EncryptPrefs::HoldDamaged();
    EncryptPrefs::TellDamaged();
    EXPECT_TRUE(lines.empty()) << lines.front();
    engine::Engine::SetErrorSink(nullptr);
}

// A note forgotten (its entry went, as it was, with the store kept for its player) takes the file
// it was read from with it: a later note of an entry written in this run sets nothing aside.
TEST_F(EncryptPrefsTest, AForgottenNoteSetsNothingAside) {
    const std::string file = TempDir() + "/prefs.json";
    engine::PlayerPrefs::SetPath(file);
    EncryptPrefs::SetInt("KEPT", 1);
    engine::PlayerPrefs::SetString(EncryptPrefs::EncryptKey("GONE"), crypto::Base64Encode(Bytes(32, 7)) + "!I");
    ASSERT_TRUE(engine::PlayerPrefs::Save());
    engine::PlayerPrefs::SetPath(file); // read as a start reads it
    std::vector<std::string> lines;
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    EncryptPrefs::HoldDamaged();
    EXPECT_TRUE(EncryptPrefs::ReadInt("GONE").damaged());
    EncryptPrefs::NoteDamaged(EncryptPrefs::DamagedEntry{"GONE", "took its default"});
    EncryptPrefs::ForgetDamaged({"GONE"});
    engine::PlayerPrefs::SetString(EncryptPrefs::EncryptKey("WRITTEN"), "@@@!I");
    EXPECT_TRUE(EncryptPrefs::ReadInt("WRITTEN").damaged());
    EncryptPrefs::NoteDamaged(EncryptPrefs::DamagedEntry{"WRITTEN", "took its default"});
    EncryptPrefs::TellDamaged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("GONE"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("WRITTEN took its default"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("no file holds them as they were found"), std::string::npos) << lines[0];
    for (const auto& e : fs::directory_iterator(TempDir()))
        EXPECT_EQ(e.path().filename().string().find(".bad-"), std::string::npos) << e.path();
    engine::Engine::SetErrorSink(nullptr);
}

TEST_F(EncryptPrefsTest, WithoutAVectorOrAKeyNothingIsReadOrWritten) {
    EncryptPrefs::SetInt("kept", 1);
    const size_t before = engine::PlayerPrefs::HasKey(EncryptPrefs::EncryptKey("kept")) ? 1 : 0;
    ASSERT_EQ(before, 1u);

    const std::string dir = TempDir();
    struct Case {
        const char* what;
        const char* vectorFile; // none: no resource at all
        const char* key;
    } cases[] = {
        {"no resource", nullptr, kKey},
        {"resource shorter than 16 bytes", "short", kKey},
        {"key setting empty", kVector, ""},
        {"key setting too short", kVector, "tooShort"},
        // The right key with one byte more: never cut to the 16 it starts with.
        {"key setting too long", kVector, "mossyLanternBowlX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir + "/encryptprefs.txt");
        if (c.vectorFile) std::ofstream(dir + "/encryptprefs.txt", std::ios::binary) << c.vectorFile;
        platform::Files::SetAssetsDir(dir);
        EncryptPrefs::LoadVector();
        platform::Settings::Set(AesEncryptor::kKeySetting, c.key);

        EncryptPrefs::SetInt("new", 5);
        EXPECT_EQ(EncryptPrefs::GetInt("new", -1), -1);
        EXPECT_EQ(EncryptPrefs::GetInt("kept", -1), -1);
        EXPECT_FALSE(EncryptPrefs::HasKey("kept"));

        platform::Files::SetAssetsDir("");
        EncryptPrefs::LoadVector();
        platform::Settings::Set(AesEncryptor::kKeySetting, kKey);
        EXPECT_FALSE(EncryptPrefs::HasKey("new"));
        EXPECT_EQ(EncryptPrefs::GetInt("kept"), 1);
    }
}

// The store remembers the key it was made under: the same key passes, another is refused and
// the store is left as it was.
TEST_F(EncryptPrefsTest, AStoreMadeUnderAnotherKeyIsRefused) {
    std::string why;
    ASSERT_TRUE(EncryptPrefs::CheckStoreKey(&why)) << why;
    EncryptPrefs::SetInt("CLOUD_LEVEL", 5);
    EXPECT_TRUE(EncryptPrefs::CheckStoreKey());
    const std::string check = engine::PlayerPrefs::GetString(EncryptPrefs::kKeyCheckName);

    platform::Settings::Set(AesEncryptor::kKeySetting, "anotherKey123456");
    EXPECT_FALSE(EncryptPrefs::CheckStoreKey(&why));
    EXPECT_NE(why.find("another key"), std::string::npos) << why;
    EXPECT_EQ(why.find("anotherKey123456"), std::string::npos) << "the key is never shown";
    EXPECT_EQ(engine::PlayerPrefs::GetString(EncryptPrefs::kKeyCheckName), check);

    platform::Settings::Set(AesEncryptor::kKeySetting, kKey);
    EXPECT_TRUE(EncryptPrefs::CheckStoreKey());
    EXPECT_EQ(EncryptPrefs::GetInt("CLOUD_LEVEL"), 5);
}

// A store made before it kept a key check is judged by its entries: under another key they do
// not open, and the store is refused as it stands (no check is added, so the right key still
// opens it); under its own key it gets its check. Plain entries alone tell nothing.
TEST_F(EncryptPrefsTest, AStoreWithoutItsKeyCheckIsJudgedByItsEntries) {
    // Entries of fixed sizes only: a text entry deciphered under another key has a valid padding
    // about once in 256 tries (each value has a random vector), and then counts as opening.
    EncryptPrefs::SetInt("CLOUD_LEVEL", 7);
    EncryptPrefs::SetLong("CLOUD_PLAYER_MONEY", 53095);
    EncryptPrefs::SetDouble("CLOUD_PLAY_SECONDS", 1234.5);
    EncryptPrefs::SetBool("CLOUD_RECONCILED", true);
    engine::PlayerPrefs::SetInt("PREFS_KEY_LANGUAGE", 1);
    ASSERT_FALSE(engine::PlayerPrefs::HasKey(EncryptPrefs::kKeyCheckName));

    std::string why;
    for (const char* other : {"anotherKey123456", "mossyLanternBowm"}) {
        SCOPED_TRACE(other);
        platform::Settings::Set(AesEncryptor::kKeySetting, other);
        EXPECT_FALSE(EncryptPrefs::CheckStoreKey(&why));
        EXPECT_NE(why.find("holds 4 enciphered entries and none of them open under the setting ENCRYPT_PREFS_KEY"),
                  std::string::npos)
            << why;
        EXPECT_NE(why.find("most likely made under another key"), std::string::npos) << why;
        EXPECT_EQ(why.find(other), std::string::npos) << "the key is never shown";
        EXPECT_FALSE(engine::PlayerPrefs::HasKey(EncryptPrefs::kKeyCheckName));
    }
    platform::Settings::Set(AesEncryptor::kKeySetting, kKey);
    ASSERT_TRUE(EncryptPrefs::CheckStoreKey(&why)) << why;
    EXPECT_TRUE(engine::PlayerPrefs::HasKey(EncryptPrefs::kKeyCheckName));
    EXPECT_EQ(EncryptPrefs::GetInt("CLOUD_LEVEL"), 7);
    EXPECT_EQ(EncryptPrefs::GetLong("CLOUD_PLAYER_MONEY"), 53095);

    engine::PlayerPrefs::DeleteAll();
    engine::PlayerPrefs::SetInt("PREFS_KEY_LANGUAGE", 1);
    engine::PlayerPrefs::SetString("PLAIN_TEXT", "not enciphered!S");
    platform::Settings::Set(AesEncryptor::kKeySetting, "anotherKey123456");
    EXPECT_TRUE(EncryptPrefs::CheckStoreKey(&why)) << why;
}

// The key check covers the vector too: a store made with the shipped vector, started with the
// vector file saved with a byte-order mark in front or with one of its first 16 bytes changed, is
// refused and left as it was. A store whose check is one of the key alone (made before the check
// covered the vector) or that has none (made before stores kept one) is judged by its names, which
// a byte-order mark garbles beyond reading; the shipped vector opens it, and its check then covers
// the vector, so that one byte changed is refused as well.
TEST_F(EncryptPrefsTest, AStoreMadeUnderAnotherVectorIsRefused) {
    const std::string dir = TempDir();
    const std::string shipped = kVector;
    std::string oneByte = shipped;
    oneByte[9] ^= 0x01; // 'j' -> 'k'
    const struct {
        const char* what;
        std::string vector;
        bool judgedByNames;
    } others[] = {{"byte-order mark", "\xEF\xBB\xBF" + shipped, true}, {"one byte changed", oneByte, false}};
    enum class Check { Current, KeyOnly, None };
    for (Check check : {Check::Current, Check::KeyOnly, Check::None}) {
        SCOPED_TRACE(static_cast<int>(check));
        engine::PlayerPrefs::Reset();
        platform::Files::SetAssetsDir("");
        EncryptPrefs::LoadVector();
        std::string why;
        ASSERT_TRUE(EncryptPrefs::CheckStoreKey(&why)) << why;
        EncryptPrefs::SetInt("CLOUD_LEVEL", 7);
        EncryptPrefs::SetLong("CLOUD_PLAYER_MONEY", 53095);
        EncryptPrefs::SetLong("CLOUD_PLAYER_MONEY_WRITE_TIME", 1);
        EncryptPrefs::SetString("CLOUD_PLAY_RECORD", "a record of some length");
        EncryptPrefs::SetBool("CLOUD_RECONCILED", true);
        if (check == Check::KeyOnly)
            engine::PlayerPrefs::SetString(EncryptPrefs::kKeyCheckName,
                                           AesEncryptor::Encrypt(std::string(EncryptPrefs::kKeyCheckName)));
        if (check == Check::None) engine::PlayerPrefs::DeleteKey(EncryptPrefs::kKeyCheckName);
        const auto entries = engine::PlayerPrefs::StringEntries();

        for (const auto& other : others) {
            SCOPED_TRACE(other.what);
            if (check != Check::Current && !other.judgedByNames) continue;
            std::ofstream(dir + "/encryptprefs.txt", std::ios::binary | std::ios::trunc) << other.vector;
            platform::Files::SetAssetsDir(dir);
            EncryptPrefs::LoadVector();
            EXPECT_FALSE(EncryptPrefs::CheckStoreKey(&why));
            EXPECT_NE(why.find("made with another vector"), std::string::npos) << why;
            EXPECT_NE(why.find(dir + "/encryptprefs.txt"), std::string::npos) << why;
            EXPECT_EQ(engine::PlayerPrefs::StringEntries(), entries) << "nothing is changed";
        }
        platform::Files::SetAssetsDir("");
        EncryptPrefs::LoadVector();
        ASSERT_TRUE(EncryptPrefs::CheckStoreKey(&why)) << why;
        EXPECT_EQ(EncryptPrefs::GetLong("CLOUD_PLAYER_MONEY"), 53095);
        // From here on the check itself tells another vector.
        std::ofstream(dir + "/encryptprefs.txt", std::ios::binary | std::ios::trunc) << oneByte;
        platform::Files::SetAssetsDir(dir);
        EncryptPrefs::LoadVector();
        EXPECT_FALSE(EncryptPrefs::CheckStoreKey(&why));
        EXPECT_NE(why.find("made with another vector"), std::string::npos) << why;
    }
}

TEST_F(EncryptPrefsTest, DeleteAllAlsoRemovesPlainSettings) {
    EncryptPrefs::SetInt("OPEN_SHAKE_CARD", 1);
    engine::PlayerPrefs::SetInt("PREFS_KEY_LANGUAGE", 0);
    engine::PlayerPrefs::SetInt("MUSIC", 1);
    engine::PlayerPrefs::SetInt("PREFS_KEY_FUNNEL_STEP", 3);
    EXPECT_TRUE(EncryptPrefs::HasKey("OPEN_SHAKE_CARD"));
    EncryptPrefs::DeleteKey("OPEN_SHAKE_CARD");
    EXPECT_FALSE(EncryptPrefs::HasKey("OPEN_SHAKE_CARD"));
    EXPECT_TRUE(engine::PlayerPrefs::HasKey("MUSIC"));
    EncryptPrefs::SetInt("OPEN_SHAKE_CARD", 1);
    EncryptPrefs::DeleteAll();
    EXPECT_FALSE(EncryptPrefs::HasKey("OPEN_SHAKE_CARD"));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("PREFS_KEY_LANGUAGE"));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("MUSIC"));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("PREFS_KEY_FUNNEL_STEP"));
}

TEST_F(EncryptPrefsTest, ValuesSurviveARestartAndADamagedFileStartsFromDefaults) {
    const std::string file = TempDir() + "/prefs.json";
    engine::PlayerPrefs::SetPath(file);
    EncryptPrefs::SetInt("CLOUD_LEVEL", 12);
    EncryptPrefs::SetLong("CLOUD_PLAYER_MONEY", 987654321012LL);
    EncryptPrefs::Save();

    engine::PlayerPrefs::Reset();
    engine::PlayerPrefs::SetPath(file);
    EXPECT_EQ(EncryptPrefs::GetInt("CLOUD_LEVEL"), 12);
    EXPECT_EQ(EncryptPrefs::GetLong("CLOUD_PLAYER_MONEY"), 987654321012LL);

    std::string text = platform::Files::ReadAll(file).value();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text.substr(0, text.size() / 2);
    engine::PlayerPrefs::Reset();
    engine::PlayerPrefs::SetPath(file);
    EXPECT_FALSE(engine::PlayerPrefs::setAsideFile().empty());
    EXPECT_EQ(EncryptPrefs::GetInt("CLOUD_LEVEL", 0), 0);
    EXPECT_EQ(EncryptPrefs::GetLong("CLOUD_PLAYER_MONEY", 10000), 10000);
}

TEST(AesEncryptor, TextTypedAndFixedVectorForms) {
    platform::Settings::Set(AesEncryptor::kKeySetting, kKey);
    std::string c = AesEncryptor::Encrypt("비밀 text");
    EXPECT_NE(c, AesEncryptor::Encrypt("비밀 text"));
    EXPECT_EQ(AesEncryptor::DecryptString(c), "비밀 text");
    EXPECT_EQ(AesEncryptor::Decrypt(c), "비밀 text");
    EXPECT_EQ(AesEncryptor::DecryptString(crypto::Base64Decode(c).value()), "비밀 text");

    EXPECT_EQ(AesEncryptor::DecryptChar(AesEncryptor::Encrypt(u'한')), u'한');
    EXPECT_EQ(AesEncryptor::DecryptUShort(AesEncryptor::Encrypt(uint16_t{65535})), 65535);
    EXPECT_EQ(AesEncryptor::DecryptUInt(AesEncryptor::Encrypt(uint32_t{4000000000u})), 4000000000u);
    EXPECT_EQ(AesEncryptor::DecryptULong(AesEncryptor::Encrypt(UINT64_MAX)), UINT64_MAX);
    EXPECT_EQ(AesEncryptor::DecryptDouble(AesEncryptor::Encrypt(0.1)), 0.1);
    // Extra plaintext bytes are ignored; too few raise.
    EXPECT_EQ(AesEncryptor::DecryptInt(AesEncryptor::Encrypt(int64_t{0x1122334455667788})), 0x55667788);
    EXPECT_THROW(AesEncryptor::DecryptLong(AesEncryptor::Encrypt(int32_t{1})), platform::CryptoError);
    EXPECT_THROW(AesEncryptor::DecryptString("not base64!"), platform::CryptoError);

    Bytes iv(16, 4);
    EXPECT_EQ(AesEncryptor::EncryptIV("same", iv), AesEncryptor::EncryptIV("same", iv));
    EXPECT_EQ(AesEncryptor::DecryptIV(AesEncryptor::EncryptIV("same", iv), iv), "same");
    Bytes otherKey(16, 9);
    Bytes enc = AesEncryptor::EncryptKeyIV(crypto::BytesOf("x"), otherKey, iv);
    EXPECT_EQ(AesEncryptor::DecryptKeyIV(enc, otherKey, iv), crypto::BytesOf("x"));
    EXPECT_EQ(AesEncryptor::GenerateIV().size(), 16u);
}

TEST_F(EncryptPrefsTest, WithoutAKeySettingTheBuiltInKeyReadsWhatItStored) {
    // The value was stored under the shipped key, which is the built-in one.
    EncryptPrefs::SetInt("kept", 7);
    platform::Settings::Erase(AesEncryptor::kKeySetting);
    EXPECT_TRUE(AesEncryptor::CheckKey());
    EXPECT_EQ(EncryptPrefs::GetInt("kept", -1), 7);
    EncryptPrefs::SetInt("new", 8);
    platform::Settings::Set(AesEncryptor::kKeySetting, kKey);
    EXPECT_EQ(EncryptPrefs::GetInt("new", -1), 8);
}

TEST(AesKeyCheck, KeysOfAnotherLengthAreRefusedWithoutShowingThem) {
    struct Case {
        const char* key;
        bool ok;
    } cases[] = {{"", false},
                 {"secretShort", false},
                 {"exactlySixteen16", true},
                 {"exactlySixteen16X", false},
                 {"a key longer than sixteen", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        platform::Settings::Set(AesEncryptor::kKeySetting, c.key);
        std::string error;
        EXPECT_EQ(AesEncryptor::CheckKey(&error), c.ok);
        EXPECT_EQ(error.empty(), c.ok);
        if (!c.ok) {
            EXPECT_NE(error.find(AesEncryptor::kKeySetting), std::string::npos);
            if (*c.key) {
                EXPECT_EQ(error.find(c.key), std::string::npos);
            }
        }
    }
    platform::Settings::Reset();
}
