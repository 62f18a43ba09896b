#pragma once
// Built-in resource texts (tables, settings records) shipped under the assets folder.
// Every read of a resource text in this folder goes through Read, so the source of resources can
// be switched in one place; UseAssetsFolderForResources points the engine's resources at the same
// folder.
#include <optional>
#include <string>
#include <string_view>

namespace Tamri {

class ResourceText {
public:
    // The text of the resource at `path` (relative to the assets folder, e.g.
    // "localization/Localization.csv"), without a leading UTF-8 byte order mark; none when it
    // cannot be read or the path leaves the assets folder.
    static std::optional<std::string> Read(const std::string& path);
    static std::string_view StripByteOrderMark(std::string_view text);
};

// Points the engine's resources at platform::Files::AssetsDir() (idempotent).
void UseAssetsFolderForResources();

} // namespace Tamri
