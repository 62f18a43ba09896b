#pragma once
// The data folder this process holds, and the folder that each write lands in.
//
// platform::Files::LockDataDir takes the folder and hands its open descriptors here. From then on
// a path lies in the held folder by its real folder, not by its spelling: when its deepest
// existing folder is the held folder or one below it (compared by device and inode, so through
// links and ".." alike), or when it is spelled under the folder's own path (as given, made
// absolute, and its real path when it was taken). After the folder is moved away that path names
// another folder, or none: nothing may be made there either.
//
// A folder in the held one is opened from the held descriptor (openat, mkdirat), so a write lands
// in the folder that was checked even when the folder moves meanwhile; a folder outside is opened
// by its path, as the player chose it. Each step that changes a held folder (a folder made, a file
// made, renamed or appended to) runs through Write, which asks right before the step whether the
// folder is still held: the lock file's path still names the locked file, and the folder's path
// the locked folder. Once it is not, nothing more is written there for the rest of the run. The
// loss waits in TakeLoss for the one report of it (ErrorLog tells it; the writers above ask it
// to).
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class HeldFolder {
public:
    HeldFolder() = delete;

    // Holds `dir` by its open descriptor and its lock file's, closing those of an earlier hold.
    // An empty `dir` holds nothing (tests).
    static void Hold(const std::string& dir, int dirFd, const std::string& lockFile, int lockFd);

    // A folder opened for the writes of the files in it; closed when it goes.
    class Folder {
    public:
        Folder() = default;
        Folder(Folder&& other) noexcept;
        Folder& operator=(Folder&& other) noexcept;
        Folder(const Folder&) = delete;
        Folder& operator=(const Folder&) = delete;
        ~Folder();

        int fd() const { return m_fd; }
        bool held() const { return m_held; }
        // The file's name in the folder (OpenFor).
        const std::string& name() const { return m_name; }

    private:
        friend class HeldFolder;
        int m_fd = -1;
        bool m_held = false;
        std::string m_name;
    };

    // Opens the folder `dir` ("" is the current one), made with its parents when `make`. False with
    // `error` naming the folder when it cannot be opened or made (a held folder whose lock is lost
    // gets no folder made).
    static bool Open(const std::string& dir, bool make, Folder* out, std::string* error = nullptr);
    // Opens the folder of the file `path` the same way, with the file's name in it.
    static bool OpenFor(const std::string& path, bool make, Folder* out, std::string* error = nullptr);

    // Runs `step`, a change to the folder `f` for the file `path`: at once in a folder outside the
    // held one; in the held one only while it is held, asked right before the step and again right
    // after it (the lock may go while the step runs). The step's result; false with `error` set
    // when the lock was lost (the step did not run); errno stays as the step left it.
    static bool Write(const Folder& f, const std::string& path, const std::function<bool()>& step,
                      std::string* error = nullptr);

    // Appends `bytes` to the file (made, with its folder, when missing; never through a link or a
    // file with other hard links). Part of a text that a full disk took is cut off again. False
    // when it cannot be written.
    static bool Append(const std::string& path, const std::string& bytes);
    // Renames a file to `to` in the same folder. False with `error` telling why.
    static bool Rename(const std::string& from, const std::string& to, std::string* error = nullptr);

    // Whether the folder is still held (true when none is); a loss found here waits in TakeLoss.
    static bool StillHeld();

    // A loss of the lock, found and not yet told: what happened, and the fault that stands for
    // the rest of the run (what was written, or that nothing was). Empty when there is none new.
    struct Loss {
        std::string why, fault;
    };
    static Loss TakeLoss();
};

} // namespace engine
