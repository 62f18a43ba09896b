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
// Reading with another type's suffix, a missing entry or a text that is not Base64 gives the
// default. A value that is Base64 but does not decipher (made under another key, damaged) also
// gives the default: the entry is left as it is (a later set replaces it), lastReadDamaged tells
// the caller, and the game goes on. Every reader of the store (the cloud values and their
// bookkeeping, the owner of the store, the typed settings, the device's display levels, the review
// flag) then sets the store as it was found aside and tells the player which entries could not be
// read and where their values came from (ReportDamaged). Without the vector resource (missing or
// shorter than 16 bytes) the store refuses to read (defaults) and to write (nothing stored), and
// logs why.
//
// Writes go to the engine's store in memory; it writes its file at the end of the frame (Save
// writes at once). Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

    // The text stored for `key` among `entries`, the stored names and texts of a store file kept
    // apart (engine::PlayerPrefs::ReadCopy), deciphered as GetString does; `defaultValue` when it
    // holds none or it does not open.
    static std::string GetStringFrom(const std::vector<std::pair<std::string, std::string>>& entries,
                                     const std::string& key, const std::string& defaultValue = "");

    // Whether the last typed get met a damaged entry: a text with the type's suffix that is Base64
    // but does not decipher to a value of the type (changed, cut short, made under another key).
    // That get gave its default.
    static bool lastReadDamaged() noexcept;

    // An entry that could not be read, and where the value that replaces it came from.
    struct DamagedEntry {
        std::string key;
        std::string cameFrom; // e.g. "took the cloud snapshot's value"
        bool fromSnapshot = false;
        // The store's own bookkeeping (whose it is, its write times), decided from the rest of
        // the folder rather than taken from the backup or a default.
        bool decided = false;
    };
    // A damaged entry was just met: the store as it stands now, before anything is written over
    // it, is what ReportDamaged sets aside (taken once until then).
    static void NoteDamageFound();
    // The damage met since NoteDamageFound is not to be told after all (the entries went with a
    // store kept for another player, as they were).
    static void ForgetDamageFound();
    // Tells the player, in one line, the store and each entry that could not be read, with where
    // its value came from; before that the store as it was found (NoteDamageFound) is set aside
    // beside its file ("<file>.bad-<time>", once a run: later damage of the same run is in that
    // copy too), so nothing in it is gone for good. The entries that read keep their values.
    static void ReportDamaged(const std::vector<DamagedEntry>& entries);
    // A setting of this device, kept in the store only (a typed setting, or one its owner reads
    // from the store itself), whose entry could not be read: told at once, or at the end of the
    // open DamageBatch together with the others. The caller writes its default in its place.
    static void ReportDamagedSetting(const std::string& key);
    // While one lives, the settings found damaged are told in one line when the last one ends.
    class DamageBatch {
    public:
        DamageBatch();
        ~DamageBatch();
        DamageBatch(const DamageBatch&) = delete;
        DamageBatch& operator=(const DamageBatch&) = delete;
    };
    // Tamri::ResetAll: a new run sets its store aside again.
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

} // namespace Tamri
