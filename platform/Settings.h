#pragma once
// Run settings: service addresses, store links, keys and tokens, switches for tests.
// The shipped file is assets/settings.json; a file given with --settings (or the PELMORA_SETTINGS
// environment variable) overrides it key by key, and tests may set values directly.
// Values that are secrets are read through here and must never be logged.
#include <cstdint>
#include <string>

namespace platform {

class Settings {
public:
    // Loads the shipped file and then the override file (either may be empty: skipped).
    // Returns false with a message in `error` when a named file cannot be read or is not a JSON object.
    static bool Load(const std::string& shippedFile, const std::string& overrideFile, std::string* error = nullptr);

    static bool Has(const std::string& key);
    static std::string GetString(const std::string& key, const std::string& def = "");
    static int64_t GetInt(const std::string& key, int64_t def = 0);
    static double GetFloat(const std::string& key, double def = 0.0);
    static bool GetBool(const std::string& key, bool def = false);

    static void Set(const std::string& key, const std::string& value);
    static void Set(const std::string& key, const char* value) { Set(key, std::string(value)); }
    static void Set(const std::string& key, int64_t value);
    static void Set(const std::string& key, int value) { Set(key, static_cast<int64_t>(value)); }
    static void Set(const std::string& key, double value);
    static void Set(const std::string& key, bool value);
    static void Erase(const std::string& key);

    // Forgets every value (tests).
    static void Reset();

    // A number that changes with every Load, Set, Erase and Reset: a reader that keeps a value
    // reads it again only when this differs from what it saw then.
    static uint64_t generation();
};

} // namespace platform
