#include "engine/FileIO.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/ErrorLog.h"

namespace engine {
namespace {

// The folder this process holds, and whether it still does.
struct HeldFolder {
    std::mutex lock;
    std::string dir, lockFile;
    int dirFd = -1, lockFd = -1;
    std::atomic<bool> lost{false};
};

// Never destroyed: a write from another static's destructor at exit still finds it.
HeldFolder& Held() {
    static HeldFolder* h = new HeldFolder;
    return *h;
}

constexpr const char* kLostKey = "DataFolderLock";
constexpr const char* kLostNotice = "데이터 폴더의 잠금 파일이 지워져 이제부터 진행 상황을 저장하지 않습니다.";

// Whether `path` names the same file as the open descriptor `fd`.
bool SameFile(const std::string& path, int fd) {
    struct stat byPath {
    }, byFd{};
    return ::stat(path.c_str(), &byPath) == 0 && ::fstat(fd, &byFd) == 0 && byPath.st_dev == byFd.st_dev &&
           byPath.st_ino == byFd.st_ino;
}

bool Under(const std::string& path, const std::string& dir) {
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

} // namespace

std::string FileIO::DirOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string FileIO::BaseOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FileIO::MakeDirs(const std::string& dir) {
    if (dir.empty() || dir == "." || dir == "/") return true;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (!MakeDirs(DirOf(dir))) return false;
    return ::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

void FileIO::HoldFolder(const std::string& dir, int dirFd, const std::string& lockFile, int lockFd) {
    HeldFolder& h = Held();
    std::lock_guard<std::mutex> g(h.lock);
    h.dir = dir;
    while (h.dir.size() > 1 && h.dir.back() == '/') h.dir.pop_back();
    h.dirFd = dirFd;
    h.lockFile = lockFile;
    h.lockFd = lockFd;
    h.lost = false;
}

bool FileIO::MayWrite(const std::string& path, std::string* error) {
    HeldFolder& h = Held();
    std::string why;
    {
        std::lock_guard<std::mutex> g(h.lock);
        if (h.dir.empty() || !Under(path, h.dir)) return true;
        const auto refused = [&] {
            if (error) *error = "cannot write " + path + ": the lock on the data folder " + h.dir + " was lost";
            return false;
        };
        if (h.lost) return refused();
        if (SameFile(h.dir, h.dirFd) && SameFile(h.lockFile, h.lockFd)) return true;
        h.lost = true;
        why = "the lock file " + h.lockFile + " was removed or replaced, or the data folder " + h.dir +
              " moved, while this game ran: another game may use the folder now, so nothing more is written to it";
        refused();
    }
    // Told once; the fault stands for the rest of the run (the run ends with the fault's exit code).
    ErrorLog::Report("DataFolder", why, kLostNotice);
    ErrorLog::SetFault(kLostKey, "nothing was written to the data folder after its lock was lost", kLostNotice);
    return false;
}

bool FileIO::WriteAtomic(const std::string& path, const std::string& bytes, std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + " " + path + ": " + std::strerror(errno);
        return false;
    };
    if (!MayWrite(path, error)) return false;
    std::string dir = DirOf(path);
    if (!MakeDirs(dir)) return fail("cannot create the folder");
    std::string tmpl = dir + "/." + BaseOf(path) + ".tmp-XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return fail("cannot create a temporary file");
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            ::unlink(tmpl.c_str());
            errno = saved;
            return fail("cannot write");
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int saved = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        errno = saved;
        return fail("cannot flush");
    }
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(tmpl.c_str());
        errno = saved;
        return fail("cannot close");
    }
    ::chmod(tmpl.c_str(), 0644);
    // Asked again just before the file takes its name: the lock may have gone while it was synced.
    if (!MayWrite(path, error)) {
        ::unlink(tmpl.c_str());
        return false;
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(tmpl.c_str());
        errno = saved;
        return fail("cannot replace the file");
    }
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Removes temporary files that a killed write left behind.
void FileIO::RemoveStaleTemporaries(const std::string& path) {
    std::string dir = DirOf(path);
    std::string prefix = "." + BaseOf(path) + ".tmp-";
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) ::unlink((dir + "/" + e->d_name).c_str());
    }
    ::closedir(d);
}

std::optional<std::string> FileIO::ReadPlainFile(const std::string& path, size_t maxBytes, std::string* why) {
    auto fail = [&](const std::string& what) -> std::optional<std::string> {
        if (why) *why = what;
        return std::nullopt;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a plain file");
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return fail("larger than " + std::to_string(maxBytes) + " bytes");
    }
    std::string out(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    for (;;) {
        if (done == out.size()) {
            if (out.size() > maxBytes) break;
            out.resize(std::min(maxBytes + 1, out.size() + 4096)); // grown since the size was read
        }
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            return fail(std::strerror(saved));
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done > maxBytes) return fail("larger than " + std::to_string(maxBytes) + " bytes");
    out.resize(done);
    return out;
}

bool FileIO::Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Moves the file to "<path>.bad-<time>[-n]"; the new name, or empty when it could not be moved.
std::string FileIO::SetAside(const std::string& path) {
    if (!MayWrite(path)) return ""; // a folder this game no longer holds is left as it is
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = path + ".bad-" + stamp;
    std::string name = base;
    for (int n = 1; Exists(name); ++n) name = base + "-" + std::to_string(n);
    if (::rename(path.c_str(), name.c_str()) != 0) return "";
    return name;
}

} // namespace engine
