#include "engine/Json.h"

#include <iterator>
#include <string>

namespace engine::json {

bool WithinDepth(std::string_view text, int maxDepth) noexcept {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++depth > maxDepth) return false;
            break;
        case ']':
        case '}':
            if (depth > 0) --depth;
            break;
        default: break;
        }
    }
    return true;
}

namespace {
// The parser takes a zero byte as the end of the text and ignores whatever follows it (a file
// padded with zeros would read as its first value). A zero byte is never part of a JSON text.
bool Readable(std::string_view text, int maxDepth) noexcept {
    return text.find('\0') == std::string_view::npos && WithinDepth(text, maxDepth);
}
} // namespace

nlohmann::json Parse(std::string_view text, int maxDepth) {
    if (!Readable(text, maxDepth)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

nlohmann::ordered_json ParseOrdered(std::string_view text, int maxDepth) {
    if (!Readable(text, maxDepth)) return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    return nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
}

nlohmann::json Parse(std::istream& in, int maxDepth) {
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return Parse(std::string_view(text), maxDepth);
}

} // namespace engine::json
