#pragma once
// Number texts for players and small pieces of safe arithmetic.
//
// - Korean money texts in groups of four digits with the unit words 만, 억, 조, 경, 해
//   (LongExtensions::ToStringKorean: 123456789 -> "1억2345만6789").
// - Thousands texts in the current culture ("{0:n0}": 1234567 -> "1,234,567", 2.5 -> "3").
// - Short texts with a unit table (TextFormat: 1500 -> "1.5K", 123456 -> "12.3만").
// - Progress fractions, combinations and a draw probability, additions that stop at the type's
//   limits instead of wrapping.
// The time texts of the same extension groups are in data/TimeFormat.h.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tamri {

class TextFormat {
public:
    struct Unit {
        double size = 0; // the amount one unit stands for
        std::string text;
        Unit(double size, std::string text) : size(size), text(std::move(text)) {}
    };

    TextFormat() = default;
    TextFormat(std::vector<Unit> units, int precision, bool bCeil)
        : m_arrUnits(std::move(units)), m_iPrecision(precision), m_bCeil(bCeil) {}

    // The value in the largest unit not above it, rounded down (or up) to m_iPrecision decimals,
    // trailing zeros removed: EnglishShort 1234567 -> "1.23M". Below every unit (negative values
    // included) the value itself.
    std::string ToString(double value) const;
    // A whole value as the thousands text; otherwise `precision` decimals ("n<precision>") with
    // trailing zeros and a bare decimal point removed (nothing removed at precision 0).
    static std::string ToStringWithComma(int precision, double value);

    static const std::vector<Unit> englishShortUnits; // K, M, B, Trillion, Quadrillion
    static const std::vector<Unit> englishUnits; // M, Trillion
    static const std::vector<Unit> koreanUnits; // 만, 억, 조, 경
    static const TextFormat EnglishShort;
    static const TextFormat English;
    static const TextFormat EnglishNoFloat;
    static const TextFormat Korean;

    std::vector<Unit> m_arrUnits; // ascending by size
    int m_iPrecision = 2;
    bool m_bCeil = false;
};

namespace LongExtensions {

inline constexpr std::array<std::string_view, 6> TEXT_UNITS = {"", "만", "억", "조", "경", "해"};
inline constexpr int64_t UNIT_10000 = 10000;
inline constexpr int AMOUNT_0_OF_10000 = 4;
inline constexpr std::string_view TEXT_1 = "";
inline constexpr std::string_view TEXT_4_ZERO = "만";
inline constexpr std::string_view TEXT_8_ZERO = "억";
inline constexpr std::string_view TEXT_12_ZERO = "조";
inline constexpr std::string_view TEXT_16_ZERO = "경";
inline constexpr std::string_view TEXT_20_ZERO = "해";
inline constexpr int64_t UNIT_5 = 10000;
inline constexpr int64_t UNIT_9 = 100000000;
inline constexpr int64_t UNIT_13 = 1000000000000;
inline constexpr int64_t UNIT_17 = 10000000000000000;

// Below 10000 (every negative value included) the plain digits; otherwise groups of four digits
// with their unit words, all-zero groups left out: 100000001 -> "1억1".
std::string ToStringKorean(int64_t value);
// One unit word with `precision` decimals, rounded down or up: (1234567, false, 1) -> "123.4만".
std::string ToStringKoreanShort(int64_t value, bool bCeil, int precision);
std::string ToStringWithComma(int64_t value);
// No format: the thousands text; otherwise format->ToString(value).
std::string ToStringTextShort(int64_t value, const TextFormat* format);
// The short text as argument {0} of `outerFormat`.
std::string ToStringTextShort(int64_t value, const TextFormat* format, std::string_view outerFormat);
// Decimal digits of |n|, 1 for 0; exact for every value.
int Digits(int64_t n);
// a + b, or the long maximum when the sum would exceed it (the long minimum when it would fall
// below it).
int64_t SafeAdd(int64_t a, int64_t b);
// Money: b > 0 stops at the long maximum; b < 0 stops at 0.
int64_t SafeMoneyAdd(int64_t a, int64_t b);

} // namespace LongExtensions

namespace IntExtensions {

std::string ToStringKorean(int32_t value);
std::string ToStringWithComma(int32_t value);
std::string ToStringTextShort(int32_t value, const TextFormat* format);
std::string ToStringTextShort(int32_t value, const TextFormat* format, std::string_view outerFormat);
int Digits(int32_t n);
bool IsEven(int32_t n);
// 1 x 2 x ... x i (1 for i <= 1); the long maximum once it would overflow.
int64_t Factorial(int32_t i);
// (divisor + 1) x ... x top (1 when top <= divisor); saturates at the long limits.
int64_t FactorialDivision(int32_t top, int32_t divisor);
// n x (n - 1) x ... x (n - r + 1) (1 for r <= 0); saturates at the long limits.
int64_t nPr(int32_t n, int32_t r);
// nPr(n, r) / r!, computed without overflow on the way; saturates at the long limits.
int64_t nCr(int32_t n, int32_t r);
// The chance that exactly `need` of `want` wanted cards are among `pick` cards drawn from `deck`.
float GetProbability(int32_t want, int32_t need, int32_t deck, int32_t pick);
// a + b, stopping at the int limits.
int32_t SafeAdd(int32_t a, int32_t b);
// FloatExtensions::GetProgress on the values as floats.
float GetProgress(int32_t current, int32_t min, int32_t max);

} // namespace IntExtensions

namespace FloatExtensions {

std::string ToStringWithComma(float value);
std::string ToStringTextShort(float value, const TextFormat* format);
std::string ToStringTextShort(float value, const TextFormat* format, std::string_view outerFormat);
// (current - min) / |max - min| clamped to 0..1; an empty range gives 1.
float GetProgress(float current, float min, float max);
// The seconds rounded up to a whole number, at least 0 (and at most the int maximum).
int32_t RemainSecondsToInt(float seconds);
// The angle folded into -180..180 with the sign of the input (180 stays 180, 190 gives -170).
float MakeMinAngle(float degrees);

} // namespace FloatExtensions

namespace DoubleExtensions {

std::string ToStringWithComma(double value);
std::string ToStringTextShort(double value, const TextFormat* format);
std::string ToStringTextShort(double value, const TextFormat* format, std::string_view outerFormat);
// (current - min) / |max - min| as a float, above 1 -> 1, 0 or below -> 0; an empty range gives 0.
float GetProgress(double current, double min, double max);
int32_t RemainSecondsToInt(double seconds);

} // namespace DoubleExtensions

} // namespace Tamri
