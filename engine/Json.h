#pragma once
// JSON from files and the network, read with a nesting limit. The JSON library builds and dumps
// values recursively, so a text of a few hundred kilobytes of brackets would overflow the stack;
// every reader of outside JSON goes through these, and a text nested deeper than the limit reads
// as a discarded value (as a syntax error does).
#include <istream>
#include <nlohmann/json.hpp>
#include <string_view>

namespace engine::json {

// Deep enough for every record the game reads or writes; far below what the stack can hold.
inline constexpr int kMaxDepth = 64;

// Whether no array or object of the text is nested deeper than maxDepth (strings are skipped).
// Only the nesting is checked; the text may still be malformed.
bool WithinDepth(std::string_view text, int maxDepth = kMaxDepth) noexcept;

// Parses without throwing; a malformed or too deeply nested text, or one with anything but white
// space after its value (a zero byte included), gives a discarded value (is_discarded() is true).
nlohmann::json Parse(std::string_view text, int maxDepth = kMaxDepth);
nlohmann::ordered_json ParseOrdered(std::string_view text, int maxDepth = kMaxDepth);
// Reads the whole stream first.
nlohmann::json Parse(std::istream& in, int maxDepth = kMaxDepth);

} // namespace engine::json
