/*
 * Turns primitive values into the text used by the observables' ToString; both floating point
 * overloads share one template.
 */
#include "framework/Observable.h"

#include <charconv>
#include <cmath>

namespace Tamri::detail {

namespace {

// Gives the shortest digits that read back as the same value; 1e20 first comes out as "1e+20" and
// leaves as "1E+20".
template<class F> std::string FloatText(F v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    // Ample room: the shortest form of a double takes at most 24 characters.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

} // namespace

std::string ObservableValueText(bool v) { return v ? "True" : "False"; }
std::string ObservableValueText(int64_t v) { return std::to_string(v); }
std::string ObservableValueText(uint64_t v) { return std::to_string(v); }
std::string ObservableValueText(float v) { return FloatText(v); }
std::string ObservableValueText(double v) { return FloatText(v); }

std::string ObservableValueText(char16_t v) {
    // The character itself, as UTF-8 (a lone surrogate gives U+FFFD).
    char32_t c = v;
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // Three bytes are enough because a char16_t ends at 0xFFFF; 0x20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

} // namespace Tamri::detail
