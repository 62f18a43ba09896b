#pragma once
// A full disk for this process, for tests of what is kept when nothing can be written: every
// write past `bytes` of a file fails (EFBIG, the signal ignored), as on a file system without
// space; the limit is lifted again at the end of the scope.
#include <sys/resource.h>

#include <csignal>

namespace testsupport {

struct DiskFull {
    explicit DiskFull(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = saved;
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~DiskFull() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

    rlimit saved{};
    void (*oldHandler)(int) = nullptr;
};

} // namespace testsupport
