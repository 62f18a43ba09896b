#include "platform/Files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

std::mutex g_lock;
std::string g_dataDir;
std::string g_assetsDir;

std::string DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/pelmora";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/pelmora";
}

std::string DefaultAssetsDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (fs::is_directory(dir / "assets", ec)) return (dir / "assets").string();
            if (dir == dir.root_path()) break;
        }
    }
#ifdef PELMORA_SOURCE_DIR
    return std::string(PELMORA_SOURCE_DIR) + "/assets";
#else
    return "assets";
#endif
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

void Files::SetAssetsDir(const std::string& dir) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_assetsDir = dir;
}

std::string Files::AssetsDir() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_assetsDir.empty()) g_assetsDir = DefaultAssetsDir();
    return g_assetsDir;
}

std::string Files::CacheDir() { return DataDir() + "/cache"; }

bool Files::MakeDirs(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    return fs::is_directory(dir, ec);
}

bool Files::Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::optional<std::string> Files::ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return out.str();
}

bool Files::WriteAtomic(const std::string& path, const std::string& bytes, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + " " + path + ": " + std::strerror(errno);
        return false;
    };
    fs::path target(path);
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    if (!MakeDirs(dir.string())) return fail("cannot create the folder of");

    std::string tmpl = (dir / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return fail("cannot create a temporary file for");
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
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int saved = errno;
        ::unlink(tmpl.c_str());
        errno = saved;
        return fail("cannot flush");
    }
    ::chmod(tmpl.c_str(), 0644);
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(tmpl.c_str());
        errno = saved;
        return fail("cannot replace");
    }
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::string Files::SetAside(const std::string& path) {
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

} // namespace platform
