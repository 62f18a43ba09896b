#pragma once
// Date and weekday functions on engine::DateTime (100 ns ticks since 0001-01-01; the kind is
// ignored by calendar fields and subtraction).
//
// "Midnight of t" is a new date-time of t's year, month and day at 00:00:00, marked UTC whatever
// t's kind. Weekdays are numbered Sunday 0 ... Saturday 6 (engine::DayOfWeek).
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/DateTime.h"

namespace Tamri::DateTimeExtensions {

// Korean weekday letter ("일" ... "토"); the empty text for a value outside the week.
std::string ToStringKorean(engine::DayOfWeek day);
// Monday 0 ... Sunday 6; -1 outside the week.
int ToIndex(engine::DayOfWeek day);
// Monday 1 ... Sunday 7; a value outside the week gives itself.
int DateNumber(engine::DayOfWeek day);
// DateNumber(a) > DateNumber(b): Sunday is the last day of the week.
bool IsGreater(engine::DayOfWeek a, engine::DayOfWeek b);

engine::DateTime Today(const engine::DateTime& t);
engine::DateTime Tommorow(const engine::DateTime& t);
engine::DateTime Yesterday(const engine::DateTime& t);
// Midnight of t plus n days.
engine::DateTime ChangeDay(const engine::DateTime& t, int n);

// (destination - now) in seconds; negative when the destination lies before now.
float RemainSeconds(const engine::DateTime& now, const engine::DateTime& destination);
float RemainSecondsUntilTomorrow(const engine::DateTime& now);
// Seconds until the first Monday midnight after now's day.
float RemainSecondsUntilNextWeek(const engine::DateTime& now);

// False when after - before is less than one day and both have the same day of the month; true
// otherwise (also when after lies before before on another day of the month).
bool HasDayPassed(const engine::DateTime& before, const engine::DateTime& after);
// Whether after lies beyond the first Monday midnight that follows before's day.
bool HasWeekPassed(const engine::DateTime& before, const engine::DateTime& after);
// after's year is later, or the same year and a later month.
bool HasMonthPassed(const engine::DateTime& before, const engine::DateTime& after);
// The week of the month counted from its first Monday (1 ...); days before the first Monday
// count as a week of the previous month (4, 5 or 6).
int WeekNumberOfMonth(const engine::DateTime& date);

// A date as one number (its ticks) for records read from JSON: {"value": ticks}.
struct JsonData {
    static const int64_t MinValue; // ticks of the smallest date (0)
    static const int64_t MaxValue; // ticks of the last moment of 9999-12-31

    int64_t value = 0;

    JsonData() = default;
    explicit JsonData(int64_t ticks) : value(ticks) {}
    // From a date: its ticks.
    JsonData(const engine::DateTime& date) : value(date.Ticks()) {}
    // To a date of unspecified kind; ticks below or above the range give the smallest or the
    // largest date.
    operator engine::DateTime() const;
    engine::DateTime ToDateTime() const { return *this; }
};

// JSON conversions ({"value": ticks}); a missing or non-integer value reads as 0.
void to_json(nlohmann::json& j, const JsonData& d);
void from_json(const nlohmann::json& j, JsonData& d);

} // namespace Tamri::DateTimeExtensions
