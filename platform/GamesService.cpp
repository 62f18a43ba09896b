#include "platform/GamesService.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <limits>
#include <random>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "engine/DateTime.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/PlayerPrefs.h"
#include "engine/StaticReset.h"
#include "engine/Time.h"
#include "platform/Crypto.h"
#include "platform/Files.h"
#include "platform/JsonText.h"
#include "platform/Settings.h"

using nlohmann::json;

namespace platform {
namespace {

// 1 was the plain snapshot, which is refused; 2 is sealed.
constexpr int kSnapshotFormat = 2;

// The most each file of the cloud folder holds: many times what the game writes there, and far
// below what a padded or foreign file would make every start read. A larger file is not read.
constexpr size_t kProfileBytes = size_t{64} << 10; // a player id and a name
constexpr size_t kSnapshotBytes = size_t{1} << 20; // the sealed cloud values, a few kilobytes
constexpr size_t kBoardBytes = size_t{1} << 20; // one best score (some 60 bytes) per player of the folder

std::vector<uint8_t>& SnapshotKey() {
    static std::vector<uint8_t> key;
    return key;
}

std::atomic<int64_t> g_lastStamp{0};
std::atomic<int> g_nextSerial{0};

std::unique_ptr<GamesService> g_instance;
int g_hookId = -1;

// The write times of one device only grow: a write gets the wall-clock time, but never one at or
// below a time this device wrote or saw before (a hybrid clock). What it wrote before this start
// comes back with the local copies' write times, what other devices wrote with the snapshot's
// entries, so a clock that ran fast and was set right cannot make a later write of this device
// older than an earlier one. Between devices the times still follow their wall clocks.
// A time from outside (a stored entry, a restored time) that no clock can give is never seen, so
// the times of this device stay far below the largest value and each write comes after the last.
static_assert(CloudPreferenceBase::kLatestWriteTime ==
              (engine::DateTime::MaxTicks - engine::DateTime::UnixEpochTicks) / 10);
int64_t NextStamp() {
    const int64_t now = (engine::DateTime::UtcNow().Ticks() - engine::DateTime::UnixEpochTicks) / 10;
    int64_t last = g_lastStamp.load();
    int64_t next;
    do {
        next = std::max(now, last < std::numeric_limits<int64_t>::max() ? last + 1 : last);
    } while (!g_lastStamp.compare_exchange_weak(last, next));
    return next;
}

// A write time this device has seen: its later writes come after it.
void SeeStamp(int64_t t) {
    if (!CloudPreferenceBase::IsClockTime(t)) return;
    int64_t last = g_lastStamp.load();
    while (t > last && !g_lastStamp.compare_exchange_weak(last, t)) {}
}

const char* KindName(CloudPreferenceBase::Kind k) {
    switch (k) {
    case CloudPreferenceBase::Kind::Int: return "int";
    case CloudPreferenceBase::Kind::Long: return "long";
    case CloudPreferenceBase::Kind::Bool: return "bool";
    case CloudPreferenceBase::Kind::Float: return "float";
    case CloudPreferenceBase::Kind::Double: return "double";
    case CloudPreferenceBase::Kind::Text: return "text";
    case CloudPreferenceBase::Kind::Date: return "date";
    }
    return "?";
}

// What a player reads of a report from `where`: of a file that was set aside (`setAside`), or of
// an operation that failed.
const char* NoticeOf(const std::string& where, bool setAside) {
    if (where == "GamesService::SignIn")
        return setAside ? "게임 서비스 프로필이 손상되어 새로 만들었습니다." : "게임 서비스에 로그인하지 못했습니다.";
    if (where == "GamesService::SaveSnapshot" || where == "GamesService::LoadSnapshot") {
        if (setAside) return "클라우드 백업 파일이 손상되어 따로 옮겨 두었습니다.";
        return where == "GamesService::SaveSnapshot" ? "클라우드에 백업하지 못했습니다."
                                                     : "클라우드 백업을 불러오지 못했습니다.";
    }
    if (where == "GamesService::SubmitScore")
        return setAside ? "순위표 파일이 손상되어 따로 옮겨 두었습니다." : "순위표에 기록을 올리지 못했습니다.";
    return "게임 서비스에 문제가 생겼습니다. 자세한 내용은 기록 파일에 남겼습니다.";
}

void Report(const std::string& where, const std::string& what, bool setAside = false) {
    engine::Engine::ReportError(where, what, NoticeOf(where, setAside));
}

// What a player reads while a write waits for its retry (and when it first fails), each in its
// own words: the store's retries write it.
constexpr const char* kProfileWaits = "게임 서비스 프로필을 저장하지 못했습니다. 게임이 계속 다시 시도합니다.";
constexpr const char* kBackupWaits = "클라우드에 백업하지 못했습니다. 게임이 계속 다시 시도합니다.";
constexpr const char* kBoardWaits = "순위표에 기록을 올리지 못했습니다. 게임이 계속 다시 시도합니다.";
// A score names its player: it is not written before the profile that names that player.
constexpr const char* kWaitsForProfile = "it waits for the profile, which names its player";

// OtherPlayer: a sealed snapshot that opens and belongs to another player.
enum class ReadResult { Ok, Missing, Corrupt, OtherPlayer };

} // namespace

// The text this service last wrote to one of its files, with the object it was made from. A file
// that still holds exactly that text is not parsed again: the object is what parsing would give.
struct GamesService::WrittenFile {
    std::string text;
    json value;
    bool valid = false;
};

namespace {

// Reads a JSON object file. A file that is there but cannot be read as an object is set aside.
// With `last`, a file that still holds the text last written through it gives that object without
// parsing; either way a read object leaves `last` holding the file's text, its object moved out
// (the caller writes the file again, or hands the object back with Keep when it left it as read).
// A sealed file: an object {"format": 2, "sealed": text of crypto::Seal}; the opened object, or
// a discarded value with `why` telling what was wrong.
// Whether an opened snapshot names `player`; `why` tells otherwise.
bool BelongsTo(const json& inner, const std::string& player, std::string& why) {
    const auto named = inner.find("player");
    if (named == inner.end() || !named->is_string() || named->get_ref<const std::string&>().empty()) {
        why = "it names no player (a snapshot made before snapshots were bound to their player)";
        return false;
    }
    if (named->get_ref<const std::string&>() != player) {
        // Player ids are the service's own hex texts; a foreign one is shown only when it is one.
        const std::string& id = named->get_ref<const std::string&>();
        why = "it belongs to another player" + (GamesService::IsPlayerId(id) ? " (" + id + ")" : std::string()) +
              ", not to " + player;
        return false;
    }
    return true;
}

// The sealed content names the player it belongs to ("player"), so the seal covers the player
// too: a snapshot of another player, copied here under the same key, is refused. `player` empty:
// not checked (a reader without a profile).
json OpenSealed(const std::string& text, const std::string& player, std::string& why) {
    const json outer = engine::json::Parse(text);
    if (outer.is_discarded() || !outer.is_object()) {
        why = "not a snapshot";
        return json(json::value_t::discarded);
    }
    auto sealed = outer.find("sealed");
    if (sealed == outer.end() || !sealed->is_string()) {
        why = "not sealed (a plain or older snapshot is refused)";
        return json(json::value_t::discarded);
    }
    auto opened = crypto::Open(SnapshotKey(), sealed->get_ref<const std::string&>());
    if (!opened) {
        why = "its seal does not check (edited, damaged or sealed under another key)";
        return json(json::value_t::discarded);
    }
    json inner = engine::json::Parse(*opened);
    if (inner.is_discarded() || !inner.is_object()) {
        why = "its sealed content is not an object";
        return json(json::value_t::discarded);
    }
    if (!player.empty() && !BelongsTo(inner, player, why)) return json(json::value_t::discarded);
    return inner;
}

// {"format": 2, "sealed": text of crypto::Seal}, written as the JSON library writes that object;
// Base64 needs no escaping.
std::string SealText(const std::string& text) {
    const std::string sealed = crypto::Seal(SnapshotKey(), text);
    std::string out;
    out.reserve(sealed.size() + 32);
    out += "{\"format\":";
    out += std::to_string(kSnapshotFormat);
    out += ",\"sealed\":\"";
    out += sealed;
    out += "\"}";
    return out;
}

// With `sealedFor` the file is a sealed snapshot that must belong to that player; with
// `otherPlayer` too, one that opens and names another player (by an id the service makes) is no
// damage: it is given as it is, with that player's id, and left in place. A file of more than
// `maxBytes` is not read.
ReadResult ReadJsonObject(const std::string& path, size_t maxBytes, json& out, const char* where,
                          GamesService::WrittenFile* last = nullptr, const std::string* sealedFor = nullptr,
                          std::string* otherPlayer = nullptr) {
    if (!Files::Exists(path)) return ReadResult::Missing;
    std::string unread;
    auto bytes = Files::ReadAll(path, maxBytes, &unread);
    std::string why;
    if (bytes) {
        json j;
        if (last && last->valid && *bytes == last->text) j = std::move(last->value);
        else j = sealedFor ? OpenSealed(*bytes, "", why) : engine::json::Parse(*bytes);
        if (last) {
            last->valid = false;
            last->text = std::move(*bytes);
        }
        if (!j.is_discarded() && j.is_object()) {
            if (!sealedFor || sealedFor->empty() || BelongsTo(j, *sealedFor, why)) {
                out = std::move(j);
                return ReadResult::Ok;
            }
            const auto named = j.find("player");
            if (otherPlayer && named != j.end() && named->is_string() &&
                GamesService::IsPlayerId(named->get_ref<const std::string&>())) {
                *otherPlayer = named->get<std::string>();
                out = std::move(j);
                return ReadResult::OtherPlayer;
            }
        }
    }
    if (last) last->valid = false;
    const std::string aside = Files::SetAside(path);
    Report(where,
           (why.empty() ? "unreadable file " + path + (unread.empty() ? "" : " (" + unread + ")")
                        : "refused " + path + ": " + why) +
               (aside.empty() ? " (could not be set aside)" : ", set aside as " + aside),
           true);
    return ReadResult::Corrupt;
}

// Whether parsing the dump of `j` gives `j` back as far as any reader here can tell: integers may
// come back unsigned (they compare, test and print the same), but a number that is not finite is
// written as null.
bool RoundTrips(const json& j) {
    switch (j.type()) {
    case json::value_t::number_float: return std::isfinite(j.get<double>());
    case json::value_t::object:
    case json::value_t::array:
        for (const auto& e : j)
            if (!RoundTrips(e)) return false;
        return true;
    default: return true;
    }
}

// Notes that the file holds `text`, the form of `value` (unless parsing the text would give
// something else).
void Remember(GamesService::WrittenFile* last, std::string text, json value) {
    if (!last) return;
    last->valid = false;
    if (!RoundTrips(value)) return;
    last->text = std::move(text);
    last->value = std::move(value);
    last->valid = true;
}

// Hands back the object that ReadJsonObject read through `last`, unchanged.
void Keep(GamesService::WrittenFile& last, json value) {
    last.value = std::move(value);
    last.valid = true;
}

// How a file of the service is written besides its path and bound.
struct WriteOptions {
    bool sealed = false; // sealed as the snapshot is (SealText)
    GamesService::WrittenFile* last = nullptr; // a successful write is remembered there, a failed one forgets it
};

// Writes `j` to `path` whole; false with `error` naming the file when it could not be written.
// A text of more than `maxBytes` is not written: it could not be read back. Nothing is reported
// here: the caller tells the player what failed, the first time.
bool WriteJson(const std::string& path, size_t maxBytes, json j, std::string& error, const WriteOptions& o = {}) {
    std::string text = o.sealed ? SealText(JsonText(j)) : JsonText(j, 1);
    if (o.last) o.last->valid = false;
    if (text.size() > maxBytes) {
        error = "cannot write " + path + ": " + std::to_string(text.size()) + " bytes, more than the " +
                std::to_string(maxBytes) + " it may hold";
        return false;
    }
    if (!Files::WriteAtomic(path, text, &error)) return false; // the error names the file
    Remember(o.last, std::move(text), std::move(j));
    return true;
}

bool FailSetting(const char* key) { return Settings::GetBool(key, false); }

// The device and inode of the folder `dir` names (through links); none when it names no folder.
std::optional<std::pair<uint64_t, uint64_t>> FolderIdentity(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return std::make_pair(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
}

// What a player reads when the cloud folder is gone from its path, or another stands there.
constexpr const char* kFolderGone =
    "클라우드 폴더가 없어져 백업과 순위표 기록을 보관해 두었습니다. 폴더가 돌아오면 저장합니다.";
// What a player reads when the cloud folder is missing at the start while the store names its player.
constexpr const char* kFolderMissing =
    "클라우드 폴더가 없어 이 기기의 진행 상황으로 계속합니다. 폴더가 돌아오면 다시 백업합니다.";
constexpr const char* kFolderReplaced =
    "클라우드 폴더가 다른 폴더로 바뀌어 백업과 순위표 기록을 보관해 두었습니다. 원래 폴더가 돌아오면 저장합니다.";

// Whether a stored snapshot entry has the shape of one: an object with a kind and a value.
bool EntryShaped(const json& e) {
    return e.is_object() && e.contains("kind") && e["kind"].is_string() && e.contains("value");
}

// Whether a stored entry's time is one a clock can give (see CloudPreferenceBase::IsClockTime).
bool EntryTimed(const json& e) {
    const auto t = e.find("time");
    if (t == e.end() || !t->is_number_integer()) return false;
    if (t->is_number_unsigned()) {
        const uint64_t u = t->get<uint64_t>();
        return u >= 1 && u <= static_cast<uint64_t>(CloudPreferenceBase::kLatestWriteTime);
    }
    return CloudPreferenceBase::IsClockTime(t->get<int64_t>());
}

// A stored snapshot entry is usable when it is an object with kind, a clock's time and value.
bool EntryUsable(const json& e) { return EntryShaped(e) && EntryTimed(e); }

// The rule a stored entry was saved with (Latest when it names none).
int EntryRule(const json& e) {
    const auto r = e.find("rule");
    return r != e.end() && r->is_number_integer() ? r->get<int>() : static_cast<int>(PersistenceRule::Latest);
}

// Merges the entries of another stored snapshot of the same player into `into`, each key by its
// entry's rule: an entry `into` lacks (or holds unusable) is taken; Latest takes the later write,
// Highest the higher value and Lowest the lower one (the later write on a tie). Entries of another
// kind than the one there are left out.
void MergeStoredValues(json& into, const json& from) {
    for (const auto& [key, e] : from.items()) {
        if (!EntryUsable(e)) continue;
        auto it = into.find(key);
        if (it == into.end() || !EntryUsable(*it)) {
            into[key] = e;
            continue;
        }
        if ((*it)["kind"] != e["kind"]) continue;
        const json& mine = (*it)["value"];
        const json& theirs = e["value"];
        const bool later = e["time"].get<int64_t>() > (*it)["time"].get<int64_t>();
        bool take = later;
        switch (static_cast<PersistenceRule>(EntryRule(*it))) {
        case PersistenceRule::Latest: break;
        case PersistenceRule::Highest: take = mine < theirs || (!(theirs < mine) && later); break;
        case PersistenceRule::Lowest: take = theirs < mine || (!(mine < theirs) && later); break;
        }
        if (take) *it = e;
    }
}

// A snapshot key as a line may show it: the service's keys are letters, digits and '_'.
std::string PrintableKey(const std::string& key) {
    const bool plain = !key.empty() && key.size() <= 64 && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    });
    return plain ? key : std::string("(a key of ") + std::to_string(key.size()) + " bytes)";
}

std::string RandomHex(size_t bytes) {
    std::random_device rd;
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < bytes; ++i) {
        const unsigned v = rd() & 0xffu;
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

template<class T> int Cmp(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Stored value -> T; false when the stored value is not of that shape.
bool FromStored(const json& j, int32_t& out) {
    if (!j.is_number_integer()) return false;
    const int64_t v = j.get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(v);
    return true;
}
bool FromStored(const json& j, int64_t& out) {
    if (!j.is_number_integer()) return false;
    out = j.get<int64_t>();
    return true;
}
bool FromStored(const json& j, bool& out) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
}
bool FromStored(const json& j, double& out) {
    if (!j.is_number()) return false;
    out = j.get<double>();
    return true;
}
bool FromStored(const json& j, float& out) {
    double d;
    if (!FromStored(j, d)) return false;
    out = static_cast<float>(d);
    return true;
}
bool FromStored(const json& j, std::string& out) {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Preferences

void CloudPreferenceBase::Stamp() { m_writeTime = NextStamp(); }

void CloudPreferenceBase::writeTime(int64_t t) noexcept {
    m_writeTime = t;
    SeeStamp(t);
}

int64_t CloudPreferenceBase::NextWriteTime() { return NextStamp(); }

template<class T> json CloudPreference<T>::ValueToJson() const { return json(m_value); }

template<class T> bool CloudPreference<T>::CompareStored(const json& stored, int& cmp) const {
    T v{};
    if (!FromStored(stored, v)) return false;
    cmp = Cmp(m_value, v);
    return true;
}

template<class T> bool CloudPreference<T>::AssignStored(const json& stored) {
    T v{};
    if (!FromStored(stored, v)) return false;
    m_value = std::move(v);
    return true;
}

template class CloudPreference<int32_t>;
template class CloudPreference<int64_t>;
template class CloudPreference<bool>;
template class CloudPreference<float>;
template class CloudPreference<double>;
template class CloudPreference<std::string>;

// ---------------------------------------------------------------------------------------------
// Instance

struct GamesService::WrittenFiles {
    WrittenFile snapshot;
    std::map<std::string, WrittenFile> boards;
};

GamesService::GamesService(Options options) : m_serial(++g_nextSerial), m_written(std::make_unique<WrittenFiles>()) {
    if (!options.cloudDir.empty()) {
        m_cloudDir = options.cloudDir;
    } else {
        m_cloudDir = Settings::GetString("CLOUD_DIR", "");
        if (m_cloudDir.empty()) m_cloudDir = Files::DataDir() + "/cloud";
    }
    // The folder the path names now is the service's; on a first run, the one it makes there.
    if (!Files::IsInMemory(m_cloudDir)) m_folder = FolderIdentity(m_cloudDir);
    m_writerId = engine::PlayerPrefs::AddWriter([this] { return WriteUnwritten(); });
}

GamesService::~GamesService() { engine::PlayerPrefs::RemoveWriter(m_writerId); }

GamesService& GamesService::Instance() {
    if (!g_instance) {
        g_instance = std::make_unique<GamesService>();
        g_hookId = engine::Engine::AddFrameEndHook([] {
            if (g_instance) g_instance->Pump();
        });
    }
    return *g_instance;
}

bool GamesService::HasInstance() { return static_cast<bool>(g_instance); }

void GamesService::SetSnapshotKey(std::vector<uint8_t> key) { SnapshotKey() = std::move(key); }

bool GamesService::hasSnapshotKey() { return SnapshotKey().size() >= crypto::kAesKeySize; }

std::optional<std::string> GamesService::ReadSnapshotText() const {
    if (!FolderIsHere(nullptr)) return std::nullopt;
    auto bytes = Files::ReadAll(m_cloudDir + "/snapshot.json", kSnapshotBytes);
    if (!bytes) return std::nullopt;
    std::string why;
    json j = OpenSealed(*bytes, m_playerId, why);
    if (j.is_discarded()) return std::nullopt;
    return j.dump();
}

void GamesService::Reset() {
    g_lastStamp = 0; // a process start knows only the times its store and the snapshot hold
    if (g_hookId >= 0) engine::Engine::RemoveHook(g_hookId);
    g_hookId = -1;
    g_instance.reset();
}

const engine::StaticReset kResetGamesService("GamesService", &GamesService::Reset, engine::StaticReset::Stage::Platform,
                                             0);

std::string GamesService::playerId() const { return m_signedIn ? m_playerId : std::string(); }
std::string GamesService::playerName() const { return m_signedIn ? m_playerName : std::string(); }

// ---------------------------------------------------------------------------------------------
// Delivery

void GamesService::Queue(std::function<void()> run) {
    m_queue.push_back(Pending{engine::Time::frameCount() + 1, std::move(run)});
}

void GamesService::Pump() {
    if (m_pumping || m_queue.empty()) return; // most frames have nothing to deliver
    m_pumping = true;
    const int64_t frame = engine::Time::frameCount();
    std::vector<Pending> due;
    std::vector<Pending> later;
    for (auto& p : m_queue) (p.dueFrame <= frame ? due : later).push_back(std::move(p));
    m_queue = std::move(later);
    for (auto& p : due) {
        try {
            p.run();
        } catch (const std::exception& e) {
            Report("GamesService::Pump", e.what());
        } catch (...) {
            Report("GamesService::Pump", "unknown exception");
        }
    }
    m_pumping = false;
}

void GamesService::Flush() {
    // Each completion may queue a follow-up (a sign-in its load); a bound stops a runaway chain.
    for (int round = 0; round < 1000 && !m_queue.empty(); ++round) {
        std::vector<Pending> batch;
        batch.swap(m_queue);
        for (auto& p : batch) {
            try {
                p.run();
            } catch (const std::exception& e) {
                Report("GamesService::Flush", e.what());
            } catch (...) {
                Report("GamesService::Flush", "unknown exception");
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Start and sign-in

void GamesService::Initialize(bool cloudSaveEnabled, bool autoSignIn, bool autoCloudLoad) {
    m_cloudSaveEnabled = cloudSaveEnabled;
    const bool fail = FailSetting("GAMES_SERVICE_FAIL_SIGNIN");
    Queue([this, autoSignIn, autoCloudLoad, fail] {
        m_initialized = true;
        onInitializeComplete.Raise();
        if (!autoSignIn) return;
        if (fail) {
            onSignInFailed.Raise();
            return;
        }
        DoSignIn(autoCloudLoad, {});
    });
}

void GamesService::SignIn(bool autoCloudLoad, std::function<void(bool)> done) {
    const bool fail = FailSetting("GAMES_SERVICE_FAIL_SIGNIN");
    Queue([this, autoCloudLoad, fail, done = std::move(done)]() mutable {
        if (fail) {
            onSignInFailed.Raise();
            if (done) done(false);
            return;
        }
        DoSignIn(autoCloudLoad, std::move(done));
    });
}

void GamesService::DoSignIn(bool autoCloudLoad, std::function<void(bool)> done) {
    if (const std::string player = PlayerOfMissingFolder(); !player.empty()) {
        // The folder is gone, not new: nothing is made in its place, and the game plays on the
        // device's store as after any failed sign-in. Why goes first, then the failure.
        engine::Engine::ReportError(
            "GamesService::SignIn",
            "the cloud folder " + m_cloudDir + " is missing, and this device's store names its player (" + player +
                ") from it: it was moved away or removed, so nothing is made at its path and nobody is signed "
                "in; the game goes on with the progress kept on this device, and a start once the folder is "
                "back at that path signs in on it and backs up there again (to start a new cloud folder there "
                "instead, make an empty folder at that path: its profile is made again for this player)",
            kFolderMissing);
        onSignInFailed.Raise();
        if (done) done(false);
        return;
    }
    if (!EnsureProfile()) {
        onSignInFailed.Raise();
        if (done) done(false);
        return;
    }
    const bool was = m_signedIn;
    m_signedIn = true;
    if (!was) onSignedInChanged.Raise(true);
    if (done) done(true);
    if (autoCloudLoad) LoadSnapshot();
}

void GamesService::SignOut() {
    if (!m_signedIn) return;
    m_signedIn = false;
    Queue([this] { onSignedInChanged.Raise(false); });
}

bool GamesService::IsPlayerId(const std::string& id) {
    return id.size() == 16 &&
           std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string GamesService::PlayerOfMissingFolder() const {
    if (m_folder || Files::IsInMemory(m_cloudDir) || !m_storePlayer) return {};
    struct stat st {};
    if (::lstat(m_cloudDir.c_str(), &st) == 0 || errno != ENOENT) return {}; // something stands there
    std::string id = m_storePlayer();
    return IsPlayerId(id) ? id : std::string();
}

bool GamesService::FolderIsHere(std::string* why) const {
    if (!m_folder || Files::IsInMemory(m_cloudDir)) return true;
    const auto now = FolderIdentity(m_cloudDir);
    if (now == m_folder) return true;
    if (why)
        *why = now ? "another folder stands at " + m_cloudDir + " in place of the cloud folder this game started with"
                   : "the cloud folder " + m_cloudDir + " is gone (moved away or removed while the game ran)";
    return false;
}

bool GamesService::ReachFolder(const char* where, std::string& error) {
    std::string why;
    if (FolderIsHere(&why)) {
        m_folderLoss.clear();
        return true;
    }
    error = why + ": nothing is made or written there";
    if (why != m_folderLoss) {
        const bool replaced = m_folder && FolderIdentity(m_cloudDir);
        engine::Engine::ReportError(
            where,
            error +
                ", and what waits to be written (the backup, the leaderboards' scores) is "
                "kept and written once " +
                (replaced ? "the folder this game started with is back at that path" : "the folder is back"),
            replaced ? kFolderReplaced : kFolderGone);
        m_folderLoss = why;
    }
    return false;
}

bool GamesService::MakeFolder(const char* where, const std::string& dir, std::string& error) {
    if (!ReachFolder(where, error)) return false;
    if (!Files::MakeDirs(dir)) {
        error = "cannot make the folder " + dir;
        return false;
    }
    if (!m_folder && !Files::IsInMemory(m_cloudDir)) m_folder = FolderIdentity(m_cloudDir);
    return true;
}

struct GamesService::StoredSnapshot {
    json values = json::object(); // the entries by key
    bool found = false; // a snapshot of this player was there
    bool shaped = true; // and it held its entries as a snapshot does
    bool blocked = false; // another player's snapshot stands that could not be kept
    std::string error; // why, when blocked
};

std::string GamesService::KeptSnapshotPath(const std::string& id) const {
    return IsPlayerId(id) ? m_cloudDir + "/players/" + id + ".snapshot.json" : std::string();
}

std::string GamesService::EarlierKeptSnapshotPath(const std::string& id) const {
    return IsPlayerId(id) ? m_cloudDir + "/players/" + id + ".json" : std::string();
}

std::optional<json> GamesService::KeptSnapshotOf(const std::string& player, const std::string& path) const {
    if (path.empty() || !hasSnapshotKey()) return std::nullopt;
    const auto bytes = Files::ReadAll(path, kSnapshotBytes);
    if (!bytes) return std::nullopt;
    std::string why;
    json j = OpenSealed(*bytes, player, why);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

bool GamesService::HasSnapshotFor(const std::string& player) const {
    if (!IsPlayerId(player) || !FolderIsHere(nullptr)) return false;
    return KeptSnapshotOf(player, KeptSnapshotPath(player)) ||
           KeptSnapshotOf(player, EarlierKeptSnapshotPath(player)) || SnapshotPlayer() == player;
}

bool GamesService::KeepSnapshotFor(const std::string& other, json snapshot, const std::string& path, const char* where,
                                   std::string& error) {
    const std::string keptAs = KeptSnapshotPath(other);
    auto values = snapshot.find("values");
    if (values == snapshot.end() || !values->is_object()) {
        snapshot["values"] = json::object();
        values = snapshot.find("values");
    }
    // One kept for them before (they have not signed in here since): both are theirs.
    json before;
    if (ReadJsonObject(keptAs, kSnapshotBytes, before, where, nullptr, &other) == ReadResult::Ok)
        if (auto v = before.find("values"); v != before.end() && v->is_object()) MergeStoredValues(*values, *v);
    std::string why;
    if (MakeFolder(where, m_cloudDir + "/players", why) &&
        WriteJson(keptAs, kSnapshotBytes, std::move(snapshot), why, {.sealed = true})) {
        // Kept: the cloud folder's snapshot is this player's from here on. A copy left behind is
        // kept again, as it is, by the next read.
        std::string left;
        Files::Remove(path, &left);
        engine::Engine::ReportError(
            where,
            "the cloud snapshot " + path + " belongs to another player (" + other + "), not to " + m_playerId +
                "; it was kept for that player as " + keptAs +
                " and comes back when they sign in on this cloud folder again",
            "다른 플레이어의 클라우드 백업은 그 플레이어가 다시 로그인할 때까지 보관해 두었습니다.");
        return true;
    }
    error = "the cloud snapshot " + path + " belongs to another player (" + other + "), not to " + m_playerId +
            ", and could not be kept for that player as " + keptAs + " (" + why +
            "); it stays where it is, and nothing of this player is written over it";
    return false;
}

GamesService::StoredSnapshot GamesService::ReadStoredSnapshot(const char* where) {
    StoredSnapshot out;
    const std::string path = m_cloudDir + "/snapshot.json";
    json stored;
    std::string other;
    const ReadResult read =
        ReadJsonObject(path, kSnapshotBytes, stored, where, &m_written->snapshot, &m_playerId, &other);
    if (read == ReadResult::OtherPlayer) {
        out.blocked = !KeepSnapshotFor(other, std::move(stored), path, where, out.error);
    } else if (read == ReadResult::Ok) {
        out.found = true;
        if (auto v = stored.find("values"); v != stored.end() && v->is_object()) out.values = std::move(*v);
        else out.shaped = false;
    }
    // The snapshot kept for this player when another one signed in on this cloud folder (and one
    // the earlier version kept): theirs, merged with what the folder holds of them, comes back as
    // the folder's snapshot.
    std::vector<std::string> keptAs;
    json kept;
    if (const std::string keptPath = KeptSnapshotPath(m_playerId);
        !keptPath.empty() &&
        ReadJsonObject(keptPath, kSnapshotBytes, kept, where, nullptr, &m_playerId) == ReadResult::Ok) {
        if (auto v = kept.find("values"); v != kept.end() && v->is_object()) MergeStoredValues(out.values, *v);
        keptAs.push_back(keptPath);
    }
    const std::string earlierPath = EarlierKeptSnapshotPath(m_playerId);
    if (auto earlier = KeptSnapshotOf(m_playerId, earlierPath)) {
        if (auto v = earlier->find("values"); v != earlier->end() && v->is_object()) MergeStoredValues(out.values, *v);
        keptAs.push_back(earlierPath);
    }
    if (keptAs.empty()) return out;
    out.found = true;
    out.shaped = true;
    const std::string from = keptAs.size() == 1 ? keptAs[0] : keptAs[0] + " and " + keptAs[1];
    std::string why = out.error;
    if (!out.blocked) {
        json snapshot = json::object();
        snapshot["format"] = kSnapshotFormat;
        snapshot["player"] = m_playerId;
        snapshot["values"] = out.values;
        if (ReachFolder(where, why) &&
            WriteJson(path, kSnapshotBytes, std::move(snapshot), why, {.sealed = true, .last = &m_written->snapshot})) {
            for (const std::string& p : keptAs) {
                std::string left; // a copy left behind is merged again, as it is, by the next read
                Files::Remove(p, &left);
            }
            engine::Engine::ReportError(where,
                                        "the cloud snapshot kept for this player (" + m_playerId + ") as " + from +
                                            " came back as " + path + ", merged by each value's rule",
                                        "보관해 둔 이 플레이어의 클라우드 백업을 되찾았습니다.");
            return out;
        }
    }
    engine::Engine::ReportError(where,
                                "the cloud snapshot kept for this player (" + m_playerId + ") as " + from +
                                    " is merged into their progress and stays there until it can come back as " + path +
                                    " (" + why + ")",
                                "보관해 둔 이 플레이어의 클라우드 백업을 불러왔습니다.");
    return out;
}

namespace {

// The player the snapshot in the cloud folder `dir` names, when it opens under the key.
std::string SnapshotPlayerIn(const std::string& dir) {
    if (!GamesService::hasSnapshotKey()) return {};
    const auto bytes = Files::ReadAll(dir + "/snapshot.json", kSnapshotBytes);
    if (!bytes) return {};
    std::string why;
    const json inner = OpenSealed(*bytes, "", why);
    if (inner.is_discarded()) return {};
    const auto named = inner.find("player");
    if (named == inner.end() || !named->is_string() || !GamesService::IsPlayerId(named->get_ref<const std::string&>()))
        return {};
    return named->get<std::string>();
}

} // namespace

std::string GamesService::SnapshotPlayer() const {
    return FolderIsHere(nullptr) ? SnapshotPlayerIn(m_cloudDir) : std::string();
}

std::string GamesService::FolderPlayer(const std::string& cloudDir) {
    if (cloudDir.empty()) return {};
    if (const auto bytes = Files::ReadAll(cloudDir + "/profile.json", kProfileBytes)) {
        const json j = engine::json::Parse(*bytes);
        if (j.is_object())
            if (const auto id = j.find("playerId");
                id != j.end() && id->is_string() && IsPlayerId(id->get_ref<const std::string&>()))
                return id->get<std::string>();
    }
    return SnapshotPlayerIn(cloudDir);
}

bool GamesService::EnsureProfile() {
    const char* where = "GamesService::SignIn";
    std::string error;
    if (!MakeFolder(where, m_cloudDir, error)) {
        if (FolderIsHere(nullptr)) Report(where, "cannot make the cloud folder " + m_cloudDir);
        return false;
    }
    if (m_profileUnwritten) return true; // made in this run, kept until it can be written
    const std::string path = m_cloudDir + "/profile.json";
    std::string unreadable; // why the profile there could not be read; empty when there is none
    if (Files::Exists(path)) {
        std::string unread;
        const auto bytes = Files::ReadAll(path, kProfileBytes, &unread);
        const json j = bytes ? engine::json::Parse(*bytes) : json(json::value_t::discarded);
        if (j.is_object()) {
            const auto id = j.find("playerId");
            const auto name = j.find("playerName");
            if (id != j.end() && id->is_string() && !id->get_ref<const std::string&>().empty()) {
                m_playerId = id->get<std::string>();
                m_playerName = name != j.end() && name->is_string() ? name->get<std::string>() : "Player";
                return true;
            }
        }
        const std::string aside = Files::SetAside(path);
        unreadable = "the profile " + path + " cannot be read" + (unread.empty() ? "" : " (" + unread + ")") +
                     (aside.empty() ? " and could not be set aside" : "; it was set aside as " + aside);
    }
    // The player is who the folder names: the snapshot's player, else the one the device's store
    // names for this cloud folder (a profile that was never written, a profile removed). A new id
    // only where nothing names one: a first run.
    std::string id = SnapshotPlayer();
    const char* namedBy = "the cloud snapshot";
    if (id.empty() && m_storePlayer) {
        id = m_storePlayer();
        if (!IsPlayerId(id)) id.clear();
        namedBy = "this device's store";
    }
    const bool named = !id.empty();
    if (!named) id = RandomHex(8);
    json profile = {{"playerId", id}, {"playerName", "Player"}};
    m_playerId = id;
    m_playerName = "Player";
    if (named)
        engine::Engine::ReportError(where,
                                    (unreadable.empty() ? "the profile " + path + " is missing" : unreadable) +
                                        "; it was made again for the player " + id + " whom " + namedBy + " names",
                                    "게임 서비스 프로필이 없거나 손상되어 같은 플레이어로 다시 만들었습니다.");
    else if (!unreadable.empty())
        Report(where, unreadable + "; nothing in the folder names its player, so a new one was made", true);
    if (!ReachFolder(where, error) || !WriteJson(path, kProfileBytes, profile, error)) {
        // A full disk: the player plays signed in on the profile kept here, and it is written with
        // the store's retries (before the scores that name it).
        m_profileUnwritten = true;
        m_profileError = error;
        KeepForRetry("GamesService::SignIn", error, kProfileWaits);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Preferences

template<class T>
std::shared_ptr<CloudPreference<T>> GamesService::Create(const std::string& key, PersistenceRule rule,
                                                         CloudPreferenceBase::Kind kind, T value, T def) {
    auto it = m_prefs.find(key);
    if (it != m_prefs.end() && it->second->kind() == kind) {
        if (auto same = std::dynamic_pointer_cast<CloudPreference<T>>(it->second)) return same;
    }
    auto pref = std::make_shared<CloudPreference<T>>(key, rule, kind, std::move(value), std::move(def));
    m_prefs[key] = pref;
    return pref;
}

std::shared_ptr<CloudPrefInt> GamesService::CreateInt(const std::string& key, PersistenceRule rule, int32_t value,
                                                      int32_t def) {
    return Create<int32_t>(key, rule, CloudPreferenceBase::Kind::Int, value, def);
}
std::shared_ptr<CloudPrefLong> GamesService::CreateLong(const std::string& key, PersistenceRule rule, int64_t value,
                                                        int64_t def) {
    return Create<int64_t>(key, rule, CloudPreferenceBase::Kind::Long, value, def);
}
std::shared_ptr<CloudPrefBool> GamesService::CreateBool(const std::string& key, PersistenceRule rule, bool value,
                                                        bool def) {
    return Create<bool>(key, rule, CloudPreferenceBase::Kind::Bool, value, def);
}
std::shared_ptr<CloudPrefFloat> GamesService::CreateFloat(const std::string& key, PersistenceRule rule, float value,
                                                          float def) {
    return Create<float>(key, rule, CloudPreferenceBase::Kind::Float, value, def);
}
std::shared_ptr<CloudPrefDouble> GamesService::CreateDouble(const std::string& key, PersistenceRule rule, double value,
                                                            double def) {
    return Create<double>(key, rule, CloudPreferenceBase::Kind::Double, value, def);
}
std::shared_ptr<CloudPrefText> GamesService::CreateText(const std::string& key, PersistenceRule rule, std::string value,
                                                        std::string def) {
    return Create<std::string>(key, rule, CloudPreferenceBase::Kind::Text, std::move(value), std::move(def));
}
std::shared_ptr<CloudPrefDate> GamesService::CreateDate(const std::string& key, PersistenceRule rule, int64_t ticks,
                                                        int64_t defTicks) {
    return Create<int64_t>(key, rule, CloudPreferenceBase::Kind::Date, ticks, defTicks);
}

std::shared_ptr<CloudPreferenceBase> GamesService::Find(const std::string& key) const {
    auto it = m_prefs.find(key);
    return it == m_prefs.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// Snapshot

void GamesService::SaveSnapshot() {
    const char* where = "GamesService::SaveSnapshot";
    bool ok = m_cloudSaveEnabled && m_signedIn && !FailSetting("GAMES_SERVICE_FAIL_SAVE");
    if (ok && !hasSnapshotKey()) {
        Report(where, "no snapshot key: the snapshot is not saved");
        ok = false;
    }
    if (ok) {
        std::string error;
        ok = WriteSnapshot(error);
        // A snapshot that could not be written (a full or read-only folder) is written again,
        // merged anew, with the store's retries.
        m_snapshotUnwritten = !ok;
        if (!ok) {
            m_snapshotError = error;
            KeepForRetry(where, error, kBackupWaits);
        }
    }
    Queue([this, ok] { onCloudSaveComplete.Raise(ok); });
}

bool GamesService::WriteSnapshot(std::string& error) {
    const char* where = "GamesService::SaveSnapshot";
    if (!MakeFolder(where, m_cloudDir, error)) return false;
    const std::string path = m_cloudDir + "/snapshot.json";
    StoredSnapshot stored = ReadStoredSnapshot(where);
    if (stored.blocked) {
        error = stored.error;
        return false;
    }
    json values = std::move(stored.values);
    for (const auto& entry : values)
        if (EntryUsable(entry)) SeeStamp(entry["time"].get<int64_t>());
    for (auto& [key, pref] : m_prefs) {
        if (pref->writeTime() == 0) continue; // nothing of its own to save
        auto it = values.find(key);
        bool take = true;
        if (it != values.end() && EntryUsable(*it) && (*it)["kind"] == KindName(pref->kind())) {
            const int64_t storedTime = (*it)["time"].get<int64_t>();
            int cmp = 0;
            const bool comparable = pref->CompareStored((*it)["value"], cmp);
            switch (pref->rule()) {
            case PersistenceRule::Latest: take = pref->writeTime() > storedTime; break;
            case PersistenceRule::Highest:
                take = !comparable || cmp > 0 || (cmp == 0 && pref->writeTime() > storedTime);
                break;
            case PersistenceRule::Lowest:
                take = !comparable || cmp < 0 || (cmp == 0 && pref->writeTime() > storedTime);
                break;
            }
        }
        if (!take) continue;
        // Built member by member: a brace list copies every value it is given.
        json mine = json::object();
        mine["kind"] = KindName(pref->kind());
        mine["rule"] = static_cast<int>(pref->rule());
        mine["time"] = pref->writeTime();
        mine["value"] = pref->ValueToJson();
        values[key] = std::move(mine);
    }
    json snapshot = json::object();
    snapshot["format"] = kSnapshotFormat;
    snapshot["player"] = m_playerId;
    snapshot["values"] = std::move(values);
    if (!ReachFolder(where, error)) return false;
    return WriteJson(path, kSnapshotBytes, std::move(snapshot), error, {.sealed = true, .last = &m_written->snapshot});
}

void GamesService::LoadSnapshot() {
    const bool fail = FailSetting("GAMES_SERVICE_FAIL_LOAD");
    Queue([this, fail] {
        m_lastLoadFoundNone = false;
        if (fail || !m_cloudSaveEnabled || !m_signedIn) {
            onCloudLoadComplete.Raise(false);
            return;
        }
        if (!hasSnapshotKey()) {
            Report("GamesService::LoadSnapshot", "no snapshot key: the snapshot is not loaded");
            onCloudLoadComplete.Raise(false);
            return;
        }
        // A folder gone from its path is not reached: no snapshot is said to be missing.
        std::string unreached;
        if (!ReachFolder("GamesService::LoadSnapshot", unreached)) {
            onCloudLoadComplete.Raise(false);
            return;
        }
        const std::string path = m_cloudDir + "/snapshot.json";
        StoredSnapshot stored = ReadStoredSnapshot("GamesService::LoadSnapshot");
        if (stored.blocked)
            engine::Engine::ReportError("GamesService::LoadSnapshot", stored.error,
                                        "다른 플레이어의 클라우드 백업을 보관하지 못해 그대로 두었습니다.");
        if (!stored.found || !stored.shaped) {
            m_lastLoadFoundNone = !stored.found;
            onCloudLoadComplete.Raise(false);
            return;
        }
        std::vector<std::string> changed;
        std::string refused;
        int refusedCount = 0;
        for (auto& [key, entry] : stored.values.items()) {
            if (EntryShaped(entry) && !EntryTimed(entry)) {
                if (++refusedCount <= 8) refused += (refused.empty() ? "" : ", ") + PrintableKey(key);
                continue;
            }
            if (EntryUsable(entry)) SeeStamp(entry["time"].get<int64_t>());
            auto it = m_prefs.find(key);
            if (it == m_prefs.end() || !EntryUsable(entry) || entry["kind"] != KindName(it->second->kind())) continue;
            CloudPreferenceBase& pref = *it->second;
            const int64_t storedTime = std::max<int64_t>(1, entry["time"].get<int64_t>());
            int cmp = 0;
            if (!pref.CompareStored(entry["value"], cmp)) continue;
            bool take = true;
            if (pref.writeTime() != 0) {
                switch (pref.rule()) {
                case PersistenceRule::Latest: take = storedTime >= pref.writeTime(); break;
                case PersistenceRule::Highest: take = cmp < 0; break;
                case PersistenceRule::Lowest: take = cmp > 0; break;
                }
            }
            if (!take) continue;
            pref.AssignStored(entry["value"]);
            pref.m_writeTime = std::max(pref.m_writeTime, storedTime);
            if (cmp != 0) changed.push_back(key);
        }
        if (refusedCount > 0)
            Report("GamesService::LoadSnapshot",
                   "refused " + std::to_string(refusedCount) + (refusedCount == 1 ? " entry" : " entries") + " of " +
                       path + " as damaged: " + (refusedCount == 1 ? "its" : "their") +
                       " write time is none a clock can give (past the year 9999, below 1 or not a number): " +
                       refused + (refusedCount > 8 ? ", ..." : "") + "; the next save replaces them");
        if (!changed.empty()) onNewCloudValues.Raise(changed);
        onCloudLoadComplete.Raise(true);
    });
}

// ---------------------------------------------------------------------------------------------
// Leaderboards

bool GamesService::IsValidBoardId(const std::string& board) {
    if (board.empty() || board.size() > 64) return false;
    for (char c : board) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

namespace {

// A board's file: {"board": id, "scores": {player id: {"name": name, "score": best}}}.
json BoardFile(const std::string& board, json scores) {
    json out = json::object();
    out["board"] = board;
    out["scores"] = std::move(scores);
    return out;
}

// The score of a board entry; none when it has none.
std::optional<int64_t> ScoreOf(const json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto score = entry.find("score");
    if (score == entry.end() || !score->is_number_integer()) return std::nullopt;
    return score->get<int64_t>();
}

// A board at its bound keeps its best entries: drops the fewest lowest entries of `scores`
// (those without a score first) that let the board's file fit in `maxBytes`. Gives how many it
// dropped, and in `upTo` the highest score among them.
size_t DropLowest(const std::string& board, json& scores, size_t maxBytes, int64_t& upTo) {
    std::vector<std::pair<std::optional<int64_t>, std::string>> lowestFirst;
    for (const auto& [id, entry] : scores.items()) lowestFirst.emplace_back(ScoreOf(entry), id);
    std::sort(lowestFirst.begin(), lowestFirst.end());
    const auto without = [&](size_t n) {
        json kept = scores;
        for (size_t i = 0; i < n; ++i) kept.erase(lowestFirst[i].second);
        return kept;
    };
    // A board without entries always fits (its id is at most 64 characters).
    size_t fewest = 0, most = lowestFirst.size();
    while (fewest < most) {
        const size_t n = (fewest + most) / 2;
        if (JsonText(BoardFile(board, without(n)), 1).size() <= maxBytes) most = n;
        else fewest = n + 1;
    }
    if (fewest > 0) scores = without(fewest);
    upTo = fewest > 0 ? lowestFirst[fewest - 1].first.value_or(0) : 0;
    return fewest;
}

} // namespace

bool GamesService::WriteBest(const std::string& board, const std::string& playerId, const std::string& playerName,
                             int64_t score, std::string& error) {
    const char* where = "GamesService::SubmitScore";
    const std::string dir = m_cloudDir + "/leaderboards";
    const std::string path = dir + "/" + board + ".json";
    if (!MakeFolder(where, dir, error)) return false;
    WrittenFile& last = m_written->boards[path];
    json file;
    const ReadResult read = ReadJsonObject(path, kBoardBytes, file, where, &last);
    if (read != ReadResult::Ok) file = json::object();
    const auto stored = file.find("scores");
    const bool hasScores = stored != file.end() && stored->is_object();
    const json noScores = json::object();
    const json& scores = hasScores ? *stored : noScores;
    auto it = scores.find(playerId);
    const bool better = it == scores.end() || !it->is_object() || !it->contains("score") ||
                        !(*it)["score"].is_number_integer() || (*it)["score"].get<int64_t>() < score;
    if (!better) {
        if (read == ReadResult::Ok) Keep(last, std::move(file)); // the file is left as it was read
        return true;
    }
    json mine = hasScores ? std::move(*stored) : json::object();
    json& entry = mine[playerId];
    entry = json::object();
    entry["name"] = playerName;
    entry["score"] = score;
    json out = BoardFile(board, std::move(mine));
    if (JsonText(out, 1).size() > kBoardBytes) {
        int64_t upTo = 0;
        const size_t dropped = DropLowest(board, out["scores"], kBoardBytes, upTo);
        engine::Engine::ReportError(where,
                                    "the leaderboard " + board + " is full (" + std::to_string(kBoardBytes) +
                                        " bytes): its " + std::to_string(dropped) +
                                        " lowest entries were dropped (scores up to " + std::to_string(upTo) + ")",
                                    "순위표가 가득 차서 가장 낮은 기록을 지웠습니다.");
    }
    if (!ReachFolder(where, error)) return false;
    return WriteJson(path, kBoardBytes, std::move(out), error, {.last = &last});
}

void GamesService::SubmitScore(const std::string& board, int64_t score, std::function<void(bool)> done) {
    bool ok = m_signedIn && IsValidBoardId(board) && !FailSetting("GAMES_SERVICE_FAIL_SCORE");
    if (ok) {
        // A better score of this player kept from a failed write goes with this one; another
        // player's kept one waits for its own retry.
        UnwrittenScore best{m_playerId, m_playerName, score, {}};
        const auto key = std::make_pair(board, m_playerId);
        auto kept = m_unwrittenScores.find(key);
        const bool keptMine = kept != m_unwrittenScores.end();
        if (keptMine) best.score = std::max(best.score, kept->second.score);
        if (m_profileUnwritten) {
            ok = false;
            best.error = kWaitsForProfile;
        } else {
            ok = WriteBest(board, best.playerId, best.playerName, best.score, best.error);
        }
        if (ok && keptMine) m_unwrittenScores.erase(kept);
        if (!ok) {
            // Kept, and written again with the store's retries until it goes through.
            m_unwrittenScores[key] = best;
            if (m_profileUnwritten) engine::PlayerPrefs::WriteFailed(m_writerId, HeldWrites());
            else KeepForRetry("GamesService::SubmitScore", best.error, kBoardWaits);
        }
    }
    Queue([ok, done = std::move(done)] {
        if (done) done(ok);
    });
}

void GamesService::KeepForRetry(const char* where, const std::string& error, const char* notice) {
    const bool toldAlready = !m_folderLoss.empty() && error.rfind(m_folderLoss, 0) == 0;
    if (!toldAlready) engine::Engine::ReportError(where, error, notice);
    engine::PlayerPrefs::WriteFailed(m_writerId, HeldWrites());
}

std::vector<engine::PlayerPrefs::Unwritten> GamesService::HeldWrites() const {
    std::vector<engine::PlayerPrefs::Unwritten> held;
    if (m_profileUnwritten) held.push_back({"the profile: " + m_profileError, kProfileWaits});
    if (m_snapshotUnwritten) held.push_back({"the cloud snapshot: " + m_snapshotError, kBackupWaits});
    for (const auto& [key, u] : m_unwrittenScores)
        held.push_back(
            {"the leaderboard " + key.first +
                 (u.playerId == m_playerId ? std::string() : " (the best of the player " + u.playerId + ")") + ": " +
                 u.error,
             kBoardWaits});
    return held;
}

std::vector<engine::PlayerPrefs::Unwritten> GamesService::WriteUnwritten() {
    if (m_profileUnwritten) {
        const json profile = {{"playerId", m_playerId}, {"playerName", m_playerName}};
        m_profileUnwritten = !ReachFolder("GamesService::SignIn", m_profileError) ||
                             !WriteJson(m_cloudDir + "/profile.json", kProfileBytes, profile, m_profileError);
    }
    // Signed out meanwhile (or the key gone): nothing is written, and the next backup after a
    // sign-in merges everything the store holds.
    if (m_snapshotUnwritten)
        m_snapshotUnwritten = m_cloudSaveEnabled && m_signedIn && hasSnapshotKey() && !WriteSnapshot(m_snapshotError);
    for (auto it = m_unwrittenScores.begin(); it != m_unwrittenScores.end();) {
        UnwrittenScore& u = it->second;
        if (m_profileUnwritten) u.error = kWaitsForProfile;
        else if (WriteBest(it->first.first, u.playerId, u.playerName, u.score, u.error)) {
            it = m_unwrittenScores.erase(it);
            continue;
        }
        ++it;
    }
    return HeldWrites();
}

std::vector<std::string> GamesService::unwrittenBoards() const {
    std::vector<std::string> out;
    for (const auto& [key, score] : m_unwrittenScores)
        if (out.empty() || out.back() != key.first) out.push_back(key.first);
    return out;
}

std::vector<LeaderboardEntry> GamesService::ReadLeaderboard(const std::string& board) const {
    std::vector<LeaderboardEntry> out;
    if (!IsValidBoardId(board) || !FolderIsHere(nullptr)) return out;
    const std::string path = m_cloudDir + "/leaderboards/" + board + ".json";
    // A board that cannot be read is set aside, as it is when a score is submitted.
    json file;
    if (ReadJsonObject(path, kBoardBytes, file, "GamesService::ReadLeaderboard") != ReadResult::Ok) return out;
    if (!file.contains("scores") || !file["scores"].is_object()) return out;
    for (auto& [id, e] : file["scores"].items()) {
        if (!e.is_object() || !e.contains("score") || !e["score"].is_number_integer()) continue;
        LeaderboardEntry entry;
        entry.playerId = id;
        entry.playerName = e.contains("name") && e["name"].is_string() ? e["name"].get<std::string>() : std::string();
        entry.score = e["score"].get<int64_t>();
        out.push_back(std::move(entry));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const LeaderboardEntry& a, const LeaderboardEntry& b) { return a.score > b.score; });
    return out;
}

} // namespace platform
