#pragma once
// A folder that this thread cannot write into (a read-only mount, a folder of another user), for
// tests of what is kept when one folder refuses every new file: its mode loses every write bit,
// and a thread of root also gives up overriding modes (CAP_DAC_OVERRIDE) for the scope, since root
// writes anywhere otherwise. Both come back at the end of the scope.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace testsupport {

struct ReadOnlyFolder {
    explicit ReadOnlyFolder(std::string folder) : dir(std::move(folder)) {
        struct stat st {};
        ::stat(dir.c_str(), &st);
        mode = st.st_mode & 07777;
        ::chmod(dir.c_str(), mode & ~static_cast<mode_t>(0222));
        if (::syscall(SYS_capget, &header, saved) == 0) {
            __user_cap_data_struct without[2] = {saved[0], saved[1]};
            without[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
            dropped = ::syscall(SYS_capset, &header, without) == 0;
        }
    }
    ~ReadOnlyFolder() {
        if (dropped) ::syscall(SYS_capset, &header, saved);
        ::chmod(dir.c_str(), mode);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    std::string dir;
    mode_t mode = 0755;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool dropped = false;
};

} // namespace testsupport
