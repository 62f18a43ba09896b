#pragma once
// Writes objects to files in the binary object format (platform/Nrbf.h) and reads them back from
// files, byte arrays or streams.
//
// The read operations never raise: a malformed stream, an object of another type, a missing file
// or a null buffer writes "DeSerialize Error!! ..." to the logging facade and gives the caller's
// default. A stream that holds none gives none, even when a default is given.
// Files are written whole or not at all (platform::Files::WriteAtomic).
#include <istream>
#include <map>
#include <memory>
#include <string>

#include "platform/Crypto.h"
#include "platform/Nrbf.h"

namespace Tamri {

class Serializer {
public:
    // Creates or replaces the file with the map; any failure (path, disk, an element that cannot
    // be serialised) raises to the caller (platform::nrbf::Error or std::runtime_error).
    template<class K, class V, class C, class A>
    static void Serialize(const std::string& szFilePath, const std::map<K, V, C, A>& TableData) {
        platform::nrbf::BinaryFormatter formatter;
        WriteFile(szFilePath, formatter.Serialize(TableData));
    }

    // The same for a value of any serialisable type; false on any failure.
    template<class T> static bool Serialize(const std::string& szFilePath, const T& Value) noexcept {
        try {
            platform::nrbf::BinaryFormatter formatter;
            WriteFile(szFilePath, formatter.Serialize(Value));
            return true;
        } catch (const std::exception& e) {
            LogWriteError(szFilePath, e.what());
            return false;
        }
    }

    // Reads one object with `bin` (a default formatter when none).
    template<class T>
    static std::shared_ptr<T> DeSerialize(std::istream& stream, const platform::nrbf::BinaryFormatter* bin = nullptr,
                                          std::shared_ptr<T> defaultValue = nullptr) {
        std::string bytes;
        std::string error;
        if (!ReadStream(stream, bytes, error)) {
            LogReadError(error, "std::istream");
            return defaultValue;
        }
        return Decode<T>(bytes, bin, std::move(defaultValue), "Stream", "std::istream");
    }

    template<class T>
    static std::shared_ptr<T> DeSerialize(const platform::Bytes* buffer,
                                          const platform::nrbf::BinaryFormatter* bin = nullptr,
                                          std::shared_ptr<T> defaultValue = nullptr) {
        if (!buffer) {
            LogError("the buffer is null", "byte[]", "null");
            return defaultValue;
        }
        std::string bytes(buffer->begin(), buffer->end());
        return Decode<T>(bytes, bin, std::move(defaultValue), "byte[]", std::to_string(buffer->size()) + " bytes");
    }

    template<class T>
    static std::shared_ptr<T> DeSerialize(const platform::Bytes& buffer,
                                          const platform::nrbf::BinaryFormatter* bin = nullptr,
                                          std::shared_ptr<T> defaultValue = nullptr) {
        return DeSerialize<T>(&buffer, bin, std::move(defaultValue));
    }

    template<class T>
    static std::shared_ptr<T> DeSerialize(const std::string& szFilePath,
                                          const platform::nrbf::BinaryFormatter* bin = nullptr,
                                          std::shared_ptr<T> defaultValue = nullptr) {
        std::string bytes;
        std::string error;
        if (!ReadFile(szFilePath, bytes, error)) {
            LogError(error, "file path", szFilePath);
            return defaultValue;
        }
        return Decode<T>(bytes, bin, std::move(defaultValue), "file path", szFilePath);
    }

private:
    template<class T>
    static std::shared_ptr<T> Decode(const std::string& bytes, const platform::nrbf::BinaryFormatter* bin,
                                     std::shared_ptr<T> defaultValue, const char* what, const std::string& source) {
        try {
            platform::nrbf::BinaryFormatter fallback;
            return (bin ? *bin : fallback).template Deserialize<T>(bytes);
        } catch (const std::exception& e) {
            LogError(e.what(), what, source);
            return defaultValue;
        }
    }

    static void WriteFile(const std::string& path, const std::string& bytes); // raises on failure
    static bool ReadFile(const std::string& path, std::string& bytes, std::string& error);
    static bool ReadStream(std::istream& in, std::string& bytes, std::string& error);
    static void LogError(const std::string& error, const char* what, const std::string& source);
    static void LogReadError(const std::string& error, const char* source);
    static void LogWriteError(const std::string& path, const std::string& error);
};

} // namespace Tamri
