/*
 * Turns a duration into text in two stages: float seconds are split into days, hours, minutes and
 * a remainder, then ToText writes each part with the preset's pattern, largest unit first. The int
 * and long functions convert to float and enter at the split, while a time span brings its own
 * parts and enters at ToText. Units above the preset's largest are carried down, with arithmetic
 * that saturates instead of overflowing.
 */
#include "data/TimeFormat.h"

#include <cmath>
#include <limits>

#include "data/Constants.h"
#include "data/StringLocalizer.h"
#include "platform/NumberFormat.h"

namespace Tamri {

using Unit = TimeFormat::Unit;

// Lowering unitMin matters because ToText writes a 0 for an absent unit at or below unitMin
// without looking at unitMax: with HOUR as the largest and DAY as the smallest, 0 days would
// otherwise be written.
TimeFormat::TimeFormat(std::string days, std::string hours, std::string minutes, std::string seconds, Unit unitMax,
                       Unit unitMin, bool bCeilSeconds)
    : m_szDays(std::move(days)),
      m_szHours(std::move(hours)),
      m_szMinutes(std::move(minutes)),
      m_szSeconds(std::move(seconds)),
      m_unitMax(unitMax),
      m_unitMin(unitMin > unitMax ? unitMax : unitMin),
      m_bCeilSeconds(bCeilSeconds) {}

// The presets are built during static initialisation, so another file's static initialiser must
// not rely on them, not even through a null format.
const TimeFormat TimeFormat::Default("0D ", "0:", "00:", "00", Unit::DAY, Unit::SECOND, true);
const TimeFormat TimeFormat::DefaultHours("0D ", "0:", "00:", "00", Unit::HOUR, Unit::MINUTE, true);
const TimeFormat TimeFormat::KoreanFullText("0일", " 0시간", " 0분", " 0초", Unit::FULL, Unit::NONE, true);
// No rounding up here, since that would remove the fraction which 0.# is there to show.
const TimeFormat TimeFormat::KoreanFullTextMilli("0일", "0시간", "0분", "0.#초", Unit::FULL, Unit::NONE, false);
const TimeFormat TimeFormat::KoreanDay("0일", "0:", "00:", "00", Unit::DAY, Unit::SECOND, true);
const TimeFormat TimeFormat::KoreanDayMin("0일", "0:", "00:", "00", Unit::DAY, Unit::MINUTE, true);
const TimeFormat TimeFormat::EnglishFullText("0d", " 0h", " 0m", " 0s", Unit::FULL, Unit::NONE, true);
const TimeFormat TimeFormat::EnglishFullTextMilli("0d", " 0h", " 0m", " 0.#s", Unit::FULL, Unit::NONE, false);

const TimeFormat& TimeFormat::GetFullFormat(int32_t language) {
    return language == StringLocalizer::KOREAN ? KoreanFullText : EnglishFullText;
}
const TimeFormat& TimeFormat::GetFullFormat() { return GetFullFormat(StringLocalizer::currentLanguage()); }
const TimeFormat& TimeFormat::GetFullFormatMilli(int32_t language) {
    return language == StringLocalizer::KOREAN ? KoreanFullTextMilli : EnglishFullTextMilli;
}
const TimeFormat& TimeFormat::GetFullFormatMilli() { return GetFullFormatMilli(StringLocalizer::currentLanguage()); }

namespace {

// Whole units of `size` seconds in s, for s above `size` (saturating for absurd values).
int32_t WholeUnits(float s, float size) {
    const float n = std::trunc(s / size);
    // The int maximum becomes 2147483648 as a float, so >= catches every n too large for the cast,
    // whose result would be undefined.
    if (n >= static_cast<float>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(n);
}

int32_t SaturatingMul(int32_t a, int32_t b) {
    // The 64-bit product cannot overflow: 100000000 days times 24 is 2400000000, which comes back
    // as 2147483647.
    const int64_t v = static_cast<int64_t>(a) * b;
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

int32_t SaturatingAdd(int32_t a, int32_t b) { return IntExtensions::SafeAdd(a, b); }

} // namespace

namespace FloatExtensions {

std::string RemainSecondsToText(float seconds, const TimeFormat* format) {
    using namespace Constants::Time;
    float s = seconds;
    int32_t days = 0, hours = 0, minutes = 0;
    // The comparison is strict, so exactly one unit stays in the smaller one: 3600 gives 60
    // minutes and 0 seconds, while 3661 gives 1 hour, 1 minute and 1 second. After a saturated
    // count s can stay large, and the smaller units may then saturate as well.
    if (s > static_cast<float>(SECONDS_PER_DAY)) {
        days = WholeUnits(s, static_cast<float>(SECONDS_PER_DAY));
        s -= static_cast<float>(days) * static_cast<float>(SECONDS_PER_DAY);
    }
    if (s > static_cast<float>(SECONDS_PER_HOUR)) {
        hours = WholeUnits(s, static_cast<float>(SECONDS_PER_HOUR));
        s -= static_cast<float>(hours) * static_cast<float>(SECONDS_PER_HOUR);
    }
    if (s > static_cast<float>(SECONDS_PER_MINUTE)) {
        minutes = WholeUnits(s, static_cast<float>(SECONDS_PER_MINUTE));
        s -= static_cast<float>(minutes) * static_cast<float>(SECONDS_PER_MINUTE);
    }
    return ToText(days, hours, minutes, s, format);
}

std::string ToText(int32_t days, int32_t hours, int32_t minutes, float seconds, const TimeFormat* format) {
    const TimeFormat& f = format ? *format : TimeFormat::Default;
    const Unit max = f.unitMax();
    const Unit min = f.unitMin();
    std::string text;
    auto write = [&](int32_t n, const std::string& pattern) { text += platform::NumberFormat::Format(n, pattern); };
    int32_t carry = 0; // larger units that are not shown, in the current unit

    if (days >= 1) {
        if (max == Unit::DAY || max == Unit::FULL) write(days, f.days());
        else carry = SaturatingMul(days, Constants::Time::HOURS_PER_DAY);
    } else if (min >= Unit::DAY) {
        write(0, f.days());
    }

    // A carry alone is enough to enter here, so whole days still show when hours is 0. For 90061
    // seconds with DefaultHours the day leaves a carry of 24 and n is 25; clearing the carry then
    // keeps those hours out of the minutes below.
    if (hours >= 1 || carry > 0) {
        const int32_t n = SaturatingAdd(hours, carry);
        if (max == Unit::HOUR) {
            write(n, f.hours());
            carry = 0;
        } else if (max > Unit::HOUR) {
            write(hours, f.hours());
        } else {
            carry = SaturatingMul(n, Constants::Time::MINUTES_PER_HOUR);
        }
    } else if (min >= Unit::HOUR) {
        write(0, f.hours());
    }

    if (minutes >= 1 || carry > 0) {
        const int32_t n = SaturatingAdd(minutes, carry);
        if (max == Unit::MINUTE) {
            write(n, f.minutes());
            carry = 0;
        } else if (max > Unit::MINUTE) {
            write(minutes, f.minutes());
        } else {
            carry = SaturatingMul(n, Constants::Time::SECONDS_PER_MINUTE);
        }
    } else if (min >= Unit::MINUTE) {
        write(0, f.minutes());
    }

    float v = seconds;
    if (max == Unit::SECOND) v += static_cast<float>(carry);
    // A remainder of 0 or less falls through to the unitMin test, so with NONE no seconds are
    // written: KoreanFullText gives " 2분" for 120 and an empty text for 0.
    if (v > 0) {
        if (f.ceilSeconds()) v = std::ceil(v);
        text += platform::NumberFormat::Format(v, f.seconds());
        return text;
    }
    if (min >= Unit::SECOND) write(0, f.seconds());
    return text;
}

} // namespace FloatExtensions

namespace IntExtensions {
std::string FromSecondsToText(int32_t seconds, const TimeFormat* format) {
    return FloatExtensions::RemainSecondsToText(static_cast<float>(seconds), format);
}
std::string RemainSecondsToString(int32_t seconds, const TimeFormat* format) {
    return FloatExtensions::RemainSecondsToText(static_cast<float>(seconds), format);
}
} // namespace IntExtensions

namespace LongExtensions {
std::string FromSecondsToText(int64_t seconds, const TimeFormat* format) {
    // Whole seconds convert exactly up to 16777216, about 194 days; larger values take the nearest
    // float.
    return FloatExtensions::RemainSecondsToText(static_cast<float>(seconds), format);
}
} // namespace LongExtensions

namespace TimeSpanExtensions {
std::string ToText(const engine::TimeSpan& span, const TimeFormat* format) {
    return FloatExtensions::ToText(span.Days(), span.Hours(), span.Minutes(), static_cast<float>(span.Seconds()),
                                   format);
}
std::string ToKoreanText(const engine::TimeSpan& span) { return ToText(span, &TimeFormat::KoreanFullText); }
int64_t TotalSecondsLong(const engine::TimeSpan& span) { return span.Ticks() / engine::TimeSpan::TicksPerSecond; }
} // namespace TimeSpanExtensions

} // namespace Tamri
