#pragma once
// The text of a JSON value, exactly as the JSON library's dump writes it (members in name order,
// texts as UTF-8, the library's own number forms), made without the library's pass over every
// character of texts that need no escaping: the games service's files are mostly such texts.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace platform {

// value.dump(indent): with indent >= 0 one member or element per line, `indent` spaces a level;
// otherwise all on one line. Raises what dump raises (a text that is not UTF-8).
std::string JsonText(const nlohmann::json& value, int indent = -1);

// Whether JSON writes the text as it stands between its quotes: well-formed UTF-8 without
// control characters, quote, backslash or DEL.
bool JsonPlainText(std::string_view text);

} // namespace platform
