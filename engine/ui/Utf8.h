#pragma once
// UTF-8 helpers for texts shown on screen. Invalid bytes never reach the font code: decoding
// turns each invalid sequence into U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine::ui::utf8 {

// Code points of `s`; every invalid or truncated sequence becomes U+FFFD.
std::u32string Decode(std::string_view s);
// Appends the UTF-8 form of `cp` (U+FFFD for surrogates and values above U+10FFFF).
void Append(std::string& out, char32_t cp);
std::string Encode(std::u32string_view cps);

// Number of code points (invalid sequences count one each).
size_t Length(std::string_view s);
// The first `maxCodePoints` code points of `s`, never cutting a sequence.
std::string Truncate(std::string_view s, size_t maxCodePoints);
// Valid UTF-8 without control characters (tab and line feed kept only when `keepNewLines`),
// invalid sequences replaced by U+FFFD.
std::string Sanitize(std::string_view s, bool keepNewLines);
// Byte offset of code point `index` (the size of `s` when past the end).
size_t OffsetOf(std::string_view s, size_t index);

} // namespace engine::ui::utf8
