#include "engine/HeldFolder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace engine {
namespace {

// The folder this process holds, and whether it still does.
struct State {
    std::mutex lock;
    std::string dir, lockFile;
    int dirFd = -1, lockFd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    // The folder's own spellings when it was taken: absolute, and its real path.
    std::vector<std::string> spellings;
    bool lost = false;
    HeldFolder::Loss untold;
};

// Never destroyed: a write from another static's destructor at exit still finds it.
State& S() {
    static State* s = new State;
    return *s;
}

std::string DirOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The parts of a path, without empty and "." parts ("a//./b/" is a and b); ".." stays.
std::vector<std::string> Parts(const std::string& path) {
    std::vector<std::string> out;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") out.push_back(std::move(part));
        start = end + 1;
    }
    return out;
}

std::string Join(const std::vector<std::string>& parts, size_t n, bool absolute) {
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < n; ++i) out += (i ? "/" : "") + parts[i];
    return out.empty() ? "." : out;
}

// The path made absolute and lexically normal, without a trailing '/'.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    std::string out = std::filesystem::absolute(path.empty() ? "." : path, ec).lexically_normal().string();
    if (ec) return {};
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool SameFile(const std::string& path, int fd) {
    struct stat byPath {
    }, byFd{};
    return ::stat(path.c_str(), &byPath) == 0 && ::fstat(fd, &byFd) == 0 && byPath.st_dev == byFd.st_dev &&
           byPath.st_ino == byFd.st_ino;
}

// Whether the folder `dir` lies in the held folder (`dev`, `ino`, `spellings`); `below` gets its
// parts below the held folder.
bool Locate(const std::string& dir, dev_t dev, ino_t ino, const std::vector<std::string>& spellings,
            std::vector<std::string>* below) {
    // By the real folder: the deepest one that exists, resolved through links and "..", then the
    // parts still to be made, taken lexically (they are made as plain folders).
    const std::vector<std::string> parts = Parts(dir);
    const bool absolute = !dir.empty() && dir[0] == '/';
    std::string resolved; // the real path, with the parts still to be made
    for (size_t n = parts.size() + 1; n-- > 0;) {
        char* found = ::realpath(Join(parts, n, absolute).c_str(), nullptr);
        if (!found) {
            if (errno == ENOENT) continue;
            break; // not a folder, or not to be looked into: the spelling decides
        }
        std::string real = found;
        std::free(found);
        std::vector<std::string> tail;
        for (size_t i = n; i < parts.size(); ++i) {
            if (parts[i] != "..") tail.push_back(parts[i]);
            else if (!tail.empty()) tail.pop_back();
            else real = DirOf(real);
        }
        resolved = real;
        for (const std::string& part : tail) resolved += (resolved == "/" ? "" : "/") + part;
        // The real path and each folder above it, the nearest first.
        for (std::string at = real;; at = DirOf(at)) {
            struct stat st {};
            if (::stat(at.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino) {
                below->clear();
                if (at.size() < real.size()) *below = Parts(real.substr(at.size()));
                below->insert(below->end(), tail.begin(), tail.end());
                return true;
            }
            if (at == "/" || at.empty()) break;
        }
        break;
    }
    // By its spelling, as given and as resolved: where the held folder is, or was.
    for (const std::string& spelled : {Absolute(dir), resolved}) {
        for (const std::string& s : spellings) {
            if (!spelled.empty() &&
                (spelled == s || (spelled.size() > s.size() && spelled.compare(0, s.size(), s) == 0 &&
                                  (s == "/" || spelled[s.size()] == '/')))) {
                *below = Parts(spelled.substr(s.size()));
                return true;
            }
        }
    }
    return false;
}

// Notes the loss (the state locked); `path` is the file whose step may have met it, if any.
void Lose(State& s, const std::string& path) {
    s.lost = true;
    s.untold.why = "the lock file " + s.lockFile + " was removed or replaced, or the data folder " + s.dir +
                   " moved, while this game ran: another game may use the folder now, so nothing more is written to it";
    s.untold.fault = path.empty() ? "nothing was written to the data folder after its lock was lost"
                                  : "the lock on the data folder was lost about when " + path +
                                        " was written (it may have been written after); nothing more was written there";
}

// Whether the folder is still held (the state locked; a folder is held).
bool Holds(State& s) { return SameFile(s.dir, s.dirFd) && SameFile(s.lockFile, s.lockFd); }

// Makes the folder and its parents by its path (outside the held folder).
bool MakeByPath(const std::string& dir) {
    if (dir.empty() || dir == "." || dir == "/") return true;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (!MakeByPath(DirOf(dir))) return false;
    return ::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

} // namespace

HeldFolder::Folder::Folder(Folder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_held(other.m_held), m_name(std::move(other.m_name)) {}

HeldFolder::Folder& HeldFolder::Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_held = other.m_held;
        m_name = std::move(other.m_name);
    }
    return *this;
}

HeldFolder::Folder::~Folder() {
    if (m_fd >= 0) ::close(m_fd);
}

void HeldFolder::Hold(const std::string& dir, int dirFd, const std::string& lockFile, int lockFd) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.dirFd >= 0 && s.dirFd != dirFd) ::close(s.dirFd);
    if (s.lockFd >= 0 && s.lockFd != lockFd) ::close(s.lockFd);
    s.dir = dir;
    s.dirFd = dir.empty() ? -1 : dirFd;
    s.lockFile = lockFile;
    s.lockFd = dir.empty() ? -1 : lockFd;
    s.spellings.clear();
    s.lost = false;
    s.untold = {};
    struct stat st {};
    if (s.dirFd < 0 || ::fstat(s.dirFd, &st) != 0) {
        s.dir.clear();
        return;
    }
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    if (std::string spelled = Absolute(dir); !spelled.empty()) s.spellings.push_back(std::move(spelled));
    if (char* real = ::realpath(dir.c_str(), nullptr)) {
        if (s.spellings.empty() || s.spellings[0] != real) s.spellings.push_back(real);
        std::free(real);
    }
}

bool HeldFolder::Open(const std::string& dir, bool make, Folder* out, std::string* error) {
    State& s = S();
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + " " + dir + ": " + std::strerror(errno);
        return false;
    };
    Folder f;
    std::vector<std::string> below;
    {
        std::unique_lock<std::mutex> g(s.lock);
        const int heldFd = s.dir.empty() ? -1 : s.dirFd;
        const dev_t dev = s.dev;
        const ino_t ino = s.ino;
        const std::vector<std::string> spellings = s.spellings;
        g.unlock();
        if (heldFd >= 0 && Locate(dir, dev, ino, spellings, &below)) {
            g.lock();
            if (s.dirFd == heldFd) f.m_fd = ::openat(heldFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            else errno = ESTALE; // the hold was replaced meanwhile
            g.unlock();
            if (f.m_fd < 0) return fail("cannot open the folder");
            f.m_held = true;
        }
    }
    if (!f.m_held) {
        if (make && !MakeByPath(dir)) return fail("cannot create the folder");
        f.m_fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (f.m_fd < 0) return fail("cannot open the folder");
        *out = std::move(f);
        return true;
    }
    // Below the held folder, a part at a time from its descriptor.
    for (const std::string& part : below) {
        int next = ::openat(f.m_fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && make) {
            std::string lost;
            const auto made = [&] { return ::mkdirat(f.m_fd, part.c_str(), 0755) == 0 || errno == EEXIST; };
            if (!Write(f, dir, made, &lost)) {
                if (lost.empty()) return fail("cannot create the folder");
                if (error) *error = lost;
                return false;
            }
            next = ::openat(f.m_fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (next < 0) return fail(make ? "cannot create the folder" : "cannot open the folder");
        ::close(f.m_fd);
        f.m_fd = next;
    }
    *out = std::move(f);
    return true;
}

bool HeldFolder::OpenFor(const std::string& path, bool make, Folder* out, std::string* error) {
    if (!Open(DirOf(path), make, out, error)) return false;
    out->m_name = BaseOf(path);
    return true;
}

bool HeldFolder::Write(const Folder& f, const std::string& path, const std::function<bool()>& step,
                       std::string* error) {
    if (!f.m_held) return step();
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.lost && !Holds(s)) Lose(s, "");
    if (s.lost) {
        if (error) *error = "cannot write " + path + ": the lock on the data folder " + s.dir + " was lost";
        return false;
    }
    const bool done = step();
    const int saved = errno;
    if (!Holds(s)) Lose(s, done ? path : "");
    errno = saved;
    return done;
}

bool HeldFolder::Append(const std::string& path, const std::string& bytes) {
    Folder f;
    if (!OpenFor(path, true, &f)) return false;
    return Write(f, path, [&] {
        // Never through a link: a file planted as a link would take lines meant for this one.
        const int fd = ::openat(f.fd(), f.name().c_str(),
                                O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0) return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
            ::close(fd);
            return false;
        }
        const char* p = bytes.data();
        size_t left = bytes.size();
        bool ok = true;
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        // A full disk may take part of the text: cut it off again, so that no torn line is left
        // for the next append to run on from.
        if (!ok) {
            [[maybe_unused]] const int cut = ::ftruncate(fd, st.st_size);
        }
        ::close(fd);
        return ok;
    });
}

bool HeldFolder::Rename(const std::string& from, const std::string& to, std::string* error) {
    if (DirOf(from) != DirOf(to)) {
        if (error) *error = "cannot move " + from + " to " + to + ": not in one folder";
        return false;
    }
    Folder f;
    if (!OpenFor(from, false, &f, error)) return false;
    const std::string name = BaseOf(to);
    std::string lost;
    if (Write(
            f, from, [&] { return ::renameat(f.fd(), f.name().c_str(), f.fd(), name.c_str()) == 0; }, &lost))
        return true;
    if (error) *error = lost.empty() ? "cannot move " + from + " to " + to + ": " + std::strerror(errno) : lost;
    return false;
}

bool HeldFolder::StillHeld() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.dir.empty()) return true;
    if (!s.lost && !Holds(s)) Lose(s, "");
    return !s.lost;
}

HeldFolder::Loss HeldFolder::TakeLoss() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    return std::exchange(s.untold, Loss{});
}

} // namespace engine
