#pragma once
// Plain records as JSON files, and byte counts as short size texts.
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Json.h"

namespace Tamri {

class UtilFile {
public:
    static constexpr float KILO_BYTE_SIZE = 1024.0f;
    static constexpr float MEGA_BYTE_SIZE = 1024.0f * 1024.0f;
    static constexpr double GIGA_BYTE_SIZE = static_cast<double>(1024.0f * 1024.0f * 1024.0f);
    static constexpr double TERA_BYTE_SIZE = static_cast<double>(1024.0f * 1024.0f * 1024.0f * 1024.0f);

    // Creates or replaces the file with the record's JSON (UTF-8, indented when prettyPrint is
    // set), whole or not at all. T converts to JSON (nlohmann to_json). Failures raise.
    template<class T>
    static void SaveObjectToJson(const T& saveObject, const std::string& savePath, bool prettyPrint = true) {
        nlohmann::json j = saveObject;
        WriteText(savePath, j.dump(prettyPrint ? 4 : -1, ' ', false, nlohmann::json::error_handler_t::replace));
    }

    // A new T read from the JSON file, or none when the file is missing, unreadable, malformed,
    // nested too deeply or holds nothing.
    template<class T> static std::shared_ptr<T> LoadJsonToObject(const std::string& loadPath) {
        try {
            std::string text;
            if (!ReadText(loadPath, text)) return nullptr;
            nlohmann::json j = engine::json::Parse(text);
            if (j.is_discarded()) return nullptr;
            if (j.is_null()) {
                LogNothingRead(loadPath);
                return nullptr;
            }
            auto out = std::make_shared<T>(j.get<T>());
            return out;
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    // "0 Bytes", "1.5 KB", "1 MB", "1 GB", "1 TB" (at most two decimals, the culture's point).
    static std::string FileLengthToString(int64_t fileLength);

private:
    static void WriteText(const std::string& path, const std::string& text); // raises on failure
    static bool ReadText(const std::string& path, std::string& text);
    static void LogNothingRead(const std::string& path);
};

} // namespace Tamri
