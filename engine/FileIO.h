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
};

} // namespace engine
