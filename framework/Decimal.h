#pragma once
// A decimal number: a 96-bit unsigned integer, a sign and a scale of 0 to 28 decimal places.
// Equality is numeric (1.0 equals 1.00); the text keeps the scale ("1.00"). Conversions to
// integers truncate toward zero and raise OverflowException when the result does not fit.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Tamri {

class Decimal {
public:
    using Mantissa = unsigned __int128;
    static constexpr int MAX_SCALE = 28;

    Decimal() = default;
    template<class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) Decimal(I v) {
        if constexpr (std::is_signed_v<I>) {
            m_negative = v < 0;
            const uint64_t u = static_cast<uint64_t>(static_cast<int64_t>(v));
            m_mantissa = Mantissa(m_negative ? 0ull - u : u);
        } else {
            m_mantissa = Mantissa(static_cast<uint64_t>(v));
        }
    }
    // mantissa x 10^-scale with a sign; OverflowException when the mantissa exceeds 96 bits or
    // the scale 28.
    static Decimal FromParts(Mantissa mantissa, int scale, bool negative);
    // "12", "-1.50"; none for anything else.
    static std::optional<Decimal> Parse(std::string_view text);

    Mantissa mantissa() const noexcept { return m_mantissa; }
    int scale() const noexcept { return m_scale; }
    bool isNegative() const noexcept { return m_negative && m_mantissa != 0; }

    bool operator==(const Decimal& o) const noexcept;

    // Adds a whole number exactly (the scale is reduced, with rounding, only when the result
    // would not fit otherwise); OverflowException beyond the range.
    Decimal AddInteger(int64_t delta) const;

    explicit operator double() const noexcept;
    explicit operator float() const noexcept { return static_cast<float>(static_cast<double>(*this)); }
    // Truncated toward zero; OverflowException when it does not fit I.
    template<class I>
    requires std::is_integral_v<I> I ToInteger()
    const {
        const Mantissa whole = Truncated();
        if (isNegative() && whole != 0) {
            if constexpr (std::is_signed_v<I>) {
                const uint64_t limit =
                    0ull - static_cast<uint64_t>(static_cast<int64_t>(std::numeric_limits<I>::min()));
                if (whole > Mantissa(limit)) ThrowOverflow();
                return static_cast<I>(static_cast<int64_t>(0ull - static_cast<uint64_t>(whole)));
            } else {
                ThrowOverflow();
            }
        }
        if (whole > Mantissa(static_cast<uint64_t>(std::numeric_limits<I>::max()))) ThrowOverflow();
        return static_cast<I>(static_cast<uint64_t>(whole));
    }

    std::string ToString() const;

private:
    Mantissa Truncated() const noexcept;
    [[noreturn]] static void ThrowOverflow();

    Mantissa m_mantissa = 0;
    uint8_t m_scale = 0;
    bool m_negative = false;
};

} // namespace Tamri
