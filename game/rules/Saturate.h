#pragma once
// Saturating 64-bit arithmetic for money amounts and multiplier products: a result that does not
// fit stays at the nearest bound instead of wrapping.
#include <cstdint>
#include <limits>

namespace Pelmora::Saturate {

constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t MIN = std::numeric_limits<int64_t>::min();

constexpr int64_t Add(int64_t a, int64_t b) noexcept {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? MAX : MIN;
    return r;
}

constexpr int64_t Sub(int64_t a, int64_t b) noexcept {
    int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? MAX : MIN;
    return r;
}

constexpr int64_t Mul(int64_t a, int64_t b) noexcept {
    int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r)) return ((a < 0) != (b < 0)) ? MIN : MAX;
    return r;
}

constexpr int64_t Neg(int64_t a) noexcept { return a == MIN ? MAX : -a; }

// 2 to the power `exponent` (1 for exponent <= 0), saturated.
constexpr int64_t Pow2(int64_t exponent) noexcept {
    if (exponent <= 0) return 1;
    if (exponent >= 63) return MAX;
    return int64_t{1} << exponent;
}

// The value clamped into the 32-bit range.
constexpr int32_t ToInt(int64_t v) noexcept {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace Pelmora::Saturate
