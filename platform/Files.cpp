#include "platform/Files.h"

#include "engine/FileIO.h"
#include "engine/HeldFolder.h"
#include "engine/res/Resources.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

std::mutex g_lock;
std::string g_dataDir;
// Far above any file the game reads; a bound for one that is not what it should be.
constexpr size_t kMaxReadBytes = size_t(1) << 30;
std::string g_assetsDir;

// The folder kept in memory (KeepInMemory) and what is in it, by normalised path.
struct MemoryFolder {
    std::string root;
    std::map<std::string, std::string> files;
    std::set<std::string> dirs;
    int asideCount = 0;
};
std::mutex g_memLock;
MemoryFolder g_mem;

// Whether lexical normalisation leaves `path` as it is (a trailing '/' aside): no empty, "." or
// ".." part. The game's own paths always are; they skip the general form.
bool PlainPath(const std::string& path) {
    if (path.empty()) return false;
    size_t start = 0;
    const size_t n = path.size();
    if (path[0] == '/') start = 1;
    while (start < n) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = n;
        const size_t len = end - start;
        if (len == 0) return false; // "//"
        if (path[start] == '.' && (len == 1 || (len == 2 && path[start + 1] == '.'))) return false;
        start = end + 1;
        if (end + 1 == n) break; // one trailing '/'
    }
    return true;
}

std::string Normal(const std::string& path) {
    std::string n = PlainPath(path) ? path : fs::path(path).lexically_normal().string();
    while (n.size() > 1 && n.back() == '/') n.pop_back();
    return n;
}

// The normalised path when it lies in the memory folder (the lock held), else empty.
std::string InMemoryLocked(const std::string& path) {
    if (g_mem.root.empty()) return {};
    std::string n = Normal(path);
    if (n == g_mem.root || (n.size() > g_mem.root.size() && n.compare(0, g_mem.root.size(), g_mem.root) == 0 &&
                            n[g_mem.root.size()] == '/'))
        return n;
    return {};
}

// The folder part of a normalised path (no trailing '/'), as lexical parent_path gives it.
std::string ParentOf(const std::string& n) {
    const size_t slash = n.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : n.substr(0, slash);
}

void AddDirsLocked(std::string dir) {
    while (dir.size() >= g_mem.root.size()) {
        g_mem.dirs.insert(dir);
        const size_t slash = dir.rfind('/');
        if (slash == std::string::npos || slash == 0) break;
        dir.resize(slash);
    }
}

std::string DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/pelmora";
    const char* home = std::getenv("HOME");
    // Without either there is no folder of the user's: none rather than one under the current folder.
    if (!home || !*home) return "";
    return std::string(home) + "/.local/share/pelmora";
}

} // namespace

void Files::SetDataDir(const std::string& dir) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_dataDir = dir;
}

std::string Files::DataDir() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_dataDir.empty()) g_dataDir = DefaultDataDir();
    return g_dataDir;
}

namespace {

// The process id a lock file names: the digits of its first line, empty when there are none.
std::string PidIn(const char* text, size_t n) {
    std::string pid;
    for (size_t i = 0; i < n && text[i] >= '0' && text[i] <= '9' && pid.size() < 12; ++i) pid += text[i];
    if (pid.size() >= 12 || (pid.size() < n && text[pid.size()] != '\n')) return {};
    return pid;
}

// Whether a process of that id runs (one of another user counts).
bool Alive(const std::string& pid) {
    if (pid.empty()) return false;
    const long id = std::strtol(pid.c_str(), nullptr, 10);
    return id > 0 && (::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM);
}

} // namespace

namespace {

// The process id named by the lock file of a folder in use, empty when there is none to read: the
// holder writes its id just after it takes the lock, so until then the file may be missing, empty
// or still name a game that ended; it is looked at again for a moment. `fd` is the file opened
// already, or -1: then it is opened read-only (never made) at each look until it is there.
std::string HolderOf(const std::string& path, int fd) {
    const bool own = fd < 0;
    std::string pid;
    for (int tries = 0; tries < 200; ++tries) {
        if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd >= 0) {
            char held[32] = {0};
            const ssize_t n = ::pread(fd, held, sizeof held - 1, 0);
            pid = n > 0 ? PidIn(held, static_cast<size_t>(n)) : std::string();
            if (Alive(pid)) break;
        }
        pid.clear();
        ::usleep(5000);
    }
    if (own && fd >= 0) ::close(fd);
    return pid;
}

std::string InUse(const std::string& dir, const std::string& pid) {
    return "the data folder " + dir + " is in use by another game" +
           (pid.empty() ? " (its process id is unknown)" : " (process " + pid + ")");
}

} // namespace

bool Files::LockDataDir(const std::string& dir, std::string* error) {
    const std::string path = dir + "/pelmora.lock";
    // The folder itself is locked first: it cannot be removed while it holds the game's files, so
    // a lock file removed while a game runs does not let a second game in. The lock file beside
    // names the holder for the message of a second start.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        if (error) *error = "cannot open the data folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(dirFd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(dirFd);
        if (error) {
            // Read only: nothing is made or changed in a folder another game holds.
            if (why == EWOULDBLOCK) *error = InUse(dir, HolderOf(path, -1));
            else *error = "cannot lock the data folder " + dir + ": " + std::strerror(why);
        }
        return false;
    }
    // Never through a link and never truncated: a lock path planted as a link to another file
    // must leave that file as it is. O_NONBLOCK keeps a pipe in its place from stalling the start.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        const int why = errno;
        ::close(dirFd);
        if (error) {
            if (why == ELOOP) *error = "the lock file " + path + " is a link; remove it (nothing was changed)";
            else *error = "cannot open the lock file " + path + ": " + std::strerror(why);
        }
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        const bool plain = S_ISREG(st.st_mode);
        ::close(fd);
        ::close(dirFd);
        if (error)
            *error = "the lock file " + path + (plain ? " has other hard links" : " is not a plain file") +
                     "; remove it (nothing was changed)";
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        const std::string pid = why == EWOULDBLOCK ? HolderOf(path, fd) : std::string();
        ::close(fd);
        ::close(dirFd);
        if (error) {
            if (why == EWOULDBLOCK) *error = InUse(dir, pid);
            else *error = "cannot lock the data folder " + dir + ": " + std::strerror(why);
        }
        return false;
    }
    // Held: the process id, for the message of a second start, written over what a game that
    // ended left, then cut to its length. Both descriptors stay open (and locked) for the rest of
    // the process, and every write to the folder checks first that its paths still name them.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size())) {
        [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(pid.size()));
    }
    engine::HeldFolder::Hold(dir, dirFd, path, fd);
    return true;
}

void Files::SetAssetsDir(const std::string& dir) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_assetsDir = dir;
}

std::string Files::AssetsDir() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_assetsDir.empty()) g_assetsDir = engine::Resources::DefaultRoot();
    return g_assetsDir;
}

std::string Files::CacheDir() { return DataDir() + "/cache"; }

bool Files::MakeDirs(const std::string& dir) {
    {
        std::lock_guard<std::mutex> guard(g_memLock);
        if (const std::string n = InMemoryLocked(dir); !n.empty()) {
            if (g_mem.files.count(n)) return false;
            AddDirsLocked(n);
            return true;
        }
    }
    return engine::FileIO::MakeDirs(dir);
}

bool Files::Exists(const std::string& path) {
    {
        std::lock_guard<std::mutex> guard(g_memLock);
        if (const std::string n = InMemoryLocked(path); !n.empty()) return g_mem.files.count(n) || g_mem.dirs.count(n);
    }
    std::error_code ec;
    return fs::exists(path, ec);
}

std::optional<std::string> Files::ReadAll(const std::string& path) { return ReadAll(path, kMaxReadBytes); }

std::optional<std::string> Files::ReadAll(const std::string& path, size_t maxBytes, std::string* why) {
    {
        std::lock_guard<std::mutex> guard(g_memLock);
        if (const std::string n = InMemoryLocked(path); !n.empty()) {
            const auto it = g_mem.files.find(n);
            if (it == g_mem.files.end()) {
                if (why) *why = "no such file";
                return std::nullopt;
            }
            if (it->second.size() > maxBytes) {
                if (why) *why = "larger than " + std::to_string(maxBytes) + " bytes";
                return std::nullopt;
            }
            return it->second;
        }
    }
    // Only plain files: a pipe or a device in a file's place (or behind a link) would stall the
    // game or never end.
    return engine::FileIO::ReadPlainFile(path, maxBytes, why);
}

bool Files::WriteAtomic(const std::string& path, const std::string& bytes, std::string* error) {
    {
        std::lock_guard<std::mutex> guard(g_memLock);
        if (const std::string n = InMemoryLocked(path); !n.empty()) {
            const std::string dir = ParentOf(n);
            if (g_mem.dirs.count(n) || !g_mem.dirs.count(dir)) {
                if (error)
                    *error = "cannot write " + path + ": " +
                             (g_mem.dirs.count(n) ? std::string("a folder has that name") : "no folder " + dir);
                return false;
            }
            g_mem.files[n] = bytes;
            return true;
        }
    }
    return engine::FileIO::WriteAtomic(path, bytes, error);
}

std::string Files::SetAside(const std::string& path) {
    {
        std::lock_guard<std::mutex> guard(g_memLock);
        if (const std::string n = InMemoryLocked(path); !n.empty()) {
            const auto it = g_mem.files.find(n);
            if (it == g_mem.files.end()) return "";
            const std::string aside = n + ".bad-" + std::to_string(++g_mem.asideCount);
            g_mem.files[aside] = std::move(it->second);
            g_mem.files.erase(n);
            return aside;
        }
    }
    return engine::FileIO::SetAside(path);
}

bool Files::Remove(const std::string& path, std::string* error) {
    {
        std::lock_guard<std::mutex> guard(g_memLock);
        if (const std::string n = InMemoryLocked(path); !n.empty()) {
            if (g_mem.dirs.count(n)) {
                if (error) *error = "cannot remove " + path + ": a folder has that name";
                return false;
            }
            g_mem.files.erase(n);
            return true;
        }
    }
    return engine::FileIO::Remove(path, error);
}

bool Files::Append(const std::string& path, const std::string& bytes) {
    {
        std::lock_guard<std::mutex> guard(g_memLock);
        if (const std::string n = InMemoryLocked(path); !n.empty()) {
            if (g_mem.dirs.count(n)) return false;
            AddDirsLocked(ParentOf(n));
            g_mem.files[n] += bytes;
            return true;
        }
    }
    return engine::FileIO::Append(path, bytes);
}

void Files::KeepInMemory(const std::string& dir) {
    std::lock_guard<std::mutex> guard(g_memLock);
    g_mem = MemoryFolder{};
    if (dir.empty()) return;
    g_mem.root = Normal(dir);
    g_mem.dirs.insert(g_mem.root);
}

bool Files::IsInMemory(const std::string& path) {
    std::lock_guard<std::mutex> guard(g_memLock);
    return !InMemoryLocked(path).empty();
}

} // namespace platform
