#pragma once
// The games service: a player profile, sign-in, typed cloud preferences saved into and loaded from
// one cloud snapshot, and leaderboards.
//
// Everything lives in a cloud folder (the setting "CLOUD_DIR", default <data-dir>/cloud):
//   profile.json                the player's profile (id and name), made at the first sign-in
//                               (on a full disk kept in memory and written with the store's retries);
//                               one that cannot be read (missing, damaged, over its bound) is made
//                               again for the player the folder names: the snapshot's player, or
//                               else the one the device's store names for this cloud folder
//                               (SetStorePlayer), with one line; a new id only where nothing names
//                               one (a first run)
//   snapshot.json               the cloud snapshot: every preference with its kind, rule, value
//                               and the time of its last write, sealed (enciphered and tagged,
//                               crypto::Seal) under the snapshot key, with the id of the player
//                               it belongs to inside the seal; a snapshot that is not sealed,
//                               whose seal does not check (edited by hand, damaged, sealed under
//                               another key) or that names no player is refused: set aside and
//                               reported
//   players/<id>.snapshot.json  the snapshot of another player found in snapshot.json (another
//                               account signed in on this folder), kept for that player as it is,
//                               with one line; when they sign in here again it is merged with what
//                               snapshot.json holds of them, by each entry's rule, and comes back
//                               as snapshot.json. While one that could not be kept stands in
//                               snapshot.json, nothing is written over it. The name is never one
//                               of the data folder's stores kept for a player (players/<id>.json),
//                               so the two never meet when the cloud folder is the data folder.
//                               One that the earlier version kept as players/<id>.json comes back
//                               the same way, but only when it is a sealed snapshot naming that
//                               player: anything else there (such as a store kept for them) is left
//                               as it is
//   leaderboards/<board>.json   one file per board, the best score of each player
// Two data folders that share one cloud folder behave like two devices of one player.
// Every file is written whole or not at all.
//
// The cloud folder is the one the path named when the service started (or the one it made there
// on a first run), known by its device and inode as the data folder is. Once it is gone from its
// path (moved away, removed) or another folder stands there, nothing is made, read or written
// there: it is told once, with one line, and what was to be written (the backup, the scores, a new
// profile) is kept and written with the store's retries once the folder is back at its path. Each
// board is written only after it was read from that folder, merged with what waited.
// A cloud folder that is missing when the service signs in, while the device's store names its
// player from it (SetStorePlayer), is gone too, not new: the sign-in fails with one line, nothing
// is made at its path, and a sign-in once it is back goes on as before. An empty folder put at the
// path is a new cloud folder: its profile is made again for the player the store names.
//
// Cloud preferences. A preference is made with (key, conflict rule, initial value, default). Its
// value starts as the initial value and counts as unwritten; every set writes it and stamps it
// with the time. A snapshot save merges the preferences into the stored snapshot, a snapshot load
// merges the stored snapshot into the preferences, each key by its rule:
//   Latest (0)   the later write wins (the stored entry on a tie); a device's own writes are
//                ordered by a time that only grows on it (see writeTime), not by its clock alone
// An entry whose time no clock can give (past the year 9999, below 1, not a number) is refused
// as damaged, with one line for the load: it takes no part in a load, and a save replaces it.
//   Highest (1)  the higher value wins
//   Lowest (2)   the lower value wins
// An unwritten preference never wins against a stored entry, and an entry only in the snapshot is
// kept. Entries of another kind than the preference are ignored.
//
// Completions (sign-in, save, load, score submission) never arrive inside the call: they are
// queued and delivered on a later frame, on the main thread, by Pump(), which the default instance
// has the engine call at the end of every frame. A load with no stored snapshot, or with one that
// cannot be read (it is set aside), fails.
//
// Failures for tests, read when an operation runs: the settings "GAMES_SERVICE_FAIL_SIGNIN",
// "GAMES_SERVICE_FAIL_SAVE", "GAMES_SERVICE_FAIL_LOAD", "GAMES_SERVICE_FAIL_SCORE" (booleans).
// Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/PlayerPrefs.h"

namespace platform {

// The conflict rule of a cloud preference.
enum class PersistenceRule : int { Latest = 0, Highest = 1, Lowest = 2 };

// A list of listeners with ids; listeners may add or remove listeners while it is raised (that
// changes the next raise only).
template<class... A> class ServiceEvent {
public:
    using Listener = std::function<void(A...)>;
    int Add(Listener l) {
        const int id = ++m_next;
        auto next = std::make_shared<std::vector<std::pair<int, Listener>>>(*m_list);
        next->emplace_back(id, std::move(l));
        m_list = std::move(next);
        return id;
    }
    void Remove(int id) {
        auto next = std::make_shared<std::vector<std::pair<int, Listener>>>();
        for (auto& e : *m_list)
            if (e.first != id) next->push_back(e);
        m_list = std::move(next);
    }
    void Clear() { m_list = std::make_shared<std::vector<std::pair<int, Listener>>>(); }
    size_t size() const { return m_list->size(); }
    void Raise(A... a) const {
        auto list = m_list;
        for (auto& e : *list) e.second(a...);
    }

private:
    std::shared_ptr<std::vector<std::pair<int, Listener>>> m_list =
        std::make_shared<std::vector<std::pair<int, Listener>>>();
    int m_next = 0;
};

// One typed cloud preference. The service keeps a reference for its snapshot work; the owner
// keeps another.
class CloudPreferenceBase {
public:
    enum class Kind { Int, Long, Bool, Float, Double, Text, Date };
    virtual ~CloudPreferenceBase() = default;

    const std::string& key() const noexcept { return m_key; }
    PersistenceRule rule() const noexcept { return m_rule; }
    Kind kind() const noexcept { return m_kind; }
    // Time of the last write (microseconds since 1970); 0 while the preference holds its initial
    // value unwritten. The times of one device only grow, across restarts too: a write gets the
    // wall-clock time, but never one at or below a time this device has written or seen (the times
    // restored here, the entries of every snapshot read), so a clock set back never makes a later
    // write of this device lose to an earlier one. Between devices the wall clocks decide.
    int64_t writeTime() const noexcept { return m_writeTime; }
    // Sets the time of the last write without touching the value: the owner restores the time a
    // value it keeps elsewhere was written (1 for a write older than any snapshot entry, 0 for
    // none of its own). Later writes of this device come after it.
    void writeTime(int64_t t) noexcept;
    // The time a write made now gets (see writeTime).
    static int64_t NextWriteTime();
    // The latest write time a clock can give: the end of the year 9999.
    static constexpr int64_t kLatestWriteTime = 253'402'300'799'999'999;
    // Whether `t` is a write time a clock can give (1 to kLatestWriteTime; 1 stands for a write
    // older than any snapshot entry). A stored time outside, negative, or not a number at all is
    // refused as damaged: it never moves this device's clock nor wins a comparison.
    static constexpr bool IsClockTime(int64_t t) noexcept { return t >= 1 && t <= kLatestWriteTime; }

protected:
    CloudPreferenceBase(std::string key, PersistenceRule rule, Kind kind)
        : m_key(std::move(key)), m_rule(rule), m_kind(kind) {}
    void Stamp();

    // The snapshot's view of the value (defined for the six value types in GamesService.cpp).
    virtual nlohmann::json ValueToJson() const = 0;
    // Compares the value with a stored one: cmp < 0 when the value is lower. False when the
    // stored value is not of this kind.
    virtual bool CompareStored(const nlohmann::json& stored, int& cmp) const = 0;
    // Takes a stored value without stamping; false when it is not of this kind.
    virtual bool AssignStored(const nlohmann::json& stored) = 0;

private:
    friend class GamesService;
    std::string m_key;
    PersistenceRule m_rule;
    Kind m_kind;
    int64_t m_writeTime = 0;
};

// T is int32_t, int64_t (long, and a date as its ticks), bool, float, double or std::string.
template<class T> class CloudPreference final : public CloudPreferenceBase {
public:
    CloudPreference(std::string key, PersistenceRule rule, Kind kind, T value, T defaultValue)
        : CloudPreferenceBase(std::move(key), rule, kind),
          m_value(std::move(value)),
          m_default(std::move(defaultValue)) {}
    const T& value() const noexcept { return m_value; }
    void value(T v) {
        m_value = std::move(v);
        Stamp();
    }
    const T& defaultValue() const noexcept { return m_default; }

protected:
    nlohmann::json ValueToJson() const override;
    bool CompareStored(const nlohmann::json& stored, int& cmp) const override;
    bool AssignStored(const nlohmann::json& stored) override;

private:
    friend class GamesService;
    T m_value;
    T m_default;
};

using CloudPrefInt = CloudPreference<int32_t>;
using CloudPrefLong = CloudPreference<int64_t>;
using CloudPrefBool = CloudPreference<bool>;
using CloudPrefFloat = CloudPreference<float>;
using CloudPrefDouble = CloudPreference<double>;
using CloudPrefText = CloudPreference<std::string>;
using CloudPrefDate = CloudPreference<int64_t>; // ticks (100 ns since 0001-01-01)

struct LeaderboardEntry {
    std::string playerId;
    std::string playerName;
    int64_t score = 0;
};

class GamesService {
public:
    struct Options {
        std::string cloudDir; // empty: the setting "CLOUD_DIR", else <data-dir>/cloud
    };
    explicit GamesService(Options options = {});
    ~GamesService();
    GamesService(const GamesService&) = delete;
    GamesService& operator=(const GamesService&) = delete;

    // The instance the game uses, made on first use; the engine pumps it at every frame end.
    static GamesService& Instance();
    static bool HasInstance();
    // Drops the default instance with its preferences, listeners and queued completions (tests;
    // call it after engine::Engine::Reset, which removes the frame hook).
    static void Reset();

    // The key snapshots are sealed under (16 bytes or more), for every instance of the run. Without
    // one every snapshot save and load fails with a report.
    static void SetSnapshotKey(std::vector<uint8_t> key);
    static bool hasSnapshotKey();

    // A serial number that differs for every instance made in the run.
    int serial() const noexcept { return m_serial; }
    const std::string& cloudDir() const noexcept { return m_cloudDir; }

    // ---- events, raised by Pump on the main thread ----
    ServiceEvent<> onInitializeComplete;
    ServiceEvent<bool> onSignedInChanged;
    ServiceEvent<> onSignInFailed;
    ServiceEvent<bool> onCloudSaveComplete;
    ServiceEvent<bool> onCloudLoadComplete;
    // The keys whose values a load changed; raised just before the load's completion.
    ServiceEvent<const std::vector<std::string>&> onNewCloudValues;

    // ---- start and sign-in ----
    // Completes with onInitializeComplete; with autoSignIn a sign-in follows at once (its result
    // through onSignedInChanged or onSignInFailed), and with autoCloudLoad a successful one is
    // followed by a snapshot load. Without cloud save every save and load fails.
    void Initialize(bool cloudSaveEnabled, bool autoSignIn, bool autoCloudLoad);
    bool isInitialized() const noexcept { return m_initialized; }
    // Signs in; `done` (may be empty) gets the outcome after onSignedInChanged or onSignInFailed.
    // With autoCloudLoad a successful sign-in is followed by a snapshot load.
    void SignIn(bool autoCloudLoad, std::function<void(bool)> done);
    // Signs out at once (raises onSignedInChanged(false) on the next pump when it was signed in).
    void SignOut();
    bool isSignedIn() const noexcept { return m_signedIn; }
    std::string playerId() const;
    std::string playerName() const;
    // Who the device's local store belongs to, asked when the profile cannot be read or the cloud
    // folder is missing at a sign-in: the player id it names for this cloud folder, empty when it
    // names none (filled by the cloud layer).
    void SetStorePlayer(std::function<std::string()> storePlayer) { m_storePlayer = std::move(storePlayer); }
    // Whether `id` is an id the service makes: 16 hex digits (lower case). Only such an id is shown
    // in a line or names a file.
    static bool IsPlayerId(const std::string& id);

    // ---- cloud preferences ----
    // A key made again with the same kind gives the existing preference (its value unchanged);
    // with another kind the old one is replaced.
    std::shared_ptr<CloudPrefInt> CreateInt(const std::string& key, PersistenceRule rule, int32_t value, int32_t def);
    std::shared_ptr<CloudPrefLong> CreateLong(const std::string& key, PersistenceRule rule, int64_t value, int64_t def);
    std::shared_ptr<CloudPrefBool> CreateBool(const std::string& key, PersistenceRule rule, bool value, bool def);
    std::shared_ptr<CloudPrefFloat> CreateFloat(const std::string& key, PersistenceRule rule, float value, float def);
    std::shared_ptr<CloudPrefDouble> CreateDouble(const std::string& key, PersistenceRule rule, double value,
                                                  double def);
    std::shared_ptr<CloudPrefText> CreateText(const std::string& key, PersistenceRule rule, std::string value,
                                              std::string def);
    std::shared_ptr<CloudPrefDate> CreateDate(const std::string& key, PersistenceRule rule, int64_t ticks,
                                              int64_t defTicks);
    std::shared_ptr<CloudPreferenceBase> Find(const std::string& key) const;

    // ---- snapshot ----
    // Each ends with one onCloudSaveComplete / onCloudLoadComplete. A save needs a sign-in; the
    // stored snapshot is written at the call, the completion follows on a later frame. A load
    // merges at delivery. A save whose file cannot be written completes with false and is made
    // again with the preference store's retries, as a score is.
    void SaveSnapshot();
    void LoadSnapshot();
    // The stored snapshot's JSON text, opened; none when there is none or it does not open
    // (tools and tests; nothing is set aside).
    std::optional<std::string> ReadSnapshotText() const;
    // True when the last load that completed found no usable snapshot to merge (none stored, the
    // stored one was refused and set aside, or it is another player's), as opposed to failing to
    // reach it.
    bool lastLoadFoundNone() const noexcept { return m_lastLoadFoundNone; }
    // Whether the cloud folder holds a snapshot of `player`: snapshot.json names them, or one kept
    // for them does (see players/ above). Nothing is set aside or kept here.
    bool HasSnapshotFor(const std::string& player) const;
    // The player the stored snapshot names, when it opens under the key; empty otherwise (nothing
    // is set aside: the load that follows says what is wrong with it).
    std::string SnapshotPlayer() const;
    // The player a cloud folder other than this one names: the id of its profile, else the player
    // its snapshot names; empty when neither does. Nothing there is changed.
    static std::string FolderPlayer(const std::string& cloudDir);

    // ---- leaderboards ----
    // Board ids are letters, digits, '_' and '-' (1 to 64); others fail. Keeps the player's best
    // (highest) score. Needs a sign-in. `done` may be empty. A score whose board file cannot be
    // written (a full disk), or whose player's profile is not written yet (no board names a player
    // before their profile does), completes with false but is kept: it is written again with the
    // preference store's retries (engine::PlayerPrefs::WriteFailed), until it goes through. A board
    // whose file would grow past its bound keeps its best entries and drops the lowest, with one
    // line.
    void SubmitScore(const std::string& board, int64_t score, std::function<void(bool)> done);
    // Best first; empty when the board has no file or it cannot be read.
    std::vector<LeaderboardEntry> ReadLeaderboard(const std::string& board) const;
    static bool IsValidBoardId(const std::string& board);
    // The boards whose best score is kept in memory, not written yet.
    std::vector<std::string> unwrittenBoards() const;

    // ---- delivery ----
    // Delivers the completions that are due (queued in an earlier frame) in queue order.
    void Pump();
    // Delivers everything queued, due or not, until the queue is empty (tools and tests that run
    // without frames).
    void Flush();
    size_t pendingCount() const noexcept { return m_queue.size(); }

private:
    struct Pending {
        int64_t dueFrame;
        std::function<void()> run;
    };
    void Queue(std::function<void()> run);
    void DoSignIn(bool autoCloudLoad, std::function<void(bool)> done);
    bool EnsureProfile();
    // Merges the preferences into the stored snapshot and writes it; false with `error` naming the
    // file when it could not be written.
    bool WriteSnapshot(std::string& error);
    // Where the snapshot of the player `id` is kept while another player's is the folder's (empty
    // for an id the service does not make).
    std::string KeptSnapshotPath(const std::string& id) const;
    // What the cloud folder holds of the signed-in player's snapshot (see players/<id>.snapshot.json above).
    struct StoredSnapshot; // GamesService.cpp
    StoredSnapshot ReadStoredSnapshot(const char* where);
    // Keeps `snapshot`, read from `path`, for the player `other`; false with `error` when it could
    // not be (it is left where it is).
    bool KeepSnapshotFor(const std::string& other, nlohmann::json snapshot, const std::string& path, const char* where,
                         std::string& error);
    // The player this device's store names from the cloud folder when nothing stands at the folder's
    // path and the service has never reached it in this run: the folder was moved away or removed
    // before the game started. Empty otherwise (a first run, a new cloud folder: it is made).
    std::string PlayerOfMissingFolder() const;
    // Whether the path still names the cloud folder the service started with (always, before it
    // knows one); `why` tells otherwise.
    bool FolderIsHere(std::string* why) const;
    // The same before a read or a write of the folder: the first time it is found gone (or
    // replaced), it is told; false with `error` telling why.
    bool ReachFolder(const char* where, std::string& error);
    // Makes `dir` (the cloud folder or one in it) when the cloud folder is reached, and takes the
    // folder's identity when it has none yet; false with `error` telling why.
    bool MakeFolder(const char* where, const std::string& dir, std::string& error);
    // Where the earlier version kept the snapshot of `id` (players/<id>.json); empty for an id the
    // service does not make.
    std::string EarlierKeptSnapshotPath(const std::string& id) const;
    // The snapshot kept at `path` for `player` when it is a sealed one that names them; none
    // otherwise (nothing is set aside).
    std::optional<nlohmann::json> KeptSnapshotOf(const std::string& player, const std::string& path) const;
    // Writes `score` of the player to the board's file when it is better than the stored one;
    // false with `error` naming the file when the file could not be written.
    bool WriteBest(const std::string& board, const std::string& playerId, const std::string& playerName, int64_t score,
                   std::string& error);
    // A write that failed for the first time: told once in the player's words (`notice`), and
    // everything held handed to the store's retries.
    // A loss of the cloud folder, told once already, is not told again.
    void KeepForRetry(const char* where, const std::string& error, const char* notice);
    // What is kept and not written yet (the profile, the snapshot, each board), each with the
    // sentence the player reads while it waits.
    std::vector<engine::PlayerPrefs::Unwritten> HeldWrites() const;
    // Writes the kept profile, snapshot and scores again (the scores only once the profile that
    // names their player is written); what is still not written.
    std::vector<engine::PlayerPrefs::Unwritten> WriteUnwritten();
    template<class T>
    std::shared_ptr<CloudPreference<T>> Create(const std::string& key, PersistenceRule rule,
                                               CloudPreferenceBase::Kind kind, T value, T def);

public:
    struct WrittenFile; // what the service last wrote to one of its files (GamesService.cpp)

private:
    struct WrittenFiles;

    int m_serial;
    std::unique_ptr<WrittenFiles> m_written;
    std::string m_cloudDir;
    bool m_initialized = false;
    bool m_cloudSaveEnabled = true;
    bool m_signedIn = false;
    std::string m_playerId;
    std::string m_playerName;
    std::function<std::string()> m_storePlayer;
    std::map<std::string, std::shared_ptr<CloudPreferenceBase>> m_prefs;
    std::vector<Pending> m_queue;
    bool m_pumping = false;
    bool m_lastLoadFoundNone = false;
    struct UnwrittenScore {
        std::string playerId, playerName;
        int64_t score = 0;
        std::string error; // why it is not written yet
    };
    // By board and player: each player's kept best waits for that player.
    std::map<std::pair<std::string, std::string>, UnwrittenScore> m_unwrittenScores;
    bool m_profileUnwritten = false; // the profile made at this run's sign-in is not on the disk yet
    std::string m_profileError;
    bool m_snapshotUnwritten = false; // the last snapshot save could not write its file
    std::string m_snapshotError;
    int m_writerId = 0;
    std::optional<std::pair<uint64_t, uint64_t>> m_folder; // the cloud folder's device and inode, once known
    std::string m_folderLoss; // the loss of the folder last told; empty while it is reached
};

} // namespace platform
