#include "platform/Files.h"

#include "engine/FileIO.h"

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
    return engine::FileIO::WriteAtomic(path, bytes, error);
}

std::string Files::SetAside(const std::string& path) { return engine::FileIO::SetAside(path); }

} // namespace platform
