#pragma once
// Whole-or-nothing file writes and the handling of unreadable files, for everything the game
// stores: a temporary file in the same folder is written, flushed and synced, then renamed over the
// old one, so a crash mid-write leaves the old file.
#include <optional>
#include <string>

namespace engine {

struct FileIO {
    FileIO() = delete;

    // The folder part of a path ("." without one) and its last component.
    static std::string DirOf(const std::string& path);
    static std::string BaseOf(const std::string& path);
    // Creates the folder and its parents; true when it exists afterwards.
    static bool MakeDirs(const std::string& dir);
    static bool Exists(const std::string& path);
    // Writes the whole file atomically; false (old file untouched) on any failure, `error` names it.
    static bool WriteAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr);
    // Removes temporary files that a killed write left behind beside `path`.
    static void RemoveStaleTemporaries(const std::string& path);
    // Reads a whole plain file of at most `maxBytes`; none (with `why` telling) when it is missing,
    // not a plain file (a pipe or a device, also behind a link, would stall or never end), larger
    // than that or unreadable.
    static std::optional<std::string> ReadPlainFile(const std::string& path, size_t maxBytes,
                                                    std::string* why = nullptr);
    // Moves an unreadable file to "<path>.bad-<time>[-n]"; the new name, or empty when it could
    // not be moved.
    static std::string SetAside(const std::string& path);

    // The data folder this process holds (platform::Files::LockDataDir takes it): the folder and
    // its lock file, as open descriptors of what the paths named when the lock was taken. Before
    // every write under the folder (WriteAtomic, platform::Files::Append, the pictures) MayWrite
    // checks that both paths still name those files; once one does not (the lock file removed or
    // replaced, the folder moved away), another game may take the folder, so this process writes
    // nothing more there: it reports that once (log, stderr and the banner) and keeps a fault
    // standing for the rest of the run.
    // An empty `dir` checks nothing more (the descriptors stay with their owner).
    static void HoldFolder(const std::string& dir, int dirFd, const std::string& lockFile, int lockFd);
    // True when `path` lies outside the held folder or the folder is still this process's;
    // otherwise false with `error` telling why.
    static bool MayWrite(const std::string& path, std::string* error = nullptr);
};

} // namespace engine
