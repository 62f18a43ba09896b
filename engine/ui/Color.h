#pragma once
// Colours of the UI toolkit: straight (not premultiplied) RGBA, each channel 0..1.
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine::ui {

struct Color {
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Grey() { return {0.5f, 0.5f, 0.5f, 1}; }
    // From 8-bit channels.
    static constexpr Color Bytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    }
    // "#RRGGBB" or "#RRGGBBAA" (the '#' is required); none for anything else.
    static std::optional<Color> FromHex(std::string_view hex);

    // Channel-wise product (tints compose this way).
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
    constexpr bool operator==(const Color& o) const = default;
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

    // Linear blend; t is clamped to 0..1.
    static Color Lerp(const Color& from, const Color& to, float t);
    // 0xAARRGGBB with each channel clamped and rounded.
    uint32_t ToARGB32() const;
};

} // namespace engine::ui
