#include "engine/PlayerPrefs.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Engine.h"
#include "engine/ErrorLog.h"
#include "engine/FileIO.h"
#include "engine/Json.h"
#include "engine/StaticReset.h"
#include "engine/Time.h"

namespace engine {
namespace {

constexpr const char* kFormat = "pelmora-prefs";
constexpr int kVersion = 1;
constexpr const char* kUnsavedKey = "PlayerPrefs";
constexpr const char* kWriterKey = "PlayerPrefs.writer"; // and the writer's id and the write's place
constexpr size_t kMaxStoreBytes = 64u << 20; // many times any store the game writes

struct Entry {
    enum class Type { Int, Float, String, Unreadable } type = Type::Int;
    int32_t i = 0;
    float f = 0.0f;
    std::string s; // a text; for an unreadable entry, why it gives no value
    // An unreadable entry: what the file held under its key, section by section, written back as
    // it was found until a set replaces it.
    std::vector<std::pair<std::string, nlohmann::json>> raw;
    int origin = 0; // the file it was read from as it stands (see PlayerPrefs::OriginOf)
};
using Entries = std::map<std::string, Entry>;

// A file entries were read from, as it was found.
struct Found {
    std::string path;
    std::string bytes;
    std::string copy; // where it was set aside; empty until it was
    // Asked to be set aside and not written yet: the file is not written over until it is.
    bool pending = false;
};

struct Store {
    Entries entries;
    std::string path;
    std::string setAside;
    bool found = false; // SetPath found a file (readable or not)
    bool unreadableFile = false; // SetPath found a file it could not read as a store (or a section of it)
    bool dirty = false;
    bool writeBlocked = false; // the file could not be read nor set aside: never overwrite it
    std::vector<Found> sources; // the files read (origin 1 the store's own at SetPath, then copies taken in)
    std::string writeError; // why the last write of the store failed; empty once it went through
    // Retries of a write that keeps failing: the frame-end flush waits 1 s after the first
    // failure, twice as long after each next one up to a minute, or 1 s after the last try once
    // something changed since; every other flush (pause, focus, quit, Save) tries at once.
    int failures = 0;
    double lastTry = 0;
    double nextTry = 0;
    bool changedSinceFailure = false;
    // A write of the store or of a writer failed since everything was last written: "saved again"
    // is told once everything is.
    bool failedSinceSaved = false;
    struct Writer {
        int id = 0;
        std::function<std::vector<PlayerPrefs::Unwritten>()> retry;
        std::vector<PlayerPrefs::Unwritten> held; // what it still holds
    };
    std::vector<Writer> writers;
    int nextWriter = 0;
    std::vector<std::string> writerFaults; // the fault keys of the writes held at the last Settle
    int hooks[4] = {0, 0, 0, 0};
};

constexpr double kFirstRetry = 1.0;
constexpr double kLastRetry = 60.0;

// Never destroyed: owners of writers that are static themselves (the default games service) remove
// theirs at the exit of the process, after the statics of this file would be gone.
Store& S() {
    static Store* s = new Store;
    return *s;
}

// What the player reads of the store's troubles (the log keeps the file and the cause).
constexpr const char* kNotSavedNotice = "진행 상황을 저장하지 못했습니다. 게임이 계속 다시 시도합니다.";
constexpr const char* kSavedAgainNotice = "진행 상황을 다시 저장했습니다. 잃은 것은 없습니다.";
constexpr const char* kBlockedNotice = "저장 파일을 읽을 수 없어 이번 진행 상황은 저장되지 않습니다.";
constexpr const char* kKeptNotice = "저장 파일이 손상되어 읽을 수 있는 값만 불러왔습니다.";
constexpr const char* kDefaultsNotice = "저장 파일이 손상되어 처음 상태로 시작합니다.";
constexpr const char* kCopiedNotice = "저장 파일의 원래 내용을 따로 보관해 두었습니다.";

void Report(const std::string& what, const char* notice) { Engine::ReportError("PlayerPrefs", what, notice); }

nlohmann::json FloatToJson(float f) {
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    return static_cast<double>(f);
}

bool FloatFromJson(const nlohmann::json& j, float& out) {
    if (j.is_number()) {
        double d = j.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
        out = static_cast<float>(d);
        return true;
    }
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s == "NaN") out = std::numeric_limits<float>::quiet_NaN();
        else if (s == "Infinity") out = std::numeric_limits<float>::infinity();
        else if (s == "-Infinity") out = -std::numeric_limits<float>::infinity();
        else return false;
        return true;
    }
    return false;
}

std::string Serialise(const Entries& entries) {
    nlohmann::json sections = {
        {"int", nlohmann::json::object()}, {"float", nlohmann::json::object()}, {"string", nlohmann::json::object()}};
    for (const auto& [k, e] : entries) {
        switch (e.type) {
        case Entry::Type::Int: sections["int"][k] = e.i; break;
        case Entry::Type::Float: sections["float"][k] = FloatToJson(e.f); break;
        case Entry::Type::String: sections["string"][k] = e.s; break;
        case Entry::Type::Unreadable:
            for (const auto& [section, value] : e.raw) sections[section][k] = value;
            break;
        }
    }
    nlohmann::json j = nlohmann::json::object();
    j["format"] = kFormat;
    j["version"] = kVersion;
    j["int"] = std::move(sections["int"]);
    j["float"] = std::move(sections["float"]);
    j["string"] = std::move(sections["string"]);
    return j.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// A value as the file reader names it in a line (short: a number is cut after a few digits).
std::string Describe(const nlohmann::json& v) {
    switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return v.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: {
        const std::string n = v.dump();
        return "the number " + (n.size() > 24 ? n.substr(0, 24) + "..." : n);
    }
    case nlohmann::json::value_t::string: return "a text";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::array: return "an array";
    default: return "no value";
    }
}

// A value of the section `section` into `e`; false when it is not one of that section's kind.
bool ReadValue(const std::string& section, const nlohmann::json& v, Entry& e) {
    if (section == "int") {
        if (!v.is_number_integer()) return false;
        if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX)) return false;
        const int64_t i = v.get<int64_t>();
        if (i < INT32_MIN || i > INT32_MAX) return false;
        e.type = Entry::Type::Int;
        e.i = static_cast<int32_t>(i);
        return true;
    }
    if (section == "float") {
        e.type = Entry::Type::Float;
        return FloatFromJson(v, e.f);
    }
    if (!v.is_string()) return false;
    e.type = Entry::Type::String;
    e.s = v.get<std::string>();
    return true;
}

// The section a readable entry is written in, and its value there.
const char* SectionOf(const Entry& e) {
    return e.type == Entry::Type::Int ? "int" : e.type == Entry::Type::Float ? "float" : "string";
}
nlohmann::json JsonOf(const Entry& e) {
    if (e.type == Entry::Type::Int) return e.i;
    if (e.type == Entry::Type::Float) return FloatToJson(e.f);
    return e.s;
}

// Reads the file's values into `out`, each marked as read from `origin`. Returns false when the
// file is not a store at all. An entry the reader cannot take (a value that is not of its
// section's kind, or a key that stands in two sections) is the damage of that entry alone: it is
// kept as it was found, unreadable. A section that is no object is named in `lost`: nothing of its
// entries can be told apart.
bool Parse(const std::string& text, Entries& out, int origin, std::vector<std::string>& lost) {
    const nlohmann::json j = engine::json::Parse(text);
    if (j.is_discarded() || !j.is_object()) return false;
    const auto format = j.find("format");
    const auto version = j.find("version");
    if (format == j.end() || *format != kFormat) return false;
    if (version == j.end() || !version->is_number_integer() || *version != kVersion) return false;
    for (const char* name : {"int", "float", "string"}) {
        const auto section = j.find(name);
        if (section == j.end()) continue;
        if (!section->is_object()) {
            lost.emplace_back(name);
            continue;
        }
        for (auto e = section->begin(); e != section->end(); ++e) {
            auto [at, added] = out.try_emplace(e.key());
            Entry& entry = at->second;
            if (added && ReadValue(name, e.value(), entry)) {
                entry.origin = origin;
                continue;
            }
            if (added) {
                entry = Entry{};
                entry.s = "the file holds " + Describe(e.value()) + " for it in its " + name + " section";
            } else {
                // A key in two sections: neither value is the entry's.
                if (entry.type != Entry::Type::Unreadable) entry.raw.emplace_back(SectionOf(entry), JsonOf(entry));
                entry.s = "the file holds it in " + std::to_string(entry.raw.size() + 1) + " sections";
            }
            entry.type = Entry::Type::Unreadable;
            entry.origin = origin;
            entry.raw.emplace_back(name, e.value());
        }
    }
    return true;
}

// What an entry holds as a text (see PlayerPrefs::ReadText).
PlayerPrefs::Text TextOf(const Entry& e) {
    switch (e.type) {
    case Entry::Type::String: return {e.s, {}};
    case Entry::Type::Int: return {{}, "the store holds a whole number for it, not a text"};
    case Entry::Type::Float: return {{}, "the store holds a number for it, not a text"};
    case Entry::Type::Unreadable: break;
    }
    return {{}, e.s};
}

// What the entry of `key` among `entries` holds as a text; none when there is none.
std::optional<PlayerPrefs::Text> TextOf(const Entries& entries, const std::string& key) {
    const auto it = entries.find(key);
    if (it == entries.end()) return std::nullopt;
    return TextOf(it->second);
}

// The entries of `type`, (key, its text: a value, or why it gives none), in key order.
std::vector<std::pair<std::string, std::string>> EntriesOf(const Entries& entries, Entry::Type type) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [k, e] : entries)
        if (e.type == type) out.emplace_back(k, e.s);
    return out;
}

// A copy set aside beside `path` ("<path>.bad-...") that holds exactly `text`; empty when none
// does. Only files of the same size are read, and only so many of those.
std::string SameCopyAside(const std::string& path, const std::string& text) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".bad-";
    DIR* d = ::opendir(dir.c_str());
    if (!d) return {};
    std::string same;
    int read = 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string candidate = dir + "/" + name;
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<size_t>(st.st_size) != text.size())
            continue;
        if (++read > 16) break;
        const std::optional<std::string> bytes = FileIO::ReadPlainFile(candidate, text.size());
        if (bytes && *bytes == text) {
            same = candidate;
            break;
        }
    }
    ::closedir(d);
    return same;
}

// Sets the file `origin` aside as it was found (see PlayerPrefs::KeepAsFound).
std::string KeepAsFound(Store& s, int origin, std::string* error) {
    if (origin < 1 || origin > static_cast<int>(s.sources.size())) {
        if (error) *error = "it was not read from a file";
        return {};
    }
    Found& f = s.sources[origin - 1];
    if (!f.copy.empty()) return f.copy;
    // One copy of one content: a start that set the store aside and ended before writing it again
    // finds the same store the next time.
    std::string copy = SameCopyAside(f.path, f.bytes);
    if (copy.empty()) copy = FileIO::WriteAside(f.path, f.bytes, error);
    f.pending = copy.empty();
    f.copy = copy;
    return copy;
}

// Writes the copies still waiting to be set aside beside `path` before it is written over; false,
// with `error` telling, while one cannot be written.
bool SetAsidePending(Store& s, const std::string& path, std::string& error) {
    for (Found& f : s.sources) {
        if (!f.pending || f.path != path) continue;
        std::string why;
        const std::string copy = FileIO::WriteAside(f.path, f.bytes, &why);
        if (copy.empty()) {
            error = "the store as it was found must be set aside before it is written over (" + why + ")";
            return false;
        }
        f.pending = false;
        f.copy = copy;
        Report("the store as it was found was set aside as " + copy + " before it was written again", kCopiedNotice);
    }
    return true;
}

void Load(Store& s) {
    s.entries.clear();
    s.dirty = false;
    s.writeBlocked = false;
    s.writeError.clear();
    s.failures = 0;
    s.changedSinceFailure = false;
    s.setAside.clear();
    s.found = false;
    s.unreadableFile = false;
    s.sources.clear();
    ErrorLog::SetFault(kUnsavedKey, "");
    if (s.path.empty()) return;
    FileIO::RemoveStaleTemporaries(s.path);
    if (!FileIO::Exists(s.path)) return;
    s.found = true;

    // Only a plain file of a store's size is read: a pipe or a device in its place (or behind a
    // link) would stall the start or never end.
    std::string unread;
    std::optional<std::string> text = FileIO::ReadPlainFile(s.path, kMaxStoreBytes, &unread);
    if (!text) {
        // Nothing of it can be read, so nothing can be copied: it is moved aside whole.
        s.unreadableFile = true;
        const std::string moved = FileIO::SetAside(s.path);
        if (moved.empty()) {
            // Keep the file as it is: saving over it would destroy what may still be recovered.
            s.writeBlocked = true;
            Report("the store file cannot be read (" + unread +
                       ") and cannot be moved aside; changes of this run are not saved (" + s.path + ")",
                   kBlockedNotice);
            return;
        }
        s.setAside = moved;
        Report(
            "the store file cannot be read (" + unread + "); it was moved to " + moved + " and the defaults are used",
            kDefaultsNotice);
        return;
    }
    std::vector<std::string> lost;
    const bool parsed = Parse(*text, s.entries, 1, lost);
    s.sources.push_back({s.path, std::move(*text), {}, false});
    if (parsed && lost.empty()) return;
    if (!parsed) s.entries.clear();

    // The store as it was found is copied aside; the file itself stays where it is until the
    // store's next write replaces it in one step, so a kill or a full disk never leaves neither.
    s.unreadableFile = true;
    std::string what = "the store file is damaged or not a store";
    if (parsed) {
        what = "the store file's ";
        for (size_t i = 0; i < lost.size(); ++i) what += (i == 0 ? "" : " and ") + lost[i];
        what += lost.size() == 1 ? " section is" : " sections are";
        what += " no object, so none of its entries can be read";
    }
    const char* kept = parsed ? " and the other values were kept" : " and the defaults are used";
    std::string error;
    const std::string copy = KeepAsFound(s, 1, &error);
    if (copy.empty()) {
        Report(what + "; it could not be set aside yet (" + error +
                   "): it stays as it is and is set aside before it is written over," + kept,
               parsed ? kKeptNotice : kDefaultsNotice);
    } else {
        s.setAside = copy;
        Report(what + "; it was set aside as " + copy + kept, parsed ? kKeptNotice : kDefaultsNotice);
    }
    // The readable values go back to the file at the next flush.
    s.dirty = parsed && !s.entries.empty();
}

void Touch() {
    Store& s = S();
    s.dirty = true;
    if (s.failures > 0) s.changedSinceFailure = true;
}

bool WritersPending(const Store& s) {
    return std::any_of(s.writers.begin(), s.writers.end(), [](const Store::Writer& w) { return !w.held.empty(); });
}

// A failed write (of the store or a writer): the next try at the frame end waits 1 s, twice as
// long after each next failure, up to a minute.
void BackOff(Store& s, double now) {
    double wait = kFirstRetry;
    for (int i = 0; i < s.failures && wait < kLastRetry; ++i) wait *= 2;
    s.failures = s.failures < 1000 ? s.failures + 1 : s.failures;
    s.lastTry = now;
    s.nextTry = now + std::min(wait, kLastRetry);
    s.changedSinceFailure = false;
}

Store::Writer* FindWriter(Store& s, int id) {
    for (Store::Writer& w : s.writers)
        if (w.id == id) return &w;
    return nullptr;
}

// Tries every writer's held writes; false when one is still held.
bool RetryWriters(Store& s) {
    std::vector<int> due;
    for (const Store::Writer& w : s.writers)
        if (!w.held.empty()) due.push_back(w.id);
    bool all = true;
    for (int id : due) {
        const Store::Writer* w = FindWriter(s, id);
        if (!w) continue;
        const auto retry = w->retry; // a retry may add or remove writers
        std::vector<PlayerPrefs::Unwritten> held = retry ? retry() : std::vector<PlayerPrefs::Unwritten>{};
        all = all && held.empty();
        if (Store::Writer* after = FindWriter(s, id)) after->held = std::move(held);
    }
    return all;
}

// Writes the store's file; false when it could not be written (the changes stay in memory, the
// last good file stays, and the failure is reported once until a write goes through).
bool WriteStore(Store& s) {
    std::string error;
    if (SetAsidePending(s, s.path, error) && FileIO::WriteAtomic(s.path, Serialise(s.entries), &error)) {
        s.dirty = false;
        s.writeError.clear();
        return true;
    }
    if (s.writeError.empty())
        Report("cannot save " + s.path + ": " + error + "; the last saved state is kept and the game tries again",
               kNotSavedNotice);
    s.writeError = error.empty() ? "not written" : error;
    return false;
}

// The one place that tells what is still not written: the store's fault while the store is not
// written (or may not be), one fault for each write a writer holds, with that writer's sentence;
// and, once nothing is held any more after a failure, "saved again". True when nothing is held.
bool Settle(Store& s) {
    const bool blocked = s.writeBlocked && s.dirty && !s.path.empty();
    if (blocked)
        ErrorLog::SetFault(kUnsavedKey, "the changes of this run could not be saved to " + s.path, kBlockedNotice);
    else if (!s.writeError.empty())
        ErrorLog::SetFault(kUnsavedKey, "progress not saved to " + s.path + ": " + s.writeError, kNotSavedNotice);
    else ErrorLog::SetFault(kUnsavedKey, "");

    std::vector<std::string> standing;
    for (const Store::Writer& w : s.writers)
        for (size_t i = 0; i < w.held.size(); ++i) {
            char key[64];
            std::snprintf(key, sizeof key, "%s.%06d.%06zu", kWriterKey, w.id, i); // in the writer's order
            ErrorLog::SetFault(key, "not written yet: " + w.held[i].what, w.held[i].notice);
            standing.emplace_back(key);
        }
    // Only what went through is mended (a mending makes every report after it news again).
    for (const std::string& key : s.writerFaults)
        if (std::find(standing.begin(), standing.end(), key) == standing.end()) ErrorLog::SetFault(key, "");
    s.writerFaults = std::move(standing);

    if (blocked || !s.writeError.empty() || WritersPending(s)) {
        s.failedSinceSaved = true;
        return false;
    }
    if (s.failedSinceSaved)
        Report("saved " + (s.path.empty() ? std::string() : s.path + " and ") +
                   "every pending write again; nothing was lost",
               kSavedAgainNotice);
    s.failedSinceSaved = false;
    s.failures = 0;
    s.changedSinceFailure = false;
    return true;
}

void Flush() { PlayerPrefs::Save(); }

// The frame-end flush: a write that keeps failing is retried when its interval has passed, or a
// second after the last try when something changed since, never at every frame.
void FlushAtFrameEnd() {
    Store& s = S();
    if (!s.dirty && !WritersPending(s)) return;
    if (s.failures > 0) {
        const double now = Time::realtimeSinceStartup();
        const bool due = now >= s.nextTry || (s.changedSinceFailure && now >= s.lastTry + kFirstRetry);
        if (!due) return; // the fault stays shown meanwhile
    }
    PlayerPrefs::Save();
}

} // namespace

void PlayerPrefs::SetInt(const std::string& key, int32_t value) {
    auto [it, added] = S().entries.try_emplace(key);
    Entry& e = it->second;
    if (!added && e.type == Entry::Type::Int && e.i == value) return;
    e = Entry{};
    e.type = Entry::Type::Int;
    e.i = value;
    Touch();
}

int32_t PlayerPrefs::GetInt(const std::string& key, int32_t defaultValue) {
    auto it = S().entries.find(key);
    if (it == S().entries.end() || it->second.type != Entry::Type::Int) return defaultValue;
    return it->second.i;
}

void PlayerPrefs::SetFloat(const std::string& key, float value) {
    auto [it, added] = S().entries.try_emplace(key);
    Entry& e = it->second;
    if (!added && e.type == Entry::Type::Float && std::memcmp(&e.f, &value, sizeof value) == 0) return;
    e = Entry{};
    e.type = Entry::Type::Float;
    e.f = value;
    Touch();
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    auto it = S().entries.find(key);
    if (it == S().entries.end() || it->second.type != Entry::Type::Float) return defaultValue;
    return it->second.f;
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    auto [it, added] = S().entries.try_emplace(key);
    Entry& e = it->second;
    if (!added && e.type == Entry::Type::String && e.s == value) return;
    e = Entry{};
    e.type = Entry::Type::String;
    e.s = value;
    Touch();
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    auto it = S().entries.find(key);
    if (it == S().entries.end() || it->second.type != Entry::Type::String) return defaultValue;
    return it->second.s;
}

bool PlayerPrefs::HasKey(const std::string& key) { return S().entries.count(key) != 0; }

std::vector<std::pair<std::string, std::string>> PlayerPrefs::StringEntries() {
    return EntriesOf(S().entries, Entry::Type::String);
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    if (S().entries.erase(key)) Touch();
}

void PlayerPrefs::DeleteAll() {
    if (!S().entries.empty()) Touch();
    S().entries.clear();
}

bool PlayerPrefs::Save() {
    Store& s = S();
    const bool storeDue = s.dirty && !s.path.empty(); // memory only: nothing to write
    const bool writersDue = WritersPending(s);
    if (!storeDue && !writersDue) return true;
    bool written = true;
    if (writersDue) written = RetryWriters(s);
    if (storeDue && !s.writeBlocked) written = WriteStore(s) && written;
    if (!written) BackOff(s, Time::realtimeSinceStartup());
    return Settle(s);
}

int PlayerPrefs::AddWriter(std::function<std::vector<Unwritten>()> retry) {
    Store& s = S();
    Store::Writer w;
    w.id = ++s.nextWriter;
    w.retry = std::move(retry);
    s.writers.push_back(std::move(w));
    return s.writers.back().id;
}

void PlayerPrefs::RemoveWriter(int id) {
    Store& s = S();
    Store::Writer* w = FindWriter(s, id);
    if (!w) return;
    // What a removed writer still held is lost: it stays held, and its faults standing.
    if (!w->held.empty()) w->retry = [held = w->held] { return held; };
    else s.writers.erase(s.writers.begin() + (w - s.writers.data()));
}

void PlayerPrefs::WriteFailed(int id, std::vector<Unwritten> held) {
    Store& s = S();
    Store::Writer* w = FindWriter(s, id);
    if (!w) return;
    w->held = std::move(held);
    // The first failure starts the back-off; a later one counts as a change since the last try.
    if (s.failures == 0) BackOff(s, Time::realtimeSinceStartup());
    else s.changedSinceFailure = true;
    Settle(s);
}

void PlayerPrefs::SetPath(const std::string& path) {
    Store& s = S();
    s.path = path;
    Load(s);
    InstallHooks();
}

const std::string& PlayerPrefs::path() { return S().path; }

void PlayerPrefs::InstallHooks() {
    Store& s = S();
    for (int& id : s.hooks) {
        if (id) Engine::RemoveHook(id);
        id = 0;
    }
    s.hooks[0] = Engine::AddFrameEndHook([] { FlushAtFrameEnd(); });
    s.hooks[1] = Engine::AddPauseHook([](bool paused) {
        if (paused) Flush();
    });
    s.hooks[2] = Engine::AddFocusHook([](bool focused) {
        if (!focused) Flush();
    });
    s.hooks[3] = Engine::AddQuitHook([] { Flush(); });
}

bool PlayerPrefs::isDirty() { return S().dirty; }

const std::string& PlayerPrefs::setAsideFile() { return S().setAside; }

bool PlayerPrefs::foundFile() { return S().found; }

bool PlayerPrefs::foundUnreadable() { return S().unreadableFile; }

std::string PlayerPrefs::SetAsideWhole(std::string* error) {
    Store& s = S();
    s.dirty = true;
    if (s.path.empty() || !FileIO::Exists(s.path)) return {};
    std::string unread;
    std::optional<std::string> text = FileIO::ReadPlainFile(s.path, kMaxStoreBytes, &unread);
    if (!text) {
        // Its bytes cannot be read to copy them: it is moved aside, or else never written over.
        const std::string moved = FileIO::SetAside(s.path);
        if (moved.empty()) s.writeBlocked = true;
        return moved;
    }
    s.sources.push_back({s.path, std::move(*text), {}, false});
    return engine::KeepAsFound(s, static_cast<int>(s.sources.size()), error);
}

namespace {

// Whether `text` is a file of another kind than a store (a JSON object of another format, such as
// a cloud snapshot kept under the same name), rather than a store, damaged or not.
bool NotAStore(const std::optional<std::string>& text) {
    if (!text) return false;
    const nlohmann::json j = engine::json::Parse(*text);
    if (j.is_discarded() || !j.is_object()) return false;
    const auto format = j.find("format");
    return format == j.end() || *format != kFormat;
}

} // namespace

std::optional<PlayerPrefs::Text> PlayerPrefs::ReadText(const std::string& key) { return TextOf(S().entries, key); }

std::vector<std::pair<std::string, std::string>> PlayerPrefs::UnreadableEntries() {
    return EntriesOf(S().entries, Entry::Type::Unreadable);
}

int PlayerPrefs::OriginOf(const std::string& key) {
    const auto it = S().entries.find(key);
    return it == S().entries.end() ? 0 : it->second.origin;
}

std::string PlayerPrefs::OriginPath(int origin) {
    const Store& s = S();
    return origin >= 1 && origin <= static_cast<int>(s.sources.size()) ? s.sources[origin - 1].path : std::string();
}

std::string PlayerPrefs::KeepAsFound(int origin, std::string* error) { return engine::KeepAsFound(S(), origin, error); }

bool PlayerPrefs::WriteCopy(const std::string& path, std::string* error) {
    Store& s = S();
    if (path.empty() || path == s.path) {
        if (error) *error = "no file to write the copy to";
        return false;
    }
    if (FileIO::Exists(path) && NotAStore(FileIO::ReadPlainFile(path, kMaxStoreBytes))) {
        if (error) *error = path + " holds a file that is not a store, which is left as it is";
        return false;
    }
    std::string why;
    if (!SetAsidePending(s, path, why)) {
        if (error) *error = why;
        return false;
    }
    return FileIO::WriteAtomic(path, Serialise(s.entries), error);
}

struct PlayerPrefs::Copy::Data {
    std::string path;
    std::string bytes;
    Entries entries;
};

const std::string& PlayerPrefs::Copy::path() const {
    static const std::string none;
    return m_data ? m_data->path : none;
}

std::optional<PlayerPrefs::Text> PlayerPrefs::Copy::ReadText(const std::string& key) const {
    if (!m_data) return std::nullopt;
    return TextOf(m_data->entries, key);
}

std::optional<PlayerPrefs::Copy> PlayerPrefs::ReadCopy(const std::string& path, std::string* why, bool* notAStore) {
    if (why) why->clear();
    if (notAStore) *notAStore = false;
    if (path.empty() || !FileIO::Exists(path)) return std::nullopt;
    std::string unread;
    std::optional<std::string> text = FileIO::ReadPlainFile(path, kMaxStoreBytes, &unread);
    if (NotAStore(text)) { // another file kept under the name: not the store's to judge
        if (why) *why = path + " is not a store, and is left as it is";
        if (notAStore) *notAStore = true;
        return std::nullopt;
    }
    auto data = std::make_shared<Copy::Data>();
    std::vector<std::string> lost;
    if (text && Parse(*text, data->entries, 0, lost) && lost.empty()) {
        data->path = path;
        data->bytes = std::move(*text);
        Copy copy;
        copy.m_data = std::move(data);
        return copy;
    }
    // Not a store, or one whose section cannot be told apart: the file is no store to take, and
    // is kept under another name (the store itself stands apart from it).
    const std::string moved = FileIO::SetAside(path);
    if (why)
        *why = path + (text ? " is damaged or not a store" : " cannot be read (" + unread + ")") +
               (moved.empty() ? " and could not be set aside" : "; it was set aside as " + moved);
    return std::nullopt;
}

void PlayerPrefs::TakeFrom(const Copy& copy, const std::vector<std::string>& keys) {
    if (!copy.m_data) return;
    Store& s = S();
    int origin = 0; // the copy as it was found, once one of its entries is taken
    for (const std::string& key : keys) {
        const auto it = copy.m_data->entries.find(key);
        if (it == copy.m_data->entries.end()) continue;
        if (origin == 0) {
            s.sources.push_back({copy.m_data->path, copy.m_data->bytes, {}, false});
            origin = static_cast<int>(s.sources.size());
        }
        Entry e = it->second;
        e.origin = origin;
        s.entries[key] = std::move(e);
        Touch();
    }
}

void PlayerPrefs::Reset() {
    Store& s = S();
    for (int& id : s.hooks) {
        if (id) Engine::RemoveHook(id);
        id = 0;
    }
    s.entries.clear();
    s.path.clear();
    s.setAside.clear();
    s.found = false;
    s.unreadableFile = false;
    s.dirty = false;
    s.writeBlocked = false;
    s.sources.clear();
    s.writeError.clear();
    s.failures = 0;
    s.changedSinceFailure = false;
    s.failedSinceSaved = false;
    // The writers stay registered (their owners remove them); what they held is forgotten.
    for (Store::Writer& w : s.writers) w.held.clear();
    ErrorLog::SetFault(kUnsavedKey, "");
    for (const std::string& key : s.writerFaults) ErrorLog::SetFault(key, "");
    s.writerFaults.clear();
}

const StaticReset kResetPlayerPrefs("PlayerPrefs", &PlayerPrefs::Reset, StaticReset::Stage::Engine, 5);

} // namespace engine
