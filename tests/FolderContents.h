#pragma once
// What a folder holds, for tests of what a run wrote there or left alone: every file under it
// (by its path below the folder) with its bytes. The lock file's content is the game's own and is
// left out unless asked for; folders count too when asked (as an empty text), so that a folder
// made again shows.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace testsupport {

struct FolderListing {
    bool folders = false; // list the folders as well
    bool lock = false; // list pelmora.lock as well
};

inline std::map<std::string, std::string> FolderContents(const std::string& dir, FolderListing listing = {}) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string below = fs::relative(p, dir).string();
        if (it->is_directory()) {
            if (listing.folders) out[below] = "";
        } else if (it->is_regular_file() && (listing.lock || p.filename() != "pelmora.lock")) {
            std::ifstream in(p, std::ios::binary);
            out[below] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return out;
}

} // namespace testsupport
