#include "engine/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/ErrorLog.h"
#include "engine/HeldFolder.h"

namespace engine {
namespace {

// Runs `step` in `f` through HeldFolder::Write; on failure `error` tells why: the lost lock, or
// `what` for `path` with the system's reason.
bool Step(const HeldFolder::Folder& f, const std::string& path, const char* what, const std::function<bool()>& step,
          std::string* error) {
    std::string lost;
    if (HeldFolder::Write(f, path, step, &lost)) return true;
    if (error) *error = lost.empty() ? std::string(what) + " " + path + ": " + std::strerror(errno) : lost;
    return false;
}

// A new temporary file beside `name` in the folder `dirFd`, open for reading and writing, its name in `tmp`;
// -1 with errno when none can be made. Made here with a fresh name and never reopened by name: a
// link planted at a name is not followed.
int CreateTemporary(int dirFd, const std::string& name, std::string* tmp) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int tries = 0; tries < 100; ++tries) {
        unsigned char bits[6] = {0};
        if (::getrandom(bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
            const uint64_t t = static_cast<uint64_t>(std::clock()) ^ (static_cast<uint64_t>(::getpid()) << 20);
            for (size_t i = 0; i < sizeof bits; ++i) bits[i] = static_cast<unsigned char>((t >> (i * 7)) + tries * 31);
        }
        *tmp = "." + name + ".tmp-";
        for (unsigned char b : bits) *tmp += kLetters[b % (sizeof kLetters - 1)];
        const int fd = ::openat(dirFd, tmp->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes the file through a temporary one in its folder (made first when `makeFolder`).
bool WriteWhole(const std::string& path, bool makeFolder, const std::function<bool(int fd, std::string* why)>& fill,
                std::string* error) {
    HeldFolder::Folder f;
    if (!HeldFolder::OpenFor(path, makeFolder, &f, error)) return false;
    std::string tmp;
    int fd = -1;
    const auto create = [&] { return (fd = CreateTemporary(f.fd(), f.name(), &tmp)) >= 0; };
    if (!Step(f, path, "cannot create a temporary file", create, error)) return false;
    ::fchmod(fd, 0644);
    // Gives up the temporary file: `what` and the reason (`why`, or errno) go into `error`.
    const auto fail = [&](const char* what, const std::string& why) {
        const std::string reason = why.empty() ? std::strerror(errno) : why;
        if (fd >= 0) ::close(fd);
        ::unlinkat(f.fd(), tmp.c_str(), 0); // the name only: a link there is removed, not followed
        if (error) *error = std::string(what) + " " + path + ": " + reason;
        return false;
    };
    std::string why;
    if (!fill(fd, &why)) return fail("cannot write", why);
    if (::fsync(fd) != 0) return fail("cannot flush", "");
    struct stat written {
    }, named{};
    if (::fstat(fd, &written) != 0 || ::fstatat(f.fd(), tmp.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        written.st_dev != named.st_dev || written.st_ino != named.st_ino)
        return fail("cannot write", "its temporary file " + tmp + " was replaced while it was written");
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail("cannot close", "");
    const auto rename = [&] { return ::renameat(f.fd(), tmp.c_str(), f.fd(), f.name().c_str()) == 0; };
    if (!Step(f, path, "cannot replace the file", rename, error)) {
        ::unlinkat(f.fd(), tmp.c_str(), 0);
        return false;
    }
    ::fsync(f.fd());
    return true;
}

} // namespace

bool FileIO::MakeDirs(const std::string& dir) {
    HeldFolder::Folder f;
    const bool made = HeldFolder::Open(dir, true, &f);
    ErrorLog::ReportFolderLoss();
    return made;
}

bool FileIO::WriteAtomicWith(const std::string& path, const std::function<bool(int fd, std::string* why)>& fill,
                             std::string* error) {
    const bool written = WriteWhole(path, false, fill, error);
    ErrorLog::ReportFolderLoss();
    return written;
}

bool FileIO::WriteAtomic(const std::string& path, const std::string& bytes, std::string* error) {
    const auto fill = [&](int fd, std::string*) {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    };
    const bool written = WriteWhole(path, true, fill, error);
    ErrorLog::ReportFolderLoss();
    return written;
}

bool FileIO::Append(const std::string& path, const std::string& bytes) {
    const bool appended = HeldFolder::Append(path, bytes);
    ErrorLog::ReportFolderLoss();
    return appended;
}

bool FileIO::Rename(const std::string& from, const std::string& to, std::string* error) {
    const bool moved = HeldFolder::Rename(from, to, error);
    ErrorLog::ReportFolderLoss();
    return moved;
}

// Removes temporary files that a killed write left behind.
void FileIO::RemoveStaleTemporaries(const std::string& path) {
    HeldFolder::Folder f;
    if (!HeldFolder::OpenFor(path, false, &f)) return;
    const int listFd = ::dup(f.fd());
    DIR* d = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!d) {
        if (listFd >= 0) ::close(listFd);
        return;
    }
    const std::string prefix = "." + f.name() + ".tmp-";
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(d))
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) stale.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& name : stale)
        HeldFolder::Write(f, path, [&] { return ::unlinkat(f.fd(), name.c_str(), 0) == 0; });
    ErrorLog::ReportFolderLoss();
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

namespace {

// A name beside `path` that no file has: "<path>.bad-<time>[-n]".
std::string AsideName(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = path + ".bad-" + stamp;
    std::string name = base;
    for (int n = 1; FileIO::Exists(name); ++n) name = base + "-" + std::to_string(n);
    return name;
}

} // namespace

// Moves the file to "<path>.bad-<time>[-n]"; the new name, or empty when it could not be moved.
std::string FileIO::SetAside(const std::string& path) {
    const std::string name = AsideName(path);
    // A folder this game no longer holds is left as it is.
    return Rename(path, name) ? name : "";
}

std::string FileIO::WriteAside(const std::string& path, const std::string& bytes, std::string* error) {
    const std::string name = AsideName(path);
    return WriteAtomic(name, bytes, error) ? name : "";
}

bool FileIO::Remove(const std::string& path, std::string* error) {
    HeldFolder::Folder f;
    if (!HeldFolder::OpenFor(path, false, &f, error)) return false;
    const bool removed = Step(
        f, path, "cannot remove", [&] { return ::unlinkat(f.fd(), f.name().c_str(), 0) == 0 || errno == ENOENT; },
        error);
    ErrorLog::ReportFolderLoss();
    return removed;
}

bool FileIO::StillHeld() {
    const bool held = HeldFolder::StillHeld();
    ErrorLog::ReportFolderLoss();
    return held;
}

} // namespace engine
