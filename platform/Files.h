#pragma once
// The data folder and safe file access. Every file the game stores is written whole or not at all:
// a temporary file in the same folder is written, flushed and synced, then renamed over the old one.
#include <optional>
#include <string>

namespace platform {

class Files {
public:
    // The folder where everything is stored: set by the command line (--data-dir) or tests,
    // otherwise $XDG_DATA_HOME/pelmora (default ~/.local/share/pelmora).
    static void SetDataDir(const std::string& dir);
    static std::string DataDir();
    // The folder of the shipped resources (assets/ beside the binary, or the source tree's assets/).
    static void SetAssetsDir(const std::string& dir);
    static std::string AssetsDir();
    // The user's cache folder for downloaded content: <data-dir>/cache.
    static std::string CacheDir();

    // Creates the folder and its parents; true when it exists afterwards.
    static bool MakeDirs(const std::string& dir);
    static bool Exists(const std::string& path);

    // Reads the whole file; none when it cannot be read.
    static std::optional<std::string> ReadAll(const std::string& path);
    // The same for a file that holds at most `maxBytes` (a bound fitted to what it holds): a
    // larger one is not read, only its size is looked at. `why` tells what was wrong.
    static std::optional<std::string> ReadAll(const std::string& path, size_t maxBytes, std::string* why = nullptr);
    // Writes the whole file atomically (temporary file, fsync, rename, fsync of the folder).
    // False (and the old file untouched) on any failure; `error` names it.
    static bool WriteAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr);
    // Moves an unreadable file out of the way under a new name ("<name>.bad-<time>[-n]") and
    // returns that name, or an empty text when it could not be moved.
    static std::string SetAside(const std::string& path);
    // Removes a file; false with `error` telling why (a file that is not there is no error).
    static bool Remove(const std::string& path, std::string* error = nullptr);
    // Appends to the file (made, with its folder, when missing); false when it cannot be written.
    static bool Append(const std::string& path, const std::string& bytes);

    // Takes `dir` for this process: an exclusive lock on "<dir>/pelmora.lock", held until the
    // process ends. False, with `error` naming the folder (and the holder's process id), while
    // another running game holds it. The system lets go of a lock when its holder dies, so a lock
    // file left by a killed game is simply taken over.
    static bool LockDataDir(const std::string& dir, std::string* error = nullptr);

    // Keeps every file and folder under `dir` in memory instead of on the disk: the operations
    // above neither read nor write the disk there, and nothing is synced or renamed (a throw-away
    // profile). An empty text ends it and drops what was kept.
    static void KeepInMemory(const std::string& dir);
    static bool IsInMemory(const std::string& path);
};

} // namespace platform
