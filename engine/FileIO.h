#pragma once
// Whole-or-nothing file writes and the handling of unreadable files, for everything the game
// stores: a temporary file in the same folder is written, flushed and synced, then renamed over the
// old one, so a crash mid-write leaves the old file.
//
// Every write goes through HeldFolder: in the data folder this process holds, nothing is made,
// renamed or appended to once its lock is lost, however the path is spelled. The first write that
// meets the loss tells it (log, stderr and the banner) and leaves a fault standing for the rest of
// the run.
#include <functional>
#include <optional>
#include <string>

namespace engine {

struct FileIO {
    FileIO() = delete;

    // Creates the folder and its parents; true when it exists afterwards.
    static bool MakeDirs(const std::string& dir);
    static bool Exists(const std::string& path);
    // Writes the whole file atomically; false (old file untouched) on any failure, `error` names it.
    static bool WriteAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr);
    // The same, in a folder that exists, for a file that `fill` writes into the open temporary
    // file `fd` (the descriptor stays the caller's for the call only); `fill` returns false, with
    // `why` or errno telling, when it cannot.
    static bool WriteAtomicWith(const std::string& path, const std::function<bool(int fd, std::string* why)>& fill,
                                std::string* error = nullptr);
    // Appends to the file (made, with its folder, when missing; never through a link); false when
    // it cannot be written.
    static bool Append(const std::string& path, const std::string& bytes);
    // Renames a file to another name in its folder; false with `error` telling why.
    static bool Rename(const std::string& from, const std::string& to, std::string* error = nullptr);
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
    // Writes `bytes` beside `path` as "<path>.bad-<time>[-n]" (whole or not at all), leaving the
    // file where it is: what a file read on with a part of it damaged held. The new name, or empty
    // with `error` telling why when it could not be written.
    static std::string WriteAside(const std::string& path, const std::string& bytes, std::string* error = nullptr);
    // Removes a file; false with `error` telling why (a file that is not there is no error).
    static bool Remove(const std::string& path, std::string* error = nullptr);

    // Whether the data folder is still this process's (true when none is held); a loss is told
    // here too, whether or not a write met it.
    static bool StillHeld();
};

} // namespace engine
