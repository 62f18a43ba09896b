#pragma once
// Whole numbers from texts without failing.
#include <cstdint>
#include <string>
#include <string_view>

namespace Tamri {

class ParseString {
public:
    // result = its default; true when s is not empty.
    template<class T> static bool CheckString(std::string_view s, T& result) {
        result = T{};
        return !s.empty();
    }
    // False with result 0 for an empty text; otherwise the integer parse of the current culture
    // (decimal digits, an optional sign, surrounding white space; out of range fails).
    static bool TryParse(std::string_view s, int32_t& result);
    // iDefault for an empty or unparsable text, else the parsed value.
    static int32_t ToInt(std::string_view s, int32_t iDefault = 0);
};

} // namespace Tamri
