/*
 * Loads a text from the assets folder after checking its name as a plain string, and separately
 * points the engine's resources at that folder.
 */
#include "data/ResourceText.h"

#include "engine/res/Resources.h"
#include "platform/Files.h"

namespace Tamri {

std::string_view ResourceText::StripByteOrderMark(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

std::optional<std::string> ResourceText::Read(const std::string& path) {
    // Resource names are relative and stay inside the assets folder.
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos) return std::nullopt;
    // Walks the segments between slashes and refuses a segment that is exactly "..": "a/../b"
    // fails at its second segment, while "a..b" passes.
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") return std::nullopt;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::optional<std::string> text = platform::Files::ReadAll(platform::Files::AssetsDir() + "/" + path);
    if (!text) return std::nullopt;
    const std::string_view stripped = StripByteOrderMark(*text);
    // The view points into text, so the shortened part is copied out before text goes away;
    // without a mark the original string is returned as it is.
    if (stripped.size() != text->size()) return std::string(stripped);
    return text;
}

void UseAssetsFolderForResources() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    engine::Resources::SetRootProvider([] { return platform::Files::AssetsDir(); });
}

} // namespace Tamri
