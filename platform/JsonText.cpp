/*
 * Writes a JSON value as text by walking it recursively and appending to one string. JsonText
 * starts the walk, Put handles one value and calls itself for members and elements, and PutString
 * copies a name or text straight through when JsonPlainText finds nothing to escape. Whatever the
 * walk doesn't format itself goes to the library's dump: texts needing escapes, floating-point
 * numbers, and the whole value when Put returns false.
 */
#include "platform/JsonText.h"

#include <array>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/Crypto.h"

using nlohmann::json;

namespace platform {
namespace {

// Quotes are added by hand only on the plain path, because dump of a string value brings its own.
void PutString(std::string& out, const std::string& s) {
    if (JsonPlainText(s)) {
        out += '"';
        out += s;
        out += '"';
    } else {
        out += json(s).dump(); // escaped by the library (which refuses a text that is not UTF-8)
    }
}

// False for a value this writer leaves to the library (binary data, a discarded value).
bool Put(std::string& out, const json& v, int indent, int current) {
    // On false, out may already hold half-written text; each level passes the false up at once and
    // JsonText drops that text.
    switch (v.type()) {
    case json::value_t::object: {
        const auto& members = v.get_ref<const json::object_t&>();
        if (members.empty()) {
            out += "{}";
            return true;
        }
        // Columns, not levels: with indent 2, members of the outermost object start at column 2
        // and those one level deeper at 4. With indent -1 this runs negative, which is why every
        // use of it as a count is guarded by indent >= 0.
        const int next = current + indent;
        out += indent >= 0 ? "{\n" : "{";
        bool first = true;
        for (const auto& [name, member] : members) {
            if (!first) out += indent >= 0 ? ",\n" : ",";
            first = false;
            if (indent >= 0) out.append(static_cast<size_t>(next), ' ');
            PutString(out, name);
            out += indent >= 0 ? ": " : ":";
            if (!Put(out, member, indent, next)) return false;
        }
        if (indent >= 0) {
            out += '\n';
            out.append(static_cast<size_t>(current), ' ');
        }
        out += '}';
        return true;
    }
    case json::value_t::array: {
        const auto& items = v.get_ref<const json::array_t&>();
        if (items.empty()) {
            out += "[]";
            return true;
        }
        const int next = current + indent;
        out += indent >= 0 ? "[\n" : "[";
        bool first = true;
        for (const auto& item : items) {
            if (!first) out += indent >= 0 ? ",\n" : ",";
            first = false;
            if (indent >= 0) out.append(static_cast<size_t>(next), ' ');
            if (!Put(out, item, indent, next)) return false;
        }
        if (indent >= 0) {
            out += '\n';
            out.append(static_cast<size_t>(current), ' ');
        }
        out += ']';
        return true;
    }
    case json::value_t::string: PutString(out, v.get_ref<const std::string&>()); return true;
    case json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return true;
    case json::value_t::number_integer: out += std::to_string(v.get<int64_t>()); return true;
    case json::value_t::number_unsigned: out += std::to_string(v.get<uint64_t>()); return true;
    case json::value_t::null: out += "null"; return true;
    case json::value_t::number_float: out += v.dump(); return true; // the library's shortest form
    default: return false;
    }
}

} // namespace

namespace {

// 1 for the bytes JSON writes escaped (control characters, quote, backslash, DEL), 2 for those
// above ASCII (which need the UTF-8 check), 0 for the rest.
constexpr std::array<uint8_t, 256> kByteClass = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = (c < 0x20 || c == 0x7F || c == '"' || c == '\\') ? 1 : (c >= 0x80 ? 2 : 0);
    return t;
}();

} // namespace

// ORs the classes of all bytes, so the UTF-8 check runs only if some byte was above ASCII. "abc"
// ends with seen 0 and is accepted at once, a text with a quote stops at that quote, and an empty
// text is plain.
bool JsonPlainText(std::string_view text) {
    uint8_t seen = 0;
    for (const unsigned char c : text) {
        const uint8_t k = kByteClass[c];
        if (k == 1) return false;
        seen |= k;
    }
    return seen == 0 || crypto::IsValidUtf8(text);
}

std::string JsonText(const json& value, int indent) {
    if (indent < 0) indent = -1;
    std::string out;
    out.reserve(256);
    // The fallback formats the value again from the start, since a partly built text can't be
    // continued by the library.
    if (!Put(out, value, indent, 0)) return value.dump(indent);
    return out;
}

} // namespace platform
