/*
 * Does the file, stream and logging work beneath the Serializer templates, which turn objects into
 * bytes and back. Reading gathers the whole input in memory before anything is decoded, and
 * reports failure as false with a message for the caller to log. Writing raises instead, and the
 * bool form of Serialize turns that into a logged false.
 */
#include "data/Serializer.h"

#include <fstream>
#include <stdexcept>

#include "framework/Debug.h"
#include "platform/Files.h"

namespace Tamri {
namespace {
// Serialised records of this game are small; anything far larger is not one of them.
constexpr size_t kMaxStreamBytes = size_t(64) << 20;
} // namespace

void Serializer::WriteFile(const std::string& path, const std::string& bytes) {
    std::string error;
    if (!platform::Files::WriteAtomic(path, bytes, &error)) throw std::runtime_error(error);
}

bool Serializer::ReadStream(std::istream& in, std::string& bytes, std::string& error) {
    bytes.clear();
    char buf[16384];
    // The last block usually comes up short and puts the stream in a failed state, so gcount tells
    // how many bytes to keep.
    while (in) {
        in.read(buf, sizeof buf);
        bytes.append(buf, static_cast<size_t>(in.gcount()));
        if (bytes.size() > kMaxStreamBytes) {
            error = "the stream is too large";
            return false;
        }
    }
    // Running into the end is the normal way out of the loop, so eof and fail are not treated as
    // errors.
    if (in.bad()) {
        error = "the stream cannot be read";
        return false;
    }
    return true;
}

bool Serializer::ReadFile(const std::string& path, std::string& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "the file cannot be opened";
        return false;
    }
    return ReadStream(in, bytes, error);
}

void Serializer::LogError(const std::string& error, const char* what, const std::string& source) {
    Debug::LogErrorFormat(std::string("DeSerialize Error!! \n{0} \n") + what + " = {1}", error, source);
}

void Serializer::LogReadError(const std::string& error, const char* source) { LogError(error, "Stream", source); }

void Serializer::LogWriteError(const std::string& path, const std::string& error) {
    Debug::LogErrorFormat("Serialize Error!! \n{0} \nfile path = {1}", error, path);
}

} // namespace Tamri
