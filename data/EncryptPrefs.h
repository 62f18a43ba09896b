#pragma once
// The enciphered key-value store on top of the engine's preference store.
//
// Stored format (binding for every installation that already holds settings):
//   stored name = Base64( AES-128-CBC( key, vector = first 16 bytes of the "encryptprefs"
//                 resource, UTF-8 of the key name ) ), the same on every run;
//   stored text = Base64( R || AES-128-CBC( key, R, P ) ) + type suffix, R 16 fresh random bytes,
//   P the value's bytes: int 4, long 8, short 2, float 4, double 8 (little-endian), bool 1 (1/0; any
//   byte but 0 reads true), text its UTF-8 bytes. Numbers and bools take 46 characters in all.
//
// Only a missing entry reads as nothing stored. An entry that is there but gives no value of the
// kind read is damaged: a text that is empty, is not Base64, has no suffix or another kind's, does
// not decipher (made under another key, changed, cut short), or deciphers to a plaintext of
// another size than the kind's (the writer always writes exactly that size; texts have any size),
// or that holds no text at all (another kind of the engine's store, or a value the store's file
// reader could not take: engine::PlayerPrefs::ReadText). The Read forms say which of the three they found (Stored); the
// Get forms give the default for a missing and for a damaged entry alike. A damaged entry is left as it is (a later set
// replaces it) and the game goes on: every reader of the store (the cloud values and their bookkeeping, the owner of
// the store, the typed settings, the device's display levels, the review flag) reads through the Read forms and notes
// what it found damaged with what it holds now (NoteDamaged). One line per start tells them all, with the store as it
// was found set aside (TellDamaged). Without the vector resource (missing or shorter than 16 bytes) the store refuses
// to read (nothing stored) and to write (nothing stored), and logs why.
//
// Writes go to the engine's store in memory; it writes its file at the end of the frame (Save
// writes at once). Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/Stored.h"
#include "engine/PlayerPrefs.h"
#include "platform/Crypto.h"

namespace Tamri {

class EncryptPrefs {
public:
    static constexpr const char* ENCRYPTPREFS_SETTING_FILE = "encryptprefs";
    static constexpr const char* FLOAT_POSTFIX = "!F";
    static constexpr const char* INT_POSTFIX = "!I";
    static constexpr const char* STRING_POSTFIX = "!S";
    static constexpr const char* DOUBLE_POSTFIX = "!D";
    static constexpr const char* LONG_POSTFIX = "!L";
    static constexpr const char* BOOL_POSTFIX = "!B";
    static constexpr const char* SHORT_POSTFIX = "!s";

    // (Re)loads the vector from the resource "encryptprefs" (assets/encryptprefs.txt); done on
    // first use.
    static void LoadVector();
    // The resource's bytes; empty when it is missing.
    static const platform::Bytes& vector();

    // The stored name of a key name. Raises platform::CryptoError without a usable vector or key.
    static std::string EncryptKey(const std::string& key);
    // The same, as a reference that holds until the next call (a cache of the names in use).
    static const std::string& StoredName(const std::string& key);
    // The enciphered bytes of a stored text that ends with `postfix`; none for an empty text,
    // another suffix or invalid Base64.
    static std::optional<platform::Bytes> GetEncryptedData(const std::string& encrypted, const std::string& postfix);

    // What the store holds under `key`, read as the kind of the form.
    static Stored<float> ReadFloat(const std::string& key);
    static Stored<int32_t> ReadInt(const std::string& key);
    static Stored<std::string> ReadString(const std::string& key);
    static Stored<double> ReadDouble(const std::string& key);
    static Stored<int64_t> ReadLong(const std::string& key);
    static Stored<bool> ReadBool(const std::string& key);
    static Stored<int16_t> ReadShort(const std::string& key);
    template<class T> static Stored<T> Read(const std::string& key);

    // The value, or `defaultValue` when the entry is missing or damaged.
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static double GetDouble(const std::string& key, double defaultValue = 0.0);
    static int64_t GetLong(const std::string& key, int64_t defaultValue = 0);
    static bool GetBool(const std::string& key, bool defaultValue = false);
    static int16_t GetShort(const std::string& key, int16_t defaultValue = 0);

    static void SetFloat(const std::string& key, float value);
    static void SetInt(const std::string& key, int32_t value);
    static void SetString(const std::string& key, const std::string& value);
    static void SetDouble(const std::string& key, double value);
    static void SetLong(const std::string& key, int64_t value);
    static void SetBool(const std::string& key, bool value);
    static void SetShort(const std::string& key, int16_t value);

    // The text stored for `key` in a store file kept apart (engine::PlayerPrefs::ReadCopy), read as
    // ReadString reads the store.
    static Stored<std::string> ReadStringFrom(const engine::PlayerPrefs::Copy& copy, const std::string& key);

    // An entry found damaged, and what it holds now.
    struct DamagedEntry {
        enum class Source {
            Default, // its default, or a value that stands in for it
            Snapshot, // the cloud snapshot's value
            Decided, // the store's own bookkeeping, decided from the rest of the folder
        };
        std::string key;
        std::string cameFrom; // e.g. "took the cloud snapshot's value"
        Source source = Source::Default;
        // What the player now has, in the player's words, where the common sentence would not say
        // it (a clause such as "소지금은 ...으로 채웠습니다."); empty otherwise.
        std::string notice = {};
    };
    // Notes a damaged entry (one note per key: a later one replaces it). A damaged read (or note)
    // keeps the file the entry was read from (the store's own as it was found, or a store copy
    // taken in, engine::PlayerPrefs::OriginOf), so that the tell sets that file aside as it was
    // found. While a start holds the damage (HoldDamaged) the notes wait for its TellDamaged, so
    // that everything the start finds is told in one line; otherwise a note is told at once.
    static void NoteDamaged(DamagedEntry entry);
    // The same for several, told together.
    static void NoteDamaged(std::vector<DamagedEntry> entries);
    // An entry that read but gives no value to its reader (an object's text that does not decode):
    // the file it was read from is kept for the tell, as a damaged read keeps it.
    static void FoundDamaged(const std::string& key);
    // A setting of this device (kept in the store only) whose entry is damaged: it takes its
    // default, which its reader writes in its place.
    static void NoteDamagedSetting(const std::string& key);
    // A start reads the store: what it finds waits for its TellDamaged.
    static void HoldDamaged() noexcept;
    // Tells the player, in one line, the store and every entry noted since the last tell with
    // where its value came from, and ends the hold. Entries under plain names that the store's
    // file reader could not take (the settings of other parts) are noted too, as taking their
    // default, and removed. Before the line each file the entries were read from is set aside as
    // it was found (engine::PlayerPrefs::KeepAsFound), so nothing in it is gone for good. Nothing
    // when nothing was noted.
    static void TellDamaged();
    // The notes of `keys` are not to be told (the entries went, as they were, with a store kept
    // for another player), nor the file they were read from set aside for them.
    static void ForgetDamaged(const std::vector<std::string>& keys);
    // Tamri::ResetAll: nothing noted, nothing held.
    static void ResetDamage();

    static bool HasKey(const std::string& key);
    // The text stored for `key` as it stands in the preference store (empty when there is none),
    // so that a writer can keep what it wrote and later tell whether the entry still holds it.
    static std::string StoredText(const std::string& key);
    // The text the last Set stored (empty when it stored nothing), so that its caller can keep
    // what it wrote without looking the entry up again.
    static const std::string& lastStoredText();
    static void DeleteKey(const std::string& key);
    // Clears the whole preference store, the plain entries of other parts included.
    static void DeleteAll();
    // Asks the preference store to write its file now.
    static void Save();

    // Whether the store was made under the current key and vector. The store keeps a check text
    // enciphered under the key it was made with (plain name "ENCRYPT_PREFS_KEY_CHECK") that holds
    // the check's own stored name, which the vector decides; a store that has none yet gets one,
    // unless its enciphered entries show that it was made under another key (fewer than half of
    // their values open under this one) or another vector (fewer than half of their names read as
    // key names under this one): a store made before it kept a check. A check made before it
    // covered the vector (the bare check name) is judged by the names the same way and then
    // replaced. False, with a message naming the store (never the key), when the check does not
    // decipher, names another vector, or the entries do not open: the stored values would all
    // read as missing, and playing on would put a fresh profile (or the cloud snapshot) in place
    // of the player's progress.
    static bool CheckStoreKey(std::string* error = nullptr);
    static constexpr const char* kKeyCheckName = "ENCRYPT_PREFS_KEY_CHECK";
};

template<class T> Stored<T> EncryptPrefs::Read(const std::string& key) {
    if constexpr (std::is_same_v<T, float>) return ReadFloat(key);
    else if constexpr (std::is_same_v<T, int32_t>) return ReadInt(key);
    else if constexpr (std::is_same_v<T, std::string>) return ReadString(key);
    else if constexpr (std::is_same_v<T, double>) return ReadDouble(key);
    else if constexpr (std::is_same_v<T, int64_t>) return ReadLong(key);
    else if constexpr (std::is_same_v<T, bool>) return ReadBool(key);
    else {
        static_assert(std::is_same_v<T, int16_t>, "the store holds floats, ints, texts, doubles, longs, bools, shorts");
        return ReadShort(key);
    }
}

} // namespace Tamri
