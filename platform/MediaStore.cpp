#include "platform/MediaStore.h"

#include "engine/ui/Screenshot.h"
#include "platform/Files.h"

namespace platform {

std::string MediaStore::PicturesDir() { return Files::DataDir() + "/pictures"; }

std::string MediaStore::InsertImage(const engine::ui::PixelBuffer& pixels, const std::string& title, const std::string&,
                                    std::string* error) {
    if (pixels.empty()) {
        if (error) *error = "no picture";
        return {};
    }
    std::string name;
    // Works on bytes, so a two-byte UTF-8 letter becomes two underscores: "é 1" gives "___1".
    for (unsigned char c : title) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        name += ok ? static_cast<char>(c) : '_';
    }
    // An empty title, or one made of dots alone such as "..", falls back to a fixed name.
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) name = "picture";
    const std::string dir = PicturesDir();
    if (!Files::MakeDirs(dir)) {
        if (error) *error = "cannot create the pictures folder";
        return {};
    }
    std::string path = dir + "/" + name + ".png";
    for (int n = 1; Files::Exists(path) && n < 10000; ++n) path = dir + "/" + name + "-" + std::to_string(n) + ".png";
    if (!engine::ui::SavePNG(pixels, path, error)) return {};
    return "file://" + path;
}

} // namespace platform
