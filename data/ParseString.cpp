/*
 * Turns text into a 32-bit integer through platform::NumberFormat, with ToInt built on TryParse so
 * that both accept exactly the same texts.
 */
#include "data/ParseString.h"

#include "platform/NumberFormat.h"

namespace Tamri {

bool ParseString::TryParse(std::string_view s, int32_t& result) {
    result = 0;
    if (s.empty()) return false;
    int32_t v = 0;
    if (!platform::NumberFormat::TryParse(s, v)) return false;
    result = v;
    return true;
}

int32_t ParseString::ToInt(std::string_view s, int32_t iDefault) {
    int32_t v = 0;
    return TryParse(s, v) ? v : iDefault;
}

} // namespace Tamri
