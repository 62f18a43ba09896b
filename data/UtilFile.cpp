/*
 * Does the file access behind the JSON templates and words byte counts. A failed write becomes an
 * exception that reaches the saving caller, while a failed read is only a false, which the load
 * template turns into a null pointer.
 */
#include "data/UtilFile.h"

#include "framework/Debug.h"
#include "platform/Files.h"
#include "platform/NumberFormat.h"

namespace Tamri {

void UtilFile::WriteText(const std::string& path, const std::string& text) {
    std::string error;
    if (!platform::Files::WriteAtomic(path, text, &error)) throw std::runtime_error(error);
}

bool UtilFile::ReadText(const std::string& path, std::string& text) {
    auto content = platform::Files::ReadAll(path);
    if (!content) return false;
    text = std::move(*content);
    return true;
}

void UtilFile::LogNothingRead(const std::string& path) {
    Debug::LogError("UtilFile.LoadObject( " + path + " ) - failed read json data");
}

std::string UtilFile::FileLengthToString(int64_t fileLength) {
    const float f = static_cast<float>(fileLength);
    const double d = static_cast<double>(fileLength);
    if (f < KILO_BYTE_SIZE) return std::to_string(fileLength) + " Bytes";
    if (f < MEGA_BYTE_SIZE) return platform::NumberFormat::Format(f / KILO_BYTE_SIZE, "0.##") + " KB";
    // The limit is tested on the double because 1073741823 rounds up to 1073741824 as a float and
    // would miss this branch.
    if (d < GIGA_BYTE_SIZE) return platform::NumberFormat::Format(f / MEGA_BYTE_SIZE, "0.##") + " MB";
    if (d < TERA_BYTE_SIZE) return platform::NumberFormat::Format(d / GIGA_BYTE_SIZE, "0.##") + " GB";
    return platform::NumberFormat::Format(d / TERA_BYTE_SIZE, "0.##") + " TB";
}

} // namespace Tamri
