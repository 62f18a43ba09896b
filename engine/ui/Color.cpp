/*
 * Parses hex text into float colours, blends them and packs them to 8-bit channels; floats are
 * clamped only on packing.
 */
#include "engine/ui/Color.h"
#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Clamping before the cast prevents wraparound; 0.5 gives 127.5, which rounds to 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
} // namespace

std::optional<Color> Color::FromHex(std::string_view hex) {
    if (hex.size() != 7 && hex.size() != 9) return std::nullopt;
    if (hex[0] != '#') return std::nullopt;
    // Alpha starts at 255 because the 7-character form fills only three pairs.
    uint8_t ch[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (hex.size() - 1) / 2; ++i) {
        int hi = HexDigit(hex[1 + 2 * i]), lo = HexDigit(hex[2 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        ch[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return Bytes(ch[0], ch[1], ch[2], ch[3]);
}

Color Color::Lerp(const Color& from, const Color& to, float t) {
    t = std::clamp(t, 0.f, 1.f);
    // Channels are not clamped here, so inputs outside 0..1 can carry through.
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

uint32_t Color::ToARGB32() const {
    // Widening first keeps the shift by 24 out of signed int; opaque red gives 0xFFFF0000.
    return (uint32_t(ToByte(a)) << 24) | (uint32_t(ToByte(r)) << 16) | (uint32_t(ToByte(g)) << 8) | ToByte(b);
}

} // namespace engine::ui
