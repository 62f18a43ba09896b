/*
 * Implements decimal arithmetic on an integer mantissa and a power-of-ten scale, so 1.50 is held
 * as 150 with scale 2. Parse collects digits and builds its result through FromParts, while
 * AddInteger fills the fields itself after bringing the integer to the same scale. Range failures
 * go through ThrowOverflow, except in Parse, which returns none for malformed or oversized text.
 */
#include "framework/Decimal.h"

#include <algorithm>

#include "framework/Exceptions.h"

namespace Tamri {

namespace {

using M = Decimal::Mantissa;

// 2^96 - 1
constexpr M MAX_MANTISSA = (M(1) << 96) - 1;

M Pow10(int n) {
    M p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// Divides by 10, rounding half to even.
M DivideBy10Rounded(M v) {
    M q = v / 10;
    const unsigned r = static_cast<unsigned>(v % 10);
    // A tie goes to the even quotient: 25 becomes 2 and 35 becomes 4.
    if (r > 5 || (r == 5 && (q & 1))) ++q;
    return q;
}

} // namespace

void Decimal::ThrowOverflow() { throw OverflowException("Value was either too large or too small for a Decimal."); }

Decimal Decimal::FromParts(Mantissa mantissa, int scale, bool negative) {
    if (mantissa > MAX_MANTISSA || scale < 0 || scale > MAX_SCALE) ThrowOverflow();
    Decimal d;
    d.m_mantissa = mantissa;
    d.m_scale = static_cast<uint8_t>(scale);
    d.m_negative = negative;
    return d;
}

std::optional<Decimal> Decimal::Parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    size_t i = 0;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    M m = 0;
    int scale = 0;
    bool point = false, digits = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        digits = true;
        m = m * 10 + static_cast<unsigned>(c - '0');
        // Checking after each digit keeps m below 2^96, so the next multiplication by ten cannot
        // overflow 128 bits.
        if (m > MAX_MANTISSA) return std::nullopt;
        if (point) {
            if (++scale > MAX_SCALE) return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    return FromParts(m, scale, negative);
}

bool Decimal::operator==(const Decimal& o) const noexcept {
    M a = m_mantissa, b = o.m_mantissa;
    int sa = m_scale, sb = o.m_scale;
    // Zero equals zero whatever the scale or sign.
    if (a == 0 || b == 0) return a == b;
    if (isNegative() != o.isNegative()) return false;
    // Trailing decimal zeros are stripped so that 1.00 (100, scale 2) and 1.0 (10, scale 1) both
    // reduce to 1 with scale 0.
    while (sa > 0 && a % 10 == 0) {
        a /= 10;
        --sa;
    }
    while (sb > 0 && b % 10 == 0) {
        b /= 10;
        --sb;
    }
    return a == b && sa == sb;
}

Decimal Decimal::AddInteger(int64_t delta) const {
    using S = __int128;
    const S magnitude = static_cast<S>(m_mantissa);
    S v = isNegative() ? -magnitude : magnitude;
    v += static_cast<S>(delta) * static_cast<S>(Pow10(m_scale));
    Decimal r;
    r.m_negative = v < 0;
    M m = static_cast<M>(v < 0 ? -v : v);
    int scale = m_scale;
    // Gives up one decimal place per round until the mantissa fits 96 bits; at scale 0 no place is
    // left and the sum overflows.
    while (m > MAX_MANTISSA && scale > 0) {
        m = DivideBy10Rounded(m);
        --scale;
    }
    if (m > MAX_MANTISSA) ThrowOverflow();
    r.m_mantissa = m;
    r.m_scale = static_cast<uint8_t>(scale);
    return r;
}

Decimal::operator double() const noexcept {
    const long double v = static_cast<long double>(m_mantissa) / static_cast<long double>(Pow10(m_scale));
    return static_cast<double>(isNegative() ? -v : v);
}

Decimal::Mantissa Decimal::Truncated() const noexcept { return m_mantissa / Pow10(m_scale); }

std::string Decimal::ToString() const {
    std::string digits;
    M m = m_mantissa;
    // The do loop yields one digit even for zero, and the padding after it guarantees a digit
    // before the point: 5 with scale 2 becomes 0.05.
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m != 0);
    while (static_cast<int>(digits.size()) <= m_scale) digits.push_back('0');
    std::reverse(digits.begin(), digits.end());
    if (m_scale > 0) digits.insert(digits.end() - m_scale, '.');
    if (isNegative()) digits.insert(digits.begin(), '-');
    return digits;
}

} // namespace Tamri
