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
// kill leaves either the old or the new file. A file that cannot be read as a store (damaged,
// truncated, not this format) is copied aside under a new name ("<file>.bad-<time>[-n]") and stays
// in place until the store's next write replaces it, the store starts from the values it could
// still read (none for a damaged file) and the loss is reported through Engine::ReportError; a
// file whose bytes cannot be read at all is moved aside instead, or else never overwritten. One
// entry the file reader cannot take is not the file's damage but that entry's (see ReadText).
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
#include <memory>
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
    // The name the store's file was set aside as by the last SetPath when it could not be read as
    // a store (a copy of it; the file itself, moved, when its bytes could not be read at all);
    // empty when there was none, or while its copy waits for space.
    static const std::string& setAsideFile();
    // Whether the last SetPath found a store file there (readable or not): false on a device that
    // has none yet, or once the file was removed.
    static bool foundFile();
    // Whether the last SetPath found a file it could not read as a store (not a store at all, or a
    // store with a section that is no object, whose entries cannot be told apart).
    static bool foundUnreadable();

    // What the store holds under `key` as a text: none when nothing is stored there. An entry that
    // holds no text tells why in `noText`: a value of another kind, or a value the file reader
    // could not take (one that is not of its section's kind, or a key in two sections). Such an
    // entry is the damage of that entry alone: every other read of it gives the caller's default,
    // a set replaces it, and until then the file keeps it as it was found.
    struct Text {
        std::string text;
        std::string noText;
    };
    static std::optional<Text> ReadText(const std::string& key);
    // The entries the file reader could not take, (key, why), in key order.
    static std::vector<std::pair<std::string, std::string>> UnreadableEntries();

    // The file an entry was read from, as it stands: 1 the store's own file as the last SetPath
    // found it, 2 on a store copy taken in since (TakeFrom), 0 for an entry set in this run (or a
    // store in memory only).
    static int OriginOf(const std::string& key);
    // The path of that file; empty for 0.
    static std::string OriginPath(int origin);
    // Sets the file `origin` aside as it was found, beside itself ("<file>.bad-<time>[-n]"),
    // leaving the file where it is until its next write replaces it in one step: an entry of it
    // gives no value, and what it held is kept whole. Once per origin; a copy with the same bytes
    // lying there already is named instead of a second one. The copy's name; empty, with `error`
    // telling why, when there is no such file or the copy could not be written (a full disk): then
    // it is kept and written before that file is next written over, and while it cannot be, each
    // write of it fails as a write that failed does (kept in memory, tried again), and a line
    // tells the copy once it is made.
    static std::string KeepAsFound(int origin, std::string* error = nullptr);
    // Sets the store's file aside as a whole and goes on with the entries in memory, which the next
    // flush writes in its place (the caller removes what must not stay): a copy, as KeepAsFound
    // makes one, of the file as it stands now. Gives the copy's name; empty when there was no file,
    // or when it could not be set aside: a copy that waits for space (`error` tells why) is written
    // before the file is, and a file that cannot be read nor moved is never written over in this
    // run.
    static std::string SetAsideWhole(std::string* error = nullptr);
    // Writes the store as it stands in memory to the file `path` (whole or not at all), leaving the
    // store's own file as it is: a copy kept apart (the store of a player who signed out of this
    // device). False, with `error` naming the cause, when it could not be written, or when `path`
    // holds a file that is not a store (another file kept under that name is never written over).
    static bool WriteCopy(const std::string& path, std::string* error = nullptr);
    // The entries of a store file kept apart (such a copy), read as the store reads its own file.
    class Copy {
    public:
        const std::string& path() const;
        // As PlayerPrefs::ReadText reads the store.
        std::optional<Text> ReadText(const std::string& key) const;

    private:
        friend class PlayerPrefs;
        struct Data;
        std::shared_ptr<const Data> m_data;
    };
    // The copy kept as `path`. None when there is no file (`why` left empty); when it is not a store
    // at all (another file kept under that name, such as a cloud snapshot): it is left as it is,
    // `why` tells and `notAStore` is set; or when it cannot be read as a store: it is set aside as a
    // damaged file is, and `why` tells.
    static std::optional<Copy> ReadCopy(const std::string& path, std::string* why = nullptr, bool* notAStore = nullptr);
    // Puts the entries `keys` of `copy` into the store as they stand in it (a text, another kind,
    // or a value its file reader could not take), as read from that file as it was found.
    static void TakeFrom(const Copy& copy, const std::vector<std::string>& keys);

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
