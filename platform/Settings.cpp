/*
 * Holds the settings as one JSON object that files are merged into key by key and that getters
 * convert to the wanted type on each read. A missing key, or a value that does not convert, gives
 * the caller's default rather than an error. One lock covers every access to the object, and each
 * change also raises a counter that can be read without the lock.
 */
#include "platform/Settings.h"

#include <filesystem>

#include <atomic>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/Json.h"

namespace platform {
namespace {

std::mutex g_lock;
constexpr size_t kMaxSettingsBytes = 1 << 20;
// Counts the changes; bumped under the lock after each.
std::atomic<uint64_t> g_generation{1};
void Changed() { g_generation.fetch_add(1, std::memory_order_acq_rel); }

// Callers must hold g_lock for as long as they use the reference or an iterator from it.
nlohmann::json& Values() {
    static nlohmann::json values = nlohmann::json::object();
    return values;
}

// Replaces whole top-level values: a nested object in the later file is not combined with the
// earlier one. Nothing is stored until the entire file has parsed, so a refused file leaves the
// values as they were.
bool Merge(const std::string& file, std::string* error) {
    if (file.empty()) return true;
    std::error_code ec;
    const auto kind = std::filesystem::status(file, ec).type();
    if (kind == std::filesystem::file_type::directory) {
        if (error) *error = "settings file " + file + " is a folder";
        return false;
    }
    // A pipe or a device could stall the start or never end: only a plain file is read.
    if (kind != std::filesystem::file_type::regular && kind != std::filesystem::file_type::not_found) {
        if (error) *error = "settings file " + file + " is not a plain file";
        return false;
    }
    // Settings are a few kilobytes: a larger file (a huge or sparse one) is refused before it is
    // read, and the read itself stops past the cap should the file grow meanwhile.
    if (kind == std::filesystem::file_type::regular) {
        const auto size = std::filesystem::file_size(file, ec);
        if (!ec && size > kMaxSettingsBytes) {
            if (error) *error = "settings file " + file + " is larger than 1 MB";
            return false;
        }
    }
    std::string text;
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            if (error) *error = "cannot read settings file " + file;
            return false;
        }
        // The one extra byte tells a full file from an oversized one: 1,048,576 bytes are
        // accepted, while a longer file fills all 1,048,577 and is refused. A shorter file ends
        // the read with eof and fail set, which is normal, so only bad counts as an error.
        text.resize(kMaxSettingsBytes + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        if (in.bad()) throw std::ios_base::failure("read error");
        text.resize(static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxSettingsBytes) {
            if (error) *error = "settings file " + file + " is larger than 1 MB";
            return false;
        }
    } catch (const std::exception&) {
        // A device or another special file that cannot be read as a stream.
        if (error) *error = "cannot read settings file " + file;
        return false;
    }
    nlohmann::json parsed = engine::json::Parse(text);
    // The depth test only picks the message; the file is refused either way.
    if (parsed.is_discarded() || !parsed.is_object()) {
        if (error)
            *error = "settings file " + file +
                     (engine::json::WithinDepth(text) ? " is not a JSON object" : " is nested too deeply");
        return false;
    }
    // Values are moved, not copied: a parsed value is never walked again here.
    for (auto it = parsed.begin(); it != parsed.end(); ++it) Values()[it.key()] = std::move(it.value());
    return true;
}

} // namespace

bool Settings::Load(const std::string& shippedFile, const std::string& overrideFile, std::string* error) {
    std::lock_guard<std::mutex> guard(g_lock);
    // The override is not read once the shipped file has failed. The counter rises even on
    // failure, because the shipped values may already be merged when the override is refused.
    const bool ok = Merge(shippedFile, error) && Merge(overrideFile, error);
    Changed();
    return ok;
}

// A key stored as null counts as present here, although the getters return the default for it.
bool Settings::Has(const std::string& key) {
    std::lock_guard<std::mutex> guard(g_lock);
    return Values().contains(key);
}

std::string Settings::GetString(const std::string& key, const std::string& def) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Values().find(key);
    if (it == Values().end()) return def;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_null()) return def;
    return it->dump();
}

int64_t Settings::GetInt(const std::string& key, int64_t def) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Values().find(key);
    if (it == Values().end()) return def;
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number_float()) {
        double d = it->get<double>();
        // Casting a double outside the 64-bit range is undefined, so the bounds sit just inside
        // it; the negated test also turns NaN away. Within them the fraction is dropped: 2.9 gives
        // 2 and -2.9 gives -2.
        if (!(d > -9.2e18 && d < 9.2e18)) return def;
        return static_cast<int64_t>(d);
    }
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (it->is_string()) {
        try {
            size_t used = 0;
            const std::string s = it->get<std::string>();
            long long v = std::stoll(s, &used);
            // The whole text must be the number: "42" gives 42, but "42ms" uses 2 of 4 characters
            // and gives the default. Text without digits or out of range throws and ends the same
            // way.
            return used == s.size() ? v : def;
        } catch (...) {
            return def;
        }
    }
    return def;
}

// Unlike GetInt, a boolean is not converted here and gives the default.
double Settings::GetFloat(const std::string& key, double def) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Values().find(key);
    if (it == Values().end()) return def;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        try {
            size_t used = 0;
            const std::string s = it->get<std::string>();
            double v = std::stod(s, &used);
            return used == s.size() ? v : def;
        } catch (...) {
            return def;
        }
    }
    return def;
}

bool Settings::GetBool(const std::string& key, bool def) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Values().find(key);
    if (it == Values().end()) return def;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0.0;
    if (it->is_string()) {
        const std::string s = it->get<std::string>();
        // The words must match exactly, so "True" gives the default.
        if (s == "true" || s == "1" || s == "on" || s == "yes") return true;
        if (s == "false" || s == "0" || s == "off" || s == "no") return false;
    }
    return def;
}

void Settings::Set(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> guard(g_lock);
    Values()[key] = value;
    Changed();
}
void Settings::Set(const std::string& key, int64_t value) {
    std::lock_guard<std::mutex> guard(g_lock);
    Values()[key] = value;
    Changed();
}
void Settings::Set(const std::string& key, double value) {
    std::lock_guard<std::mutex> guard(g_lock);
    Values()[key] = value;
    Changed();
}
// A text literal converts to bool sooner than to std::string; the header's const char* overload
// keeps it from landing here.
void Settings::Set(const std::string& key, bool value) {
    std::lock_guard<std::mutex> guard(g_lock);
    Values()[key] = value;
    Changed();
}
void Settings::Erase(const std::string& key) {
    std::lock_guard<std::mutex> guard(g_lock);
    Values().erase(key);
    Changed();
}
// A caching reader should take this number before reading the value, so that a change in between
// shows up at its next check.
uint64_t Settings::generation() { return g_generation.load(std::memory_order_acquire); }

void Settings::Reset() {
    std::lock_guard<std::mutex> guard(g_lock);
    // An empty object, not null, and the counter goes on rising, so cached values are noticed as
    // stale.
    Values() = nlohmann::json::object();
    Changed();
}

} // namespace platform
