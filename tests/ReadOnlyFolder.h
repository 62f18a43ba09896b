#pragma once
// Folders that take no new file for a while, as a read-only mount would: nothing can be made,
// renamed or removed in them, while their files still read. A process that may write anywhere
// (root) is held off by the folder's immutable flag, any other by the folder's modes. Lifted again
// at the end of the scope (or by Lift).
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testsupport {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::vector<std::string> dirs) : m_dirs(std::move(dirs)) {
        for (const std::string& d : m_dirs) SetFlag(d, true);
    }
    ~ReadOnlyFolder() { Lift(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether every folder really takes no new file here (a file system without the flag does).
    bool holds() const {
        for (const std::string& d : m_dirs) {
            std::string probe = d + "/.probe-XXXXXX";
            const int fd = ::mkstemp(probe.data());
            if (fd >= 0) {
                ::close(fd);
                ::unlink(probe.c_str());
                return false;
            }
        }
        return true;
    }
    void Lift() {
        for (const std::string& d : m_dirs) SetFlag(d, false);
        m_dirs.clear();
    }

private:
    static void SetFlag(const std::string& dir, bool on) {
        if (::geteuid() != 0) {
            ::chmod(dir.c_str(), on ? 0555 : 0755);
            return;
        }
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }

    std::vector<std::string> m_dirs;
};

} // namespace testsupport
