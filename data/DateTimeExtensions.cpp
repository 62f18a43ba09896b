/*
 * Does calendar arithmetic on DateTime values for weeks that start on Monday, and stores a time in
 * JSON as a tick count. The day helpers build on Today, which cuts a time down to midnight, and
 * ChangeDay, which moves from there by whole days. The remaining-time and week checks measure
 * against such midnights, so they follow calendar boundaries rather than elapsed spans of 24 hours
 * or seven days.
 */
#include "data/DateTimeExtensions.h"

#include <nlohmann/json.hpp>

namespace Tamri::DateTimeExtensions {

using engine::DateTime;
using engine::DateTimeKind;
using engine::DayOfWeek;

const int64_t JsonData::MinValue = DateTime::MinValue().Ticks();
const int64_t JsonData::MaxValue = DateTime::MaxValue().Ticks();

std::string ToStringKorean(DayOfWeek day) {
    switch (day) {
    case DayOfWeek::Sunday: return "일";
    case DayOfWeek::Monday: return "월";
    case DayOfWeek::Tuesday: return "화";
    case DayOfWeek::Wednesday: return "수";
    case DayOfWeek::Thursday: return "목";
    case DayOfWeek::Friday: return "금";
    case DayOfWeek::Saturday: return "토";
    }
    return {};
}

// Zero-based position in a Monday-first week, whereas DateNumber counts from 1; -1 marks a value
// outside the week.
int ToIndex(DayOfWeek day) {
    switch (day) {
    case DayOfWeek::Sunday: return 6;
    case DayOfWeek::Monday: return 0;
    case DayOfWeek::Tuesday: return 1;
    case DayOfWeek::Wednesday: return 2;
    case DayOfWeek::Thursday: return 3;
    case DayOfWeek::Friday: return 4;
    case DayOfWeek::Saturday: return 5;
    }
    return -1;
}

int DateNumber(DayOfWeek day) {
    if (day == DayOfWeek::Sunday) return 7;
    return static_cast<int>(day); // Monday 1 ... Saturday 6, anything else itself
}

// Sunday ranks highest here, as 7, so it is greater than Saturday.
bool IsGreater(DayOfWeek a, DayOfWeek b) { return DateNumber(a) > DateNumber(b); }

// The result is marked UTC whatever kind the input has; the date itself is not converted.
DateTime Today(const DateTime& t) { return DateTime(t.Date().Ticks(), DateTimeKind::Utc); }
DateTime Tommorow(const DateTime& t) { return ChangeDay(t, 1); }
DateTime Yesterday(const DateTime& t) { return ChangeDay(t, -1); }
DateTime ChangeDay(const DateTime& t, int n) { return Today(t).AddDays(n); }

// Negative once the destination lies in the past.
float RemainSeconds(const DateTime& now, const DateTime& destination) {
    return static_cast<float>((destination - now).TotalSeconds());
}

float RemainSecondsUntilTomorrow(const DateTime& now) { return RemainSeconds(now, Tommorow(now)); }

float RemainSecondsUntilNextWeek(const DateTime& now) {
    DateTime tomorrow = Tommorow(now);
    // Days from tomorrow to the next Monday. On a Wednesday, tomorrow is Thursday and 4 more days
    // reach Monday; on a Sunday, tomorrow already is that Monday.
    int extra = 0;
    switch (tomorrow.DayOfWeek()) {
    case DayOfWeek::Monday: extra = 0; break;
    case DayOfWeek::Sunday: extra = 1; break;
    case DayOfWeek::Tuesday: extra = 6; break;
    case DayOfWeek::Wednesday: extra = 5; break;
    case DayOfWeek::Thursday: extra = 4; break;
    case DayOfWeek::Friday: extra = 3; break;
    case DayOfWeek::Saturday: extra = 2; break;
    }
    return RemainSeconds(now, tomorrow.AddDays(extra));
}

bool HasDayPassed(const DateTime& before, const DateTime& after) {
    // The day number alone is not enough: 5 March and 5 April share it, and the span of a day or
    // more tells them apart.
    return !((after - before).TotalDays() < 1.0 && before.Day() == after.Day());
}

bool HasWeekPassed(const DateTime& before, const DateTime& after) {
    double d = (after - before).TotalDays();
    if (d < 1.0 && before.Day() == after.Day()) return false;
    // Days from before's date to the following Monday: 5 from a Wednesday, and a full 7 from a
    // Monday, whose own week has just begun.
    int k = 7;
    switch (before.DayOfWeek()) {
    case DayOfWeek::Sunday: k = 1; break;
    case DayOfWeek::Monday: k = 7; break;
    case DayOfWeek::Tuesday: k = 6; break;
    case DayOfWeek::Wednesday: k = 5; break;
    case DayOfWeek::Thursday: k = 4; break;
    case DayOfWeek::Friday: k = 3; break;
    case DayOfWeek::Saturday: k = 2; break;
    }
    DateTime boundary = ChangeDay(before, k);
    return d > (boundary - before).TotalDays();
}

// Compares calendar months, not length: 31 January to 1 February counts, 1 to 31 January does not.
bool HasMonthPassed(const DateTime& before, const DateTime& after) {
    if (after.Year() > before.Year()) return true;
    return after.Year() == before.Year() && after.Month() > before.Month();
}

namespace {
DateTime FirstMonday(const DateTime& first) {
    int w = static_cast<int>(first.DayOfWeek());
    // Monday is 1, giving 7 % 7 = 0 days to add; Tuesday is 2, giving 6.
    return first.AddDays((8 - w) % 7);
}
} // namespace

int WeekNumberOfMonth(const DateTime& date) {
    DateTime day = date.Date();
    DateTime first(day.Year(), day.Month(), 1, day.Kind());
    DateTime monday = FirstMonday(first);
    // Days ahead of the month's first Monday belong to the last week of the previous month. If the
    // 1st is a Wednesday, the first Monday is the 6th, so the 3rd is counted from the previous
    // month's first Monday, while the 14th gives 8 / 7 + 1 = 2.
    if (monday > day) {
        first = first.AddMonths(-1);
        monday = FirstMonday(first);
    }
    return static_cast<int>((day - monday).Days()) / 7 + 1;
}

// Ticks outside the DateTime range are clamped to its nearest end.
JsonData::operator DateTime() const {
    if (value < MinValue) return DateTime::MinValue();
    if (value > MaxValue) return DateTime::MaxValue();
    return DateTime(value, DateTimeKind::Unspecified);
}

void to_json(nlohmann::json& j, const JsonData& d) { j = nlohmann::json{{"value", d.value}}; }

void from_json(const nlohmann::json& j, JsonData& d) {
    // Reset first, so a non-object, a missing key or a non-integer value yields 0 instead of
    // keeping the old ticks.
    d.value = 0;
    if (!j.is_object()) return;
    auto it = j.find("value");
    if (it != j.end() && it->is_number_integer()) d.value = it->get<int64_t>();
}

} // namespace Tamri::DateTimeExtensions
