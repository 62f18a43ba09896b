#include "data/EncryptPrefs.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "data/AesEncryptor.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"
#include "platform/Files.h"
#include "platform/Settings.h"

namespace Tamri {
namespace {

using platform::Bytes;

struct VectorState {
    bool loaded = false;
    Bytes bytes;
};

VectorState& Vec() {
    static VectorState v;
    return v;
}

const Bytes& EnsureVector() {
    if (!Vec().loaded) EncryptPrefs::LoadVector();
    return Vec().bytes;
}

constexpr const char* kNoVector = "the vector resource encryptprefs is missing or shorter than 16 bytes";

bool& LastDamaged() {
    static bool damaged = false;
    return damaged;
}

template<class T, class Decrypt>
T Get(const char* op, const std::string& key, T defaultValue, const char* postfix, Decrypt decrypt) {
    LastDamaged() = false;
    std::optional<Bytes> bytes;
    try {
        std::string stored = engine::PlayerPrefs::GetString(EncryptPrefs::StoredName(key));
        bytes = EncryptPrefs::GetEncryptedData(stored, postfix);
    } catch (const std::exception& e) { // no name (no vector or key): nothing of the entry is known
        Debug::LogErrorFormat("EncryptPrefs.{0}({1}) is failed! the default is used : {2}", op, key, e.what());
        return defaultValue;
    }
    if (!bytes) return defaultValue;
    try {
        return decrypt(*bytes);
    } catch (const std::exception& e) {
        LastDamaged() = true;
        Debug::LogErrorFormat("EncryptPrefs.{0}({1}) is failed! the default is used : {2}", op, key, e.what());
        return defaultValue;
    }
}

// The store's damaged entries of this run: the copy of the store as it was found, and the
// settings waiting for the end of a batch.
struct Damage {
    std::string copiedFrom; // the store file copied aside in this run
    std::string copy; // its copy
    std::optional<std::string> found; // the store as it stood when the damage was met
    int batches = 0;
    std::vector<std::string> settings;
};

Damage& D() {
    static Damage d;
    return d;
}

const StaticReset kResetEncryptPrefs("EncryptPrefs", &EncryptPrefs::ResetDamage, StaticReset::Stage::Framework);

std::string& LastStored() {
    static std::string text;
    return text;
}

template<class Encrypt> void Set(const char* op, const std::string& key, const char* postfix, Encrypt encrypt) {
    std::string& last = LastStored();
    last.clear();
    try {
        const std::string& name = EncryptPrefs::StoredName(key);
        std::string text = encrypt();
        text += postfix;
        engine::PlayerPrefs::SetString(name, text);
        last = std::move(text);
    } catch (const std::exception& e) {
        Debug::LogErrorFormat("EncryptPrefs.{0}({1}) is failed! nothing is stored : {2}", op, key, e.what());
    }
}

} // namespace

void EncryptPrefs::LoadVector() {
    VectorState& v = Vec();
    v.loaded = true;
    v.bytes.clear();
    auto text = platform::Files::ReadAll(platform::Files::AssetsDir() + "/" + ENCRYPTPREFS_SETTING_FILE + ".txt");
    if (!text) {
        Debug::LogError(std::string("failed load setting file : ") + ENCRYPTPREFS_SETTING_FILE);
        return;
    }
    v.bytes.assign(text->begin(), text->end());
}

const Bytes& EncryptPrefs::vector() { return EnsureVector(); }

std::string EncryptPrefs::EncryptKey(const std::string& key) { return StoredName(key); }

const std::string& EncryptPrefs::StoredName(const std::string& key) {
    // A stored name depends on nothing but the cipher key, the vector and the key name, and the
    // store asks for the same few names over and over: each is enciphered once for the key and
    // vector in use.
    struct NameCache {
        uint64_t settings = 0; // the settings generation the cipher key was last read at
        std::string cipherKey;
        Bytes vector;
        std::unordered_map<std::string, std::string> names;
    };
    static NameCache cache;
    const Bytes& resource = EnsureVector();
    if (resource.size() < static_cast<size_t>(AesEncryptor::IvLength)) throw platform::CryptoError(kNoVector);
    const auto vectorEnd = resource.begin() + AesEncryptor::IvLength;
    if (const uint64_t settings = platform::Settings::generation(); settings != cache.settings) {
        std::string cipherKey = platform::Settings::GetString(AesEncryptor::kKeySetting, AesEncryptor::kDefaultKeyText);
        if (cipherKey != cache.cipherKey) {
            cache.names.clear();
            cache.cipherKey = std::move(cipherKey);
        }
        cache.settings = settings;
    }
    if (cache.vector.size() != static_cast<size_t>(AesEncryptor::IvLength) ||
        !std::equal(resource.begin(), vectorEnd, cache.vector.begin())) {
        cache.names.clear();
        cache.vector.assign(resource.begin(), vectorEnd);
    }
    if (auto it = cache.names.find(key); it != cache.names.end()) return it->second;
    std::string name = AesEncryptor::EncryptIV(key, cache.vector);
    if (cache.names.size() >= 256) cache.names.clear(); // a bound for stores with many names
    return cache.names.emplace(key, std::move(name)).first->second;
}

std::optional<Bytes> EncryptPrefs::GetEncryptedData(const std::string& encrypted, const std::string& postfix) {
    if (encrypted.empty() || postfix.empty() || encrypted.size() < postfix.size()) return std::nullopt;
    if (encrypted.compare(encrypted.size() - postfix.size(), postfix.size(), postfix) != 0) return std::nullopt;
    auto bytes =
        platform::crypto::Base64Decode(std::string_view(encrypted).substr(0, encrypted.size() - postfix.size()));
    if (!bytes) return std::nullopt;
    return bytes;
}

float EncryptPrefs::GetFloat(const std::string& key, float defaultValue) {
    return Get("GetFloat", key, defaultValue, FLOAT_POSTFIX,
               [](const Bytes& b) { return AesEncryptor::DecryptFloat(b); });
}
int32_t EncryptPrefs::GetInt(const std::string& key, int32_t defaultValue) {
    return Get("GetInt", key, defaultValue, INT_POSTFIX, [](const Bytes& b) { return AesEncryptor::DecryptInt(b); });
}
std::string EncryptPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return Get("GetString", key, defaultValue, STRING_POSTFIX,
               [](const Bytes& b) { return AesEncryptor::DecryptString(b); });
}
double EncryptPrefs::GetDouble(const std::string& key, double defaultValue) {
    return Get("GetDouble", key, defaultValue, DOUBLE_POSTFIX,
               [](const Bytes& b) { return AesEncryptor::DecryptDouble(b); });
}
int64_t EncryptPrefs::GetLong(const std::string& key, int64_t defaultValue) {
    return Get("GetLong", key, defaultValue, LONG_POSTFIX, [](const Bytes& b) { return AesEncryptor::DecryptLong(b); });
}
bool EncryptPrefs::GetBool(const std::string& key, bool defaultValue) {
    return Get("GetBool", key, defaultValue, BOOL_POSTFIX, [](const Bytes& b) { return AesEncryptor::DecryptBool(b); });
}
int16_t EncryptPrefs::GetShort(const std::string& key, int16_t defaultValue) {
    return Get("GetShort", key, defaultValue, SHORT_POSTFIX,
               [](const Bytes& b) { return AesEncryptor::DecryptShort(b); });
}

void EncryptPrefs::SetFloat(const std::string& key, float value) {
    Set("SetFloat", key, FLOAT_POSTFIX, [&] { return AesEncryptor::Encrypt(value); });
}
void EncryptPrefs::SetInt(const std::string& key, int32_t value) {
    Set("SetInt", key, INT_POSTFIX, [&] { return AesEncryptor::Encrypt(value); });
}
void EncryptPrefs::SetString(const std::string& key, const std::string& value) {
    Set("SetString", key, STRING_POSTFIX, [&] { return AesEncryptor::Encrypt(value); });
}
void EncryptPrefs::SetDouble(const std::string& key, double value) {
    Set("SetDouble", key, DOUBLE_POSTFIX, [&] { return AesEncryptor::Encrypt(value); });
}
void EncryptPrefs::SetLong(const std::string& key, int64_t value) {
    Set("SetLong", key, LONG_POSTFIX, [&] { return AesEncryptor::Encrypt(value); });
}
void EncryptPrefs::SetBool(const std::string& key, bool value) {
    Set("SetBool", key, BOOL_POSTFIX, [&] { return AesEncryptor::Encrypt(value); });
}
void EncryptPrefs::SetShort(const std::string& key, int16_t value) {
    Set("SetShort", key, SHORT_POSTFIX, [&] { return AesEncryptor::Encrypt(value); });
}

bool EncryptPrefs::lastReadDamaged() noexcept { return LastDamaged(); }

void EncryptPrefs::ReportDamaged(const std::vector<DamagedEntry>& entries) {
    if (entries.empty()) return;
    Damage& d = D();
    const std::string& store = engine::PlayerPrefs::path();
    // The store as it stood when the damage was met, before anything was written over it; a copy
    // made earlier in this run holds the entries found damaged since as well (nothing wrote them).
    std::string kept;
    if (store.empty()) {
        kept = "the store lives in memory only, so there is no file to set aside";
    } else if (d.copiedFrom == store && !d.copy.empty()) {
        kept = "the store as it was found was set aside earlier in this run as " + d.copy;
    } else {
        std::string error;
        d.copy = engine::PlayerPrefs::CopyAside(d.found ? *d.found : engine::PlayerPrefs::StoreText(), &error);
        d.copiedFrom = store;
        kept = d.copy.empty() ? "the store as it was found could not be set aside yet (" + error +
                                    "); it is set aside before the store is written again"
                              : "the store as it was found was set aside as " + d.copy;
    }
    d.found.reset();
    std::string each;
    bool anySnapshot = false, anyDefault = false;
    for (const DamagedEntry& e : entries) {
        each += (each.empty() ? "" : ", ") + e.key + " " + e.cameFrom;
        if (!e.decided) (e.fromSnapshot ? anySnapshot : anyDefault) = true;
    }
    const size_t n = entries.size();
    const std::string notice = std::string(anySnapshot && anyDefault ? "저장 파일의 일부 값을 읽을 수 없어 클라우드 "
                                                                       "백업의 값과 처음 값으로 채웠습니다."
                                           : anySnapshot ? "저장 파일의 일부 값을 읽을 수 없어 클라우드 백업의 "
                                                           "값으로 되살렸습니다."
                                           : anyDefault ? "저장 파일의 일부 값을 읽을 수 없어 처음 값으로 "
                                                          "되돌렸습니다."
                                                        : "저장 파일의 일부 기록을 읽을 수 없어 남은 기록으로 "
                                                          "판단했습니다.") +
                               (d.copy.empty() || store.empty() ? "" : " 원래 파일은 따로 보관해 두었습니다.");
    engine::Engine::ReportError("EncryptPrefs",
                                "the store " + (store.empty() ? std::string("in memory") : store) + " held " +
                                    std::to_string(n) + (n == 1 ? " entry" : " entries") +
                                    " that could not be read (the text does not decipher, or is no stored value): " +
                                    each + "; " + kept + "; every other entry keeps its value",
                                notice);
}

void EncryptPrefs::NoteDamageFound() {
    Damage& d = D();
    if (!d.found && !engine::PlayerPrefs::path().empty()) d.found = engine::PlayerPrefs::StoreText();
}

void EncryptPrefs::ForgetDamageFound() {
    Damage& d = D();
    if (d.settings.empty()) d.found.reset();
}

void EncryptPrefs::ReportDamagedSetting(const std::string& key) {
    NoteDamageFound();
    Damage& d = D();
    if (d.batches > 0) {
        if (std::find(d.settings.begin(), d.settings.end(), key) == d.settings.end()) d.settings.push_back(key);
        return;
    }
    ReportDamaged({{key, "took its default (a setting of this device, kept in the store only)", false}});
}

EncryptPrefs::DamageBatch::DamageBatch() { ++D().batches; }

EncryptPrefs::DamageBatch::~DamageBatch() {
    Damage& d = D();
    if (--d.batches > 0 || d.settings.empty()) return;
    std::vector<DamagedEntry> entries;
    for (const std::string& key : d.settings)
        entries.push_back({key, "took its default (a setting of this device, kept in the store only)", false});
    d.settings.clear();
    ReportDamaged(entries);
}

void EncryptPrefs::ResetDamage() {
    Damage& d = D();
    d.copiedFrom.clear();
    d.copy.clear();
    d.found.reset();
    d.settings.clear();
    LastDamaged() = false;
}

bool EncryptPrefs::HasKey(const std::string& key) {
    try {
        return engine::PlayerPrefs::HasKey(StoredName(key));
    } catch (const std::exception& e) {
        Debug::LogErrorFormat("EncryptPrefs.HasKey({0}) is failed! : {1}", key, e.what());
        return false;
    }
}

std::string EncryptPrefs::GetStringFrom(const std::vector<std::pair<std::string, std::string>>& entries,
                                        const std::string& key, const std::string& defaultValue) {
    try {
        const std::string& name = StoredName(key);
        for (const auto& [stored, text] : entries) {
            if (stored != name) continue;
            auto bytes = GetEncryptedData(text, STRING_POSTFIX);
            return bytes ? AesEncryptor::DecryptString(*bytes) : defaultValue;
        }
    } catch (const std::exception& e) {
        Debug::LogErrorFormat("EncryptPrefs.GetStringFrom({0}) is failed! the default is used : {1}", key, e.what());
    }
    return defaultValue;
}

std::string EncryptPrefs::StoredText(const std::string& key) {
    try {
        return engine::PlayerPrefs::GetString(StoredName(key));
    } catch (const std::exception&) {
        return {};
    }
}

const std::string& EncryptPrefs::lastStoredText() { return LastStored(); }

void EncryptPrefs::DeleteKey(const std::string& key) {
    try {
        engine::PlayerPrefs::DeleteKey(StoredName(key));
    } catch (const std::exception& e) {
        Debug::LogErrorFormat("EncryptPrefs.DeleteKey({0}) is failed! : {1}", key, e.what());
    }
}

void EncryptPrefs::DeleteAll() { engine::PlayerPrefs::DeleteAll(); }

void EncryptPrefs::Save() { engine::PlayerPrefs::Save(); }

namespace {

// The plaintext length of each fixed-size type (texts have any length).
size_t PlainSize(const std::string& postfix) {
    if (postfix == EncryptPrefs::INT_POSTFIX || postfix == EncryptPrefs::FLOAT_POSTFIX) return 4;
    if (postfix == EncryptPrefs::LONG_POSTFIX || postfix == EncryptPrefs::DOUBLE_POSTFIX) return 8;
    if (postfix == EncryptPrefs::SHORT_POSTFIX) return 2;
    if (postfix == EncryptPrefs::BOOL_POSTFIX) return 1;
    return 0;
}

// A key name as the game writes them: letters, digits and '_'. Under another vector a name
// deciphers with its first block garbled (or not at all, when the padding lies in that block).
bool IsKeyName(const platform::Bytes& name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](uint8_t c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

struct Census {
    int enciphered = 0; // entries with a Base64 name and a Base64 text with a type suffix
    int open = 0; // of them, values that open under the current key to their type's size
    int named = 0; // of them, names that open under the current key and vector as key names
};

// Over the store's enciphered entries: how many there are, how many of their values open under
// the current key, and how many of their names under the current key and vector. Under another
// key next to no value opens; under another vector next to no name reads as a key name.
Census EntriesThatOpen() {
    static const char* const kPostfixes[] = {EncryptPrefs::INT_POSTFIX,    EncryptPrefs::LONG_POSTFIX,
                                             EncryptPrefs::FLOAT_POSTFIX,  EncryptPrefs::DOUBLE_POSTFIX,
                                             EncryptPrefs::STRING_POSTFIX, EncryptPrefs::BOOL_POSTFIX,
                                             EncryptPrefs::SHORT_POSTFIX};
    Census c;
    const platform::Bytes& resource = EnsureVector();
    const bool haveVector = resource.size() >= static_cast<size_t>(AesEncryptor::IvLength);
    const platform::Bytes vector =
        haveVector ? platform::Bytes(resource.begin(), resource.begin() + AesEncryptor::IvLength) : platform::Bytes();
    for (const auto& [name, text] : engine::PlayerPrefs::StringEntries()) {
        for (const char* postfix : kPostfixes) {
            auto value = EncryptPrefs::GetEncryptedData(text, postfix);
            if (!value) continue;
            auto rawName = platform::crypto::Base64Decode(name);
            if (!rawName || rawName->empty() || rawName->size() % 16 != 0) break;
            ++c.enciphered;
            try {
                const platform::Bytes plain = AesEncryptor::Decrypt(*value);
                const size_t size = PlainSize(postfix);
                if (size == 0 || plain.size() == size) ++c.open;
            } catch (const std::exception&) {}
            try {
                if (haveVector && IsKeyName(AesEncryptor::DecryptIV(*rawName, vector))) ++c.named;
            } catch (const std::exception&) {}
            break;
        }
    }
    return c;
}

// The text the key check holds: its own stored name, which depends on the key and the vector.
// A check made before it covered the vector holds the bare check name.
std::string KeyCheckText() {
    return std::string(EncryptPrefs::kKeyCheckName) + ":" + EncryptPrefs::StoredName(EncryptPrefs::kKeyCheckName);
}

} // namespace

bool EncryptPrefs::CheckStoreKey(std::string* error) {
    const std::string& path = engine::PlayerPrefs::path();
    const std::string where = path.empty() ? std::string("in memory") : path;
    const std::string vectorFile = platform::Files::AssetsDir() + "/" + ENCRYPTPREFS_SETTING_FILE + ".txt";
    std::string checkText;
    try {
        checkText = KeyCheckText();
    } catch (const std::exception& e) {
        if (error) *error = std::string("cannot encipher the settings store's key check: ") + e.what();
        return false;
    }
    const auto otherVector = [&](const std::string& how) {
        if (error)
            *error = "the settings store " + where + " " + how + " under the cipher vector " + vectorFile +
                     " (its first 16 bytes): it was made with another vector; start with the vector it was made "
                     "with (nothing was changed)";
        return false;
    };
    const auto writeCheck = [&] {
        try {
            engine::PlayerPrefs::SetString(kKeyCheckName, AesEncryptor::Encrypt(checkText));
        } catch (const std::exception& e) {
            if (error) *error = std::string("cannot encipher the settings store's key check: ") + e.what();
            return false;
        }
        return true;
    };
    // Whether the names of a store whose check does not cover the vector (or that has none) open
    // under this one; such a store gets a check that does once they do.
    const auto namesOpen = [](const Census& c) { return c.enciphered == 0 || c.named * 2 >= c.enciphered; };
    const std::string stored = engine::PlayerPrefs::GetString(kKeyCheckName, "");
    if (stored.empty()) {
        // A store made before it kept a check: its entries tell. When (next to) none of them opens
        // under this key, the store was made under another one; a fresh profile written over it
        // would bury the player's progress.
        const Census c = EntriesThatOpen();
        if (c.enciphered > 0 && c.open * 2 < c.enciphered) {
            if (error)
                *error = "the settings store " + where + " holds " + std::to_string(c.enciphered) +
                         " enciphered entries and " + (c.open == 0 ? std::string("none") : std::to_string(c.open)) +
                         " of them open under the setting " + AesEncryptor::kKeySetting +
                         ": it was most likely made under another key; start with the key it was made with "
                         "(nothing was changed)";
            return false;
        }
        if (!namesOpen(c))
            return otherVector("holds " + std::to_string(c.enciphered) + " enciphered entries and " +
                               (c.named == 0 ? std::string("none") : std::to_string(c.named)) + " of their names open");
        return writeCheck();
    }
    std::string opened;
    bool opens = false;
    try {
        opened = AesEncryptor::Decrypt(stored);
        opens = true;
    } catch (const std::exception&) {}
    if (opens && opened == checkText) return true;
    if (opens && opened == kKeyCheckName) {
        // A check of the key alone: the names tell whether the vector is the store's own.
        if (!namesOpen(EntriesThatOpen())) return otherVector("does not open");
        return writeCheck();
    }
    if (opens && opened.rfind(std::string(kKeyCheckName) + ":", 0) == 0) return otherVector("does not open");
    if (error) {
        *error = "the settings store " + where + " was enciphered with another key than the setting " +
                 AesEncryptor::kKeySetting + "; start with the key it was made with";
    }
    return false;
}

} // namespace Tamri
