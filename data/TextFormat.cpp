/*
 * Formats numbers as grouped or shortened text and supplies integer maths that stops at the type's
 * limits instead of wrapping, along with progress, countdown and angle helpers. Most int, float
 * and long variants widen their argument and forward to one long, float or double version, so a
 * change there reaches several types. Shortening ends in TextFormat::ToString, which picks a unit,
 * rounds, and leaves grouping and zero trimming to ToStringWithComma. The combinatorics share
 * RangeProduct and 128-bit intermediates, and GetProbability builds on nCr.
 */
#include "data/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/CollectionExtensions.h"
#include "platform/NumberFormat.h"

namespace Tamri {

using platform::NumberFormat;

namespace {

constexpr int64_t kLongMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kLongMin = std::numeric_limits<int64_t>::min();

// The comparison happens in 128 bits, before narrowing, so the cast back is always in range.
int64_t Clamp128(__int128 v) {
    if (v > static_cast<__int128>(kLongMax)) return kLongMax;
    if (v < static_cast<__int128>(kLongMin)) return kLongMin;
    return static_cast<int64_t>(v);
}

// a x b, saturating at the long limits.
int64_t SaturatingMul(int64_t a, int64_t b) { return Clamp128(static_cast<__int128>(a) * static_cast<__int128>(b)); }

// The product lo x (lo + 1) x ... x hi (1 when hi < lo), saturating at the long limits.
int64_t RangeProduct(int64_t lo, int64_t hi) {
    if (hi < lo) return 1;
    // A range that spans zero has a zero factor. Past this line every factor is at least 1 in
    // size, so the magnitude cannot shrink again and the early exit in the loop is final.
    if (lo <= 0 && hi >= 0) return 0;
    // Counts the factors below zero, as an odd count makes the product negative. For -5 to -3 it
    // is -3 + 5 + 1 = 3, so the magnitude 60 becomes -60.
    const int64_t negatives = std::max<int64_t>(0, std::min<int64_t>(hi, -1) - lo + 1);
    const bool negative = negatives % 2 == 1;
    unsigned __int128 magnitude = 1;
    for (int64_t k = lo; k <= hi; ++k) {
        magnitude *= static_cast<unsigned __int128>(k < 0 ? -k : k);
        // Checked after each factor, which keeps the running value within 63 bits so that the next
        // multiplication fits in 128.
        if (magnitude > static_cast<unsigned __int128>(kLongMax)) return negative ? kLongMin : kLongMax;
    }
    const auto m = static_cast<__int128>(magnitude);
    return Clamp128(negative ? -m : m);
}

std::string Thousands(double value) { return NumberFormat::Format(value, "N0"); }

} // namespace

// ---------------------------------------------------------------------------------------------
// TextFormat

const std::vector<TextFormat::Unit> TextFormat::englishShortUnits = {
    {1000.0, "K"}, {1000000.0, "M"}, {1000000000.0, "B"}, {1e12, "Trillion"}, {1e15, "Quadrillion"}};
const std::vector<TextFormat::Unit> TextFormat::englishUnits = {{1000000.0, "M"}, {1e12, "Trillion"}};
const std::vector<TextFormat::Unit> TextFormat::koreanUnits = {{1e4, "만"}, {1e8, "억"}, {1e12, "조"}, {1e16, "경"}};
// Objects in one source file are initialised in order of definition, so the unit tables must stay
// above the formats built from them.
const TextFormat TextFormat::EnglishShort(englishShortUnits, 2, false);
const TextFormat TextFormat::English(englishUnits, 2, false);
const TextFormat TextFormat::EnglishNoFloat(englishUnits, 0, false);
const TextFormat TextFormat::Korean(koreanUnits, 1, false);

std::string TextFormat::ToString(double value) const {
    const double p = static_cast<double>(std::pow(10.0f, static_cast<float>(m_iPrecision)));
    // Units are listed from small to large; walking backwards finds the largest one that fits.
    // Negative values fit none of the units in the tables above and are written in full.
    for (auto e = ListExtensions::GetReverseEnumerator(m_arrUnits); e.MoveNext();) {
        const Unit& unit = e.Current();
        if (!(value >= unit.size)) continue; // larger than the value (or the value is not a number)
        // A unit of size 1 leads to the plain path below, so its text is not appended.
        if (unit.size == 1.0) break;
        // Scaling before rounding keeps m_iPrecision decimals. With precision 1, 12345 against the
        // unit 1e4 gives 12.345; rounding down yields 12 and "1.2", rounding up 13 and "1.3".
        double r = p * value / unit.size;
        r = m_bCeil ? std::ceil(r) : std::floor(r);
        return ToStringWithComma(m_iPrecision, r / p) + unit.text;
    }
    return ToStringWithComma(m_iPrecision, value);
}

std::string TextFormat::ToStringWithComma(int precision, double value) {
    // Whole numbers skip the decimals entirely, so the trimming below deals with fractions only.
    if (std::isfinite(value) && value == std::floor(value)) return Thousands(value);
    const int decimals = std::clamp(precision, 0, 99);
    std::string text = NumberFormat::Format(value, "N" + std::to_string(decimals));
    if (decimals == 0) return text;
    const std::string& point = platform::Culture::Current().decimalSeparator;
    // Trimming stops at the decimal separator, so zeros of the whole part survive: 10.04 with one
    // decimal is "10.0", then "10." and finally "10". The separator comes from the current culture
    // and may not be a dot.
    const size_t at = text.rfind(point);
    if (at == std::string::npos) return text; // not a number, infinity
    while (text.size() > at + point.size() && text.back() == '0') text.pop_back();
    if (text.size() == at + point.size()) text.resize(at);
    return text;
}

// ---------------------------------------------------------------------------------------------
// LongExtensions

namespace LongExtensions {

std::string ToStringKorean(int64_t value) {
    const std::string s = std::to_string(value);
    // Negative values also leave here, so the grouping below sees digits without a sign.
    if (value < UNIT_10000) return s;
    std::string text;
    size_t end = s.size();
    for (size_t group = 0; group < TEXT_UNITS.size() && end > 0; ++group) {
        // Cuts groups from the right and puts each in front of the text so far. With groups of
        // four, 100000005 splits into "0005", "0000" and "1": the first loses its leading zeros,
        // and the second is dropped together with its unit word.
        const size_t start = end > static_cast<size_t>(AMOUNT_0_OF_10000) ? end - AMOUNT_0_OF_10000 : 0;
        std::string digits = s.substr(start, end - start);
        const size_t nonZero = digits.find_first_not_of('0');
        if (nonZero != std::string::npos) text = digits.substr(nonZero) + std::string(TEXT_UNITS[group]) + text;
        end = start;
    }
    return text;
}

std::string ToStringKoreanShort(int64_t value, bool bCeil, int precision) {
    // Negative values of any size are also returned as plain digits.
    if (value <= 9999) return std::to_string(value);
    int64_t unit = UNIT_5;
    std::string_view word = TEXT_4_ZERO;
    // Tested from the largest threshold down, so the first match is the largest unit that fits.
    if (value >= UNIT_17) {
        unit = UNIT_17;
        word = TEXT_16_ZERO;
    } else if (value >= UNIT_13) {
        unit = UNIT_13;
        word = TEXT_12_ZERO;
    } else if (value >= UNIT_9) {
        unit = UNIT_9;
        word = TEXT_8_ZERO;
    }
    // Single precision throughout, as the short text only ever shows a few digits.
    const float p = std::pow(10.0f, static_cast<float>(precision));
    // With a unit of 10000 and precision 1, 98765 gives 98.765; floor keeps 98 and ceil 99, which
    // the division by p turns into 9.8 or 9.9.
    float c = p * static_cast<float>(value) / static_cast<float>(unit);
    c = bCeil ? std::ceil(c) : std::floor(c);
    return NumberFormat::Format(c / p, "G") + std::string(word);
}

std::string ToStringWithComma(int64_t value) { return NumberFormat::Composite("{0:n0}", {value}); }

// Goes through double, which holds whole numbers exactly up to 2^53; larger values are rounded to
// a nearby one.
std::string ToStringTextShort(int64_t value, const TextFormat* format) {
    return DoubleExtensions::ToStringTextShort(static_cast<double>(value), format);
}

std::string ToStringTextShort(int64_t value, const TextFormat* format, std::string_view outerFormat) {
    return DoubleExtensions::ToStringTextShort(static_cast<double>(value), format, outerFormat);
}

int Digits(int64_t n) {
    // The smallest int64 has no positive counterpart, so the sign is removed in unsigned
    // arithmetic. The sign is not counted: -250 has 3 digits, and 0 has 1.
    uint64_t magnitude = n < 0 ? ~static_cast<uint64_t>(n) + 1u : static_cast<uint64_t>(n);
    int digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return digits;
}

int64_t SafeAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    // A sum overflows only when both operands have the same sign, so the sign of b alone tells
    // which limit was passed.
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kLongMax : kLongMin;
    return sum;
}

// Taking away stops at zero: 30 and -50 give 0. That floor applies only when b is negative; adding
// zero or a positive amount to a negative balance can leave it negative.
int64_t SafeMoneyAdd(int64_t a, int64_t b) {
    if (b > 0) return SafeAdd(a, b);
    if (b == 0) return a;
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return 0; // wrapped around
    return sum < 0 ? 0 : sum;
}

} // namespace LongExtensions

// ---------------------------------------------------------------------------------------------
// IntExtensions

namespace IntExtensions {

std::string ToStringKorean(int32_t value) { return LongExtensions::ToStringKorean(value); }

std::string ToStringWithComma(int32_t value) { return NumberFormat::Composite("{0:n0}", {value}); }

std::string ToStringTextShort(int32_t value, const TextFormat* format) {
    return DoubleExtensions::ToStringTextShort(static_cast<double>(value), format);
}

std::string ToStringTextShort(int32_t value, const TextFormat* format, std::string_view outerFormat) {
    return DoubleExtensions::ToStringTextShort(static_cast<double>(value), format, outerFormat);
}

int Digits(int32_t n) { return LongExtensions::Digits(n); }

// The lowest bit shows parity for negative numbers too: -3 & 1 is 1.
bool IsEven(int32_t n) { return (n & 1) == 0; }

int64_t Factorial(int32_t i) {
    // Zero, one and negative arguments give 1. The largest exact result is 20!; from 21 on the
    // product saturates at the long maximum.
    if (i <= 1) return 1;
    return RangeProduct(2, i);
}

int64_t FactorialDivision(int32_t top, int32_t divisor) {
    if (top <= divisor) return 1;
    // Multiplies just the factors that remain after cancelling, so neither full factorial is
    // computed: 10 over 8 is 9 x 10 = 90.
    return RangeProduct(static_cast<int64_t>(divisor) + 1, top);
}

int64_t nPr(int32_t n, int32_t r) {
    if (r <= 0) return 1;
    // For n = 5 and r = 2 this is 4 x 5 = 20. When r exceeds a non-negative n, the range includes
    // 0 and so does the result. Widening first keeps n - r + 1 from overflowing.
    return RangeProduct(static_cast<int64_t>(n) - r + 1, n);
}

int64_t nCr(int32_t n, int32_t r) {
    if (r <= 0) return 1;
    // A negative top: nPr(n, r) / r! = (-1)^r x C(r - n - 1, r).
    int64_t top = n;
    bool negative = false;
    if (n < 0) {
        // For n = -2 and r = 3 the top becomes 4, C(4, 3) is 4, and the odd r makes the result -4.
        top = static_cast<int64_t>(r) - n - 1;
        negative = r % 2 == 1;
    } else if (r > n) {
        return 0; // a factor of the product is 0
    }
    // Step i holds C(top - k + i, i), a whole number that grows with i up to the result, so once
    // a step leaves the long range the result does too.
    const int64_t k = std::min<int64_t>(r, top - r);
    __int128 result = 1;
    for (int64_t i = 1; i <= k; ++i) {
        // Multiplying before dividing keeps the division exact. C(5, 2) runs 1 x 4 / 1 = 4, then 4
        // x 5 / 2 = 10.
        result = result * (top - k + i) / i;
        if (result > static_cast<__int128>(kLongMax)) return negative ? kLongMin : kLongMax;
    }
    const auto value = static_cast<int64_t>(result);
    return negative ? -value : value;
}

float GetProbability(int32_t want, int32_t need, int32_t deck, int32_t pick) {
    if (need <= 0) return 1.0f;
    if (pick <= 0 || pick < need) return 0.0f;
    // Counts the draws holding exactly `need` of the wanted items, the other picks coming from the
    // rest of the deck. With want 2, need 1, deck 5 and pick 2 that is 2 x 3 = 6 of 10 draws, or
    // 0.6.
    const int64_t ways = SaturatingMul(nCr(want, need), nCr(deck - want, pick - need));
    const int64_t all = nCr(deck, pick);
    if (all <= 0) return 0.0f; // no way to draw at all
    return static_cast<float>(ways) / static_cast<float>(all);
}

int32_t SafeAdd(int32_t a, int32_t b) {
    // Two 32-bit values cannot overflow a 64-bit sum, so clamping afterwards is enough.
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

float GetProgress(int32_t current, int32_t min, int32_t max) {
    return FloatExtensions::GetProgress(static_cast<float>(current), static_cast<float>(min), static_cast<float>(max));
}

} // namespace IntExtensions

// ---------------------------------------------------------------------------------------------
// FloatExtensions

namespace FloatExtensions {

std::string ToStringWithComma(float value) { return NumberFormat::Composite("{0:n0}", {value}); }

std::string ToStringTextShort(float value, const TextFormat* format) {
    return DoubleExtensions::ToStringTextShort(static_cast<double>(value), format);
}

std::string ToStringTextShort(float value, const TextFormat* format, std::string_view outerFormat) {
    return DoubleExtensions::ToStringTextShort(static_cast<double>(value), format, outerFormat);
}

float GetProgress(float current, float min, float max) {
    const float range = max - min;
    // An empty range counts as complete, which also avoids dividing by zero. The double version
    // answers 0 here, so the two cannot be swapped freely.
    if (range == 0.0f || std::isnan(range)) return 1.0f;
    return std::clamp((current - min) / std::fabs(range), 0.0f, 1.0f);
}

int32_t RemainSecondsToInt(float seconds) {
    if (!(seconds > 0.0f)) return 0; // also not a number
    // Rounding up means a countdown with 0.2 seconds left still shows 1, and 0 appears only once
    // the time has run out.
    const double up = std::ceil(static_cast<double>(seconds));
    // Compared as double, which holds the int maximum exactly while float does not; casting a
    // larger value would be undefined.
    if (up >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(up);
}

float MakeMinAngle(float degrees) {
    const float a = std::fabs(degrees);
    // Reduces the size of the angle to 0 up to 360, then folds the upper half over. 270 becomes
    // -90 and -270 becomes 90, while 180 and -180 keep their signs.
    float r = a - std::floor(a / 360.0f) * 360.0f;
    if (r > 180.0f) r -= 360.0f;
    return degrees < 0 ? -r : r;
}

} // namespace FloatExtensions

// ---------------------------------------------------------------------------------------------
// DoubleExtensions

namespace DoubleExtensions {

std::string ToStringWithComma(double value) { return NumberFormat::Composite("{0:n0}", {value}); }

std::string ToStringTextShort(double value, const TextFormat* format) {
    // Without a format the number is written in full, grouped and without decimals.
    if (!format) return Thousands(value);
    return format->ToString(value);
}

std::string ToStringTextShort(double value, const TextFormat* format, std::string_view outerFormat) {
    // The shortened number is passed as text, so outerFormat places it with {0} and cannot change
    // its digits.
    return NumberFormat::Composite(outerFormat, {ToStringTextShort(value, format)});
}

float GetProgress(double current, double min, double max) {
    const double range = max - min;
    if (range == 0.0 || std::isnan(range)) return 0.0f;
    const float v = static_cast<float>((current - min) / std::fabs(range));
    if (v > 1.0f) return 1.0f;
    if (v <= 0.0f) return 0.0f;
    return v;
}

// Narrowing to float comes before rounding up, so an excess too small for single precision is
// lost: 1.00000001 gives 1, not 2.
int32_t RemainSecondsToInt(double seconds) { return FloatExtensions::RemainSecondsToInt(static_cast<float>(seconds)); }

} // namespace DoubleExtensions

} // namespace Tamri
