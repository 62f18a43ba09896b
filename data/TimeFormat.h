#pragma once
// Texts for durations: seconds (or a time span) split into days, hours, minutes and seconds and
// written with a TimeFormat preset: four number patterns (one per unit, see
// platform/NumberFormat.h), the largest unit shown (larger units fold into it: 30 hours stay
// 30 hours when days are not shown), the unit from which on down to seconds every unit is
// written even when it is 0, and whether seconds are rounded up.
//
//     IntExtensions::RemainSecondsToString(3725)                               // "1:02:06"
//     IntExtensions::FromSecondsToText(90061, &TimeFormat::DefaultHours)       // "25:01:01"
//     FloatExtensions::RemainSecondsToText(61, &TimeFormat::KoreanFullText)   // " 1분 1초"
#include <cstdint>
#include <string>

#include "data/TextFormat.h"
#include "engine/DateTime.h"

namespace Tamri {

class TimeFormat {
public:
    enum class Unit : int32_t { NONE = 0, SECOND = 1, MINUTE = 2, HOUR = 3, DAY = 4, FULL = 5 };

    // The smallest unit is lowered to the largest when it is above it.
    TimeFormat(std::string days, std::string hours, std::string minutes, std::string seconds, Unit unitMax,
               Unit unitMin, bool bCeilSeconds);

    const std::string& days() const { return m_szDays; }
    const std::string& hours() const { return m_szHours; }
    const std::string& minutes() const { return m_szMinutes; }
    const std::string& seconds() const { return m_szSeconds; }
    Unit unitMax() const { return m_unitMax; }
    Unit unitMin() const { return m_unitMin; }
    bool ceilSeconds() const { return m_bCeilSeconds; }

    static const TimeFormat Default; // "1D 1:01:01", "1:05", "45"
    static const TimeFormat DefaultHours; // "25:01:01", "00:45"
    static const TimeFormat KoreanFullText; // "1일 1시간 1분 1초"
    static const TimeFormat KoreanFullTextMilli; // "1일1시간1분1.5초"
    static const TimeFormat KoreanDay; // "1일1:01:01"
    static const TimeFormat KoreanDayMin;
    static const TimeFormat EnglishFullText; // "1d 1h 1m 1s"
    static const TimeFormat EnglishFullTextMilli;

    // KoreanFullText for KOREAN, EnglishFullText for every other language (the current one when
    // none is given); the Milli forms likewise.
    static const TimeFormat& GetFullFormat(int32_t language);
    static const TimeFormat& GetFullFormat();
    static const TimeFormat& GetFullFormatMilli(int32_t language);
    static const TimeFormat& GetFullFormatMilli();

private:
    std::string m_szDays;
    std::string m_szHours;
    std::string m_szMinutes;
    std::string m_szSeconds;
    Unit m_unitMax;
    Unit m_unitMin;
    bool m_bCeilSeconds;
};

// A null format means TimeFormat::Default in every function below. A negative duration writes
// the same text as 0 seconds.
namespace FloatExtensions {
std::string RemainSecondsToText(float seconds, const TimeFormat* format = nullptr);
inline std::string RemainSecondsToText(float seconds, const TimeFormat& format) {
    return RemainSecondsToText(seconds, &format);
}
std::string ToText(int32_t days, int32_t hours, int32_t minutes, float seconds, const TimeFormat* format = nullptr);
} // namespace FloatExtensions

namespace IntExtensions {
std::string FromSecondsToText(int32_t seconds, const TimeFormat* format = nullptr);
inline std::string FromSecondsToText(int32_t seconds, const TimeFormat& format) {
    return FromSecondsToText(seconds, &format);
}
std::string RemainSecondsToString(int32_t seconds, const TimeFormat* format = nullptr);
inline std::string RemainSecondsToString(int32_t seconds, const TimeFormat& format) {
    return RemainSecondsToString(seconds, &format);
}
} // namespace IntExtensions

namespace LongExtensions {
std::string FromSecondsToText(int64_t seconds, const TimeFormat* format = nullptr);
inline std::string FromSecondsToText(int64_t seconds, const TimeFormat& format) {
    return FromSecondsToText(seconds, &format);
}
} // namespace LongExtensions

namespace TimeSpanExtensions {
// The span's days, hours, minutes and whole seconds (fractions dropped).
std::string ToText(const engine::TimeSpan& span, const TimeFormat* format = nullptr);
inline std::string ToText(const engine::TimeSpan& span, const TimeFormat& format) { return ToText(span, &format); }
std::string ToKoreanText(const engine::TimeSpan& span);
// Whole seconds, truncated toward zero.
int64_t TotalSecondsLong(const engine::TimeSpan& span);
} // namespace TimeSpanExtensions

} // namespace Tamri
