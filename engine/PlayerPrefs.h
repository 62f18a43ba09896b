#pragma once
// The key-value preference store: integers, floats and texts under text keys, kept in one file.
//
// Each key holds one value of one type; reading it as another type gives the caller's default,
// and setting another type replaces it. Changes live in memory and are written to the file
//   - at the end of every frame in which something changed,
//   - when the application is paused or loses focus,
//   - at quit,
//   - and whenever Save is called.
// A write that fails keeps the changes in memory and the fault shown (ErrorLog), and is tried
// again: at the frame end no sooner than 1 s after the first failure, then after intervals that
// double up to a minute, or 1 s after the last try once something has changed since; every other
// flush (pause, focus, quit, Save) tries at once. It is never retried at every frame.
// A write replaces the file whole or not at all (temporary file, sync, rename), so a crash or a
// kill leaves either the old or the new file. A file that cannot be read (damaged, truncated, not
// this format) is set aside under a new name ("<file>.bad-<time>[-n]"), the store starts from the
// values it could still read (none for a damaged file) and the loss is reported through
// Engine::ReportError. A file that could not be set aside is never overwritten.
//
// Other writers of the data folder (the leaderboards) keep a write that failed and hand it to the
// store's retries (AddWriter, WriteFailed): every flush above tries them too, on the same back-off.
// Each write still held stands as a fault of its own, with the sentence its writer gave; the
// store's own sentence stands only while the store itself is not written. "Saved again" is told
// only once the store and every writer have written everything.
//
// Until SetPath is called the store lives in memory only (tests). The application calls SetPath
// once at start with a file in its data folder; SetPath also installs the engine hooks that write
// the store (again after Engine::Reset). Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class PlayerPrefs {
public:
    static void SetInt(const std::string& key, int32_t value);
    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static bool HasKey(const std::string& key);
    // Every text entry (key, value) in key order, for checks over the whole store.
    static std::vector<std::pair<std::string, std::string>> StringEntries();
    static void DeleteKey(const std::string& key);
    // Removes every key.
    static void DeleteAll();
    // Writes the store now when it changed since the last write; false when the write failed
    // (the changes stay in memory and a later flush tries again, see above).
    static bool Save();

    // Uses `path` as the store's file: forgets what is in memory, reads the file (when there is
    // one) and installs the flush hooks. An empty path goes back to memory only.
    static void SetPath(const std::string& path);
    static const std::string& path();
    // Adds the frame-end, pause, focus and quit hooks that flush the store (SetPath does this;
    // tests call it again after Engine::Reset).
    static void InstallHooks();
    // True when there are changes not yet written.
    static bool isDirty();
    // The name the unreadable file was moved to by the last SetPath, empty when none was.
    static const std::string& setAsideFile();
    // Whether the last SetPath found a store file there (readable or not): false on a device that
    // has none yet, or once the file was removed.
    static bool foundFile();
    // Sets the store's file aside as a whole ("<file>.bad-<time>[-n]") and goes on with the entries
    // in memory, which the next flush writes as a new file (the caller removes what must not stay).
    // Gives the name it was moved to; empty when there was no file, or when it could not be moved
    // (then nothing is written over it in this run).
    static std::string SetAsideWhole();
    // The store as it stands in memory, as its file would hold it.
    static std::string StoreText();
    // Writes `text` (a StoreText taken before) beside the store's file as "<file>.bad-<time>[-n]",
    // leaving the file in place: the store read on with some entries that cannot be read, kept as
    // it was found. A copy with the same bytes lying there already is named instead of a second
    // one. The copy's name; empty, with `error` telling why, when the store lives in
    // memory only or the copy could not be written. A copy that could not be written (a full disk)
    // is kept and written before the store's file is next written over (and in place of a later
    // copy asked for meanwhile): while it cannot be, each write of the store fails as a write
    // that failed does (kept in memory, tried again), and a line tells the copy once it is made.
    static std::string CopyAside(const std::string& text, std::string* error = nullptr);
    // Writes the store as it stands in memory to the file `path` (whole or not at all), leaving the
    // store's own file as it is: a copy kept apart (the store of a player who signed out of this
    // device). False, with `error` naming the cause, when it could not be written, or when `path`
    // holds a file that is not a store (another file kept under that name is never written over).
    static bool WriteCopy(const std::string& path, std::string* error = nullptr);
    // The text entries of the store file `path` (such a copy), read as the store reads its own file.
    // None when there is no file (`why` left empty); when it is not a store at all (another file
    // kept under that name, such as a cloud snapshot): it is left as it is, `why` tells and
    // `notAStore` is set; or when it cannot be read as a store: it is set aside as a damaged file
    // is, and `why` tells.
    static std::optional<std::vector<std::pair<std::string, std::string>>> ReadCopy(const std::string& path,
                                                                                    std::string* why = nullptr,
                                                                                    bool* notAStore = nullptr);

    // A write that a writer holds and could not make yet.
    struct Unwritten {
        std::string what; // the file and the cause, for the log and the exit line
        std::string notice; // what the player reads while it waits, in the writer's own words
    };
    // A writer whose failed writes are retried with the store's: `retry` writes what the writer
    // still holds and gives what is still not written (none when nothing is left). Returns an id
    // for WriteFailed and RemoveWriter.
    static int AddWriter(std::function<std::vector<Unwritten>()> retry);
    static void RemoveWriter(int id);
    // The writer `id` could not make a write; `held` is everything it holds now. Each stands as a
    // fault with its own sentence and is retried by every flush until `retry` gives none.
    static void WriteFailed(int id, std::vector<Unwritten> held);

    // Tests: forgets the values, the path and the hooks without writing anything.
    static void Reset();
};

} // namespace engine
