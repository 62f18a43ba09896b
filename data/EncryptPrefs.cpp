#include "data/EncryptPrefs.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <map>
#include <string_view>
#include <type_traits>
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

// The kinds the store holds: each one's suffix and the size of its plaintext (0 for a text, which
// has any size).
struct Kind {
    const char* postfix;
    size_t size;
};
constexpr Kind kKinds[] = {{EncryptPrefs::INT_POSTFIX, 4},    {EncryptPrefs::LONG_POSTFIX, 8},
                           {EncryptPrefs::FLOAT_POSTFIX, 4},  {EncryptPrefs::DOUBLE_POSTFIX, 8},
                           {EncryptPrefs::STRING_POSTFIX, 0}, {EncryptPrefs::BOOL_POSTFIX, 1},
                           {EncryptPrefs::SHORT_POSTFIX, 2}};

// The plaintext size of the kind written with `postfix`; 0 for a text.
constexpr size_t PlainSize(std::string_view postfix) {
    for (const Kind& k : kKinds)
        if (postfix == k.postfix) return k.size;
    return 0;
}

// A value of its kind from a plaintext of the kind's size (numbers little-endian).
template<class T> T FromPlain(const Bytes& plain) {
    if constexpr (std::is_same_v<T, std::string>) {
        return platform::crypto::Utf8FromBytes(plain);
    } else if constexpr (std::is_same_v<T, bool>) {
        return plain[0] != 0;
    } else {
        using Bits =
            std::conditional_t<sizeof(T) == 8, uint64_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint16_t>>;
        Bits bits = 0;
        for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<Bits>(static_cast<Bits>(plain[i]) << (8 * i));
        return std::bit_cast<T>(bits);
    }
}

// What a stored text holds as a value of T written with `postfix`: the value, or damaged with
// `why`.
template<class T> Stored<T> Parse(const std::string& text, const char* postfix, std::string& why) {
    Stored<T> out;
    out.state = Stored<T>::State::Damaged;
    const std::optional<Bytes> bytes = EncryptPrefs::GetEncryptedData(text, postfix);
    if (!bytes) {
        why = text.empty() ? std::string("the entry is empty")
                           : std::string("the entry is no Base64 text with the suffix ") + postfix;
        return out;
    }
    try {
        const Bytes plain = AesEncryptor::Decrypt(*bytes);
        const size_t size = PlainSize(postfix);
        if (size != 0 && plain.size() != size) {
            why = "it deciphers to " + std::to_string(plain.size()) + " bytes, not " + std::to_string(size);
            return out;
        }
        out.value = FromPlain<T>(plain);
        out.state = Stored<T>::State::Value;
    } catch (const std::exception& e) {
        why = e.what();
    }
    return out;
}

// What an entry found in a store (the store itself or a copy kept apart) holds as a value of T:
// nothing stored, the value, or damaged with `why` (a text that gives no value, or an entry that
// holds no text at all).
template<class T>
Stored<T> Open(const std::optional<engine::PlayerPrefs::Text>& entry, const char* postfix, std::string& why) {
    if (!entry) return {};
    if (!entry->noText.empty()) {
        why = entry->noText;
        Stored<T> out;
        out.state = Stored<T>::State::Damaged;
        return out;
    }
    return Parse<T>(entry->text, postfix, why);
}

// A key name as the game writes them: letters, digits and '_'. Under another vector a name
// deciphers with its first block garbled (or not at all, when the padding lies in that block).
bool IsKeyName(const platform::Bytes& name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](uint8_t c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// The damaged entries noted and not told yet, and the file each damaged entry was read from.
struct Damage {
    std::vector<EncryptPrefs::DamagedEntry> entries;
    std::map<std::string, int> origins; // by key name (engine::PlayerPrefs::OriginOf)
    bool held = false;
};

Damage& D() {
    static Damage d;
    return d;
}

// The file the entry of `key` was read from, kept for the tell when damage is met there: the file
// it stands as now, or, once something was written over it, the one it was read from before.
void KeepOrigin(const std::string& key, const std::string& name) {
    const int origin = engine::PlayerPrefs::OriginOf(name);
    if (origin != 0) D().origins[key] = origin;
    else D().origins.emplace(key, origin);
}

template<class T> Stored<T> ReadEntry(const char* op, const std::string& key, const char* postfix) {
    std::optional<engine::PlayerPrefs::Text> entry;
    const std::string* name = nullptr;
    try {
        name = &EncryptPrefs::StoredName(key);
        entry = engine::PlayerPrefs::ReadText(*name);
    } catch (const std::exception& e) { // no name (no vector or key): nothing of the entry is known
        Debug::LogErrorFormat("EncryptPrefs.{0}({1}) is failed! nothing is read : {2}", op, key, e.what());
        return {};
    }
    std::string why;
    Stored<T> out = Open<T>(entry, postfix, why);
    if (out.damaged()) {
        Debug::LogErrorFormat("EncryptPrefs.{0}({1}) - the entry is damaged : {2}", op, key, why);
        KeepOrigin(key, *name);
    }
    return out;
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

Stored<float> EncryptPrefs::ReadFloat(const std::string& key) {
    return ReadEntry<float>("ReadFloat", key, FLOAT_POSTFIX);
}
Stored<int32_t> EncryptPrefs::ReadInt(const std::string& key) {
    return ReadEntry<int32_t>("ReadInt", key, INT_POSTFIX);
}
Stored<std::string> EncryptPrefs::ReadString(const std::string& key) {
    return ReadEntry<std::string>("ReadString", key, STRING_POSTFIX);
}
Stored<double> EncryptPrefs::ReadDouble(const std::string& key) {
    return ReadEntry<double>("ReadDouble", key, DOUBLE_POSTFIX);
}
Stored<int64_t> EncryptPrefs::ReadLong(const std::string& key) {
    return ReadEntry<int64_t>("ReadLong", key, LONG_POSTFIX);
}
Stored<bool> EncryptPrefs::ReadBool(const std::string& key) { return ReadEntry<bool>("ReadBool", key, BOOL_POSTFIX); }
Stored<int16_t> EncryptPrefs::ReadShort(const std::string& key) {
    return ReadEntry<int16_t>("ReadShort", key, SHORT_POSTFIX);
}

float EncryptPrefs::GetFloat(const std::string& key, float defaultValue) { return ReadFloat(key).Or(defaultValue); }
int32_t EncryptPrefs::GetInt(const std::string& key, int32_t defaultValue) { return ReadInt(key).Or(defaultValue); }
std::string EncryptPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return ReadString(key).Or(defaultValue);
}
double EncryptPrefs::GetDouble(const std::string& key, double defaultValue) { return ReadDouble(key).Or(defaultValue); }
int64_t EncryptPrefs::GetLong(const std::string& key, int64_t defaultValue) { return ReadLong(key).Or(defaultValue); }
bool EncryptPrefs::GetBool(const std::string& key, bool defaultValue) { return ReadBool(key).Or(defaultValue); }
int16_t EncryptPrefs::GetShort(const std::string& key, int16_t defaultValue) { return ReadShort(key).Or(defaultValue); }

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

void EncryptPrefs::NoteDamaged(DamagedEntry entry) {
    std::vector<DamagedEntry> one;
    one.push_back(std::move(entry));
    NoteDamaged(std::move(one));
}

void EncryptPrefs::NoteDamaged(std::vector<DamagedEntry> entries) {
    if (entries.empty()) return;
    Damage& d = D();
    for (DamagedEntry& entry : entries) {
        FoundDamaged(entry.key);
        const auto same =
            std::find_if(d.entries.begin(), d.entries.end(), [&](const DamagedEntry& e) { return e.key == entry.key; });
        if (same != d.entries.end()) *same = std::move(entry);
        else d.entries.push_back(std::move(entry));
    }
    if (!d.held) TellDamaged();
}

void EncryptPrefs::FoundDamaged(const std::string& key) {
    try {
        KeepOrigin(key, StoredName(key));
    } catch (const std::exception&) {} // no name: nothing of it was read
}

void EncryptPrefs::NoteDamagedSetting(const std::string& key) {
    NoteDamaged({key, "took its default (a setting of this device, kept in the store only)"});
}

void EncryptPrefs::HoldDamaged() noexcept { D().held = true; }

namespace {

// The entries of the store that its file reader could not take under plain names (the settings of
// other parts, which no reader of ours notes): they give their readers the default, as a missing
// entry does, so they are noted as taking it and removed, and the next start finds nothing of
// them. An enciphered name is left to its reader, as any damaged entry of ours is.
void NotePlainUnreadable(Damage& d) {
    const platform::Bytes& resource = EnsureVector();
    const bool haveVector = resource.size() >= static_cast<size_t>(AesEncryptor::IvLength);
    const platform::Bytes vector =
        haveVector ? platform::Bytes(resource.begin(), resource.begin() + AesEncryptor::IvLength) : platform::Bytes();
    for (const auto& [name, why] : engine::PlayerPrefs::UnreadableEntries()) {
        const auto raw = platform::crypto::Base64Decode(name);
        bool enciphered = false;
        if (haveVector && raw && !raw->empty() && raw->size() % 16 == 0) {
            try {
                enciphered = IsKeyName(AesEncryptor::DecryptIV(*raw, vector));
            } catch (const std::exception&) {}
        }
        if (enciphered) continue;
        d.origins.emplace(name, engine::PlayerPrefs::OriginOf(name));
        d.entries.push_back({name, "took its default (" + why + ")", EncryptPrefs::DamagedEntry::Source::Default});
        engine::PlayerPrefs::DeleteKey(name);
    }
}

} // namespace

void EncryptPrefs::TellDamaged() {
    Damage& d = D();
    d.held = false;
    NotePlainUnreadable(d);
    const std::vector<DamagedEntry> entries = std::move(d.entries);
    d.entries.clear();
    // The files the damaged entries were read from, as they were found: each is set aside once.
    std::vector<int> origins;
    for (const DamagedEntry& e : entries) {
        const auto it = d.origins.find(e.key);
        if (it != d.origins.end() && it->second != 0 &&
            std::find(origins.begin(), origins.end(), it->second) == origins.end())
            origins.push_back(it->second);
    }
    d.origins.clear();
    if (entries.empty()) return;
    const std::string& store = engine::PlayerPrefs::path();
    std::string kept;
    bool setAside = false;
    for (const int origin : origins) {
        const std::string file = engine::PlayerPrefs::OriginPath(origin);
        const std::string which =
            file == store ? std::string("the store as it was found") : "the store kept as " + file + " as it was found";
        std::string error;
        const std::string copy = engine::PlayerPrefs::KeepAsFound(origin, &error);
        setAside = setAside || !copy.empty();
        kept += (kept.empty() ? "" : "; ") + (copy.empty() ? which + " could not be set aside yet (" + error +
                                                                 "); it is set aside before it is written again"
                                                           : which + " was set aside as " + copy);
    }
    if (kept.empty())
        kept = store.empty() ? "the store lives in memory only, so there is no file to set aside"
                             : "no file holds them as they were found (they were written in this run)";
    std::string each;
    bool anySnapshot = false, anyDefault = false;
    std::vector<std::string> own; // what the player now has, where the common sentence would not say it
    for (const DamagedEntry& e : entries) {
        each += (each.empty() ? "" : ", ") + e.key + " " + e.cameFrom;
        if (!e.notice.empty()) own.push_back(e.notice);
        else if (e.source == DamagedEntry::Source::Snapshot) anySnapshot = true;
        else if (e.source == DamagedEntry::Source::Default) anyDefault = true;
    }
    std::string notice = anySnapshot && anyDefault
                             ? "저장 파일의 일부 값을 읽을 수 없어 클라우드 백업의 값과 처음 값으로 채웠습니다."
                         : anySnapshot ? "저장 파일의 일부 값을 읽을 수 없어 클라우드 백업의 값으로 되살렸습니다."
                         : anyDefault ? "저장 파일의 일부 값을 읽을 수 없어 처음 값으로 되돌렸습니다."
                         : own.empty() ? "저장 파일의 일부 기록을 읽을 수 없어 남은 기록으로 판단했습니다."
                                       : "저장 파일의 일부 값을 읽을 수 없어";
    for (const std::string& clause : own) notice += " " + clause;
    if (setAside) notice += " 원래 파일은 따로 보관해 두었습니다.";
    const size_t n = entries.size();
    engine::Engine::ReportError("EncryptPrefs",
                                "the store " + (store.empty() ? std::string("in memory") : store) + " held " +
                                    std::to_string(n) + (n == 1 ? " entry" : " entries") +
                                    " that could not be read (its text does not decipher, or is no stored value of "
                                    "its kind): " +
                                    each + "; " + kept + "; every other entry keeps its value",
                                notice);
}

void EncryptPrefs::ForgetDamaged(const std::vector<std::string>& keys) {
    Damage& d = D();
    const auto forgotten = [&](const std::string& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    std::erase_if(d.entries, [&](const DamagedEntry& e) { return forgotten(e.key); });
    std::erase_if(d.origins, [&](const auto& o) { return forgotten(o.first); });
}

void EncryptPrefs::ResetDamage() {
    Damage& d = D();
    d.entries.clear();
    d.origins.clear();
    d.held = false;
}

bool EncryptPrefs::HasKey(const std::string& key) {
    try {
        return engine::PlayerPrefs::HasKey(StoredName(key));
    } catch (const std::exception& e) {
        Debug::LogErrorFormat("EncryptPrefs.HasKey({0}) is failed! : {1}", key, e.what());
        return false;
    }
}

Stored<std::string> EncryptPrefs::ReadStringFrom(const engine::PlayerPrefs::Copy& copy, const std::string& key) {
    try {
        std::string why;
        return Open<std::string>(copy.ReadText(StoredName(key)), STRING_POSTFIX, why);
    } catch (const std::exception& e) {
        Debug::LogErrorFormat("EncryptPrefs.ReadStringFrom({0}) is failed! nothing is read : {1}", key, e.what());
    }
    return {};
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

struct Census {
    int enciphered = 0; // entries with a Base64 name and a Base64 text with a type suffix
    int open = 0; // of them, values that open under the current key to their type's size
    int named = 0; // of them, names that open under the current key and vector as key names
};

// Over the store's enciphered entries: how many there are, how many of their values open under
// the current key, and how many of their names under the current key and vector. Under another
// key next to no value opens; under another vector next to no name reads as a key name.
Census EntriesThatOpen() {
    Census c;
    const platform::Bytes& resource = EnsureVector();
    const bool haveVector = resource.size() >= static_cast<size_t>(AesEncryptor::IvLength);
    const platform::Bytes vector =
        haveVector ? platform::Bytes(resource.begin(), resource.begin() + AesEncryptor::IvLength) : platform::Bytes();
    for (const auto& [name, text] : engine::PlayerPrefs::StringEntries()) {
        for (const Kind& kind : kKinds) {
            auto value = EncryptPrefs::GetEncryptedData(text, kind.postfix);
            if (!value) continue;
            auto rawName = platform::crypto::Base64Decode(name);
            if (!rawName || rawName->empty() || rawName->size() % 16 != 0) break;
            ++c.enciphered;
            try {
                const platform::Bytes plain = AesEncryptor::Decrypt(*value);
                if (kind.size == 0 || plain.size() == kind.size) ++c.open;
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
