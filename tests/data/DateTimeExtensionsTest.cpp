/*
 * Pins down calendar arithmetic on DateTime: weekday numbering, midnights, seconds left to a
 * boundary, whether a day, week or month has turned, and the tick wrapper stored as JSON. One rule
 * runs through the tests: a week goes from Monday to Sunday, so Sunday ranks last, the countdown
 * to the next week ends at Monday 00:00, and a Sunday on the 1st counts with the month before. The
 * times are fixed literals, so no result depends on the machine's clock, and the tests share no
 * state.
 */
#include "data/DateTimeExtensions.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "data/ConstantsText.h"

using namespace Tamri;
using engine::DateTime;
using engine::DateTimeKind;
using engine::DayOfWeek;
namespace dte = Tamri::DateTimeExtensions;

namespace {
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime(y, mo, d, h, mi, s); }
} // namespace

TEST(DateTimeExtensions, WeekdayTables) {
    // The index counts from Monday as 0 and the number from Monday as 1, so Sunday is 6 and 7. The
    // last row is a value outside the enum: the texts come back empty and the index is -1, but the
    // number is the raw value, 9.
    struct Row {
        DayOfWeek day;
        const char* korean;
        int index, number;
        const char* shortId;
        const char* id;
    } rows[] = {
        {DayOfWeek::Sunday, "일", 6, 7, "TXT_SUN", "TXT_SUNDAY"},
        {DayOfWeek::Monday, "월", 0, 1, "TXT_MON", "TXT_MONDAY"},
        {DayOfWeek::Tuesday, "화", 1, 2, "TXT_TUE", "TXT_TUESDAY"},
        {DayOfWeek::Wednesday, "수", 2, 3, "TXT_WED", "TXT_WEDNESDAY"},
        {DayOfWeek::Thursday, "목", 3, 4, "TXT_THU", "TXT_THURSDAY"},
        {DayOfWeek::Friday, "금", 4, 5, "TXT_FRI", "TXT_FRIDAY"},
        {DayOfWeek::Saturday, "토", 5, 6, "TXT_SAT", "TXT_SATURDAY"},
        {static_cast<DayOfWeek>(9), "", -1, 9, "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.day));
        EXPECT_EQ(dte::ToStringKorean(r.day), r.korean);
        EXPECT_EQ(dte::ToIndex(r.day), r.index);
        EXPECT_EQ(dte::DateNumber(r.day), r.number);
        EXPECT_EQ(Constants::Text::GetDayShort(r.day), r.shortId);
        EXPECT_EQ(Constants::Text::GetDay(r.day), r.id);
    }
    // Ranking follows the Monday-first number, 7 against 6 here.
    EXPECT_TRUE(dte::IsGreater(DayOfWeek::Sunday, DayOfWeek::Saturday));
    EXPECT_FALSE(dte::IsGreater(DayOfWeek::Monday, DayOfWeek::Tuesday));
}

TEST(DateTimeExtensions, MidnightsAreUtc) {
    // A Local input shows that the calendar date is kept and only relabelled as UTC midnight, with
    // no shift by a zone offset. The leap day makes the steps cross a month end both ways.
    DateTime t(2024, 2, 29, 15, 45, 10, 0, DateTimeKind::Local);
    EXPECT_EQ(dte::Today(t), At(2024, 2, 29));
    EXPECT_EQ(dte::Today(t).Kind(), DateTimeKind::Utc);
    EXPECT_EQ(dte::Tommorow(t), At(2024, 3, 1));
    EXPECT_EQ(dte::Yesterday(t), At(2024, 2, 28));
    EXPECT_EQ(dte::ChangeDay(t, -29), At(2024, 1, 31));
}

TEST(DateTimeExtensions, RemainingSeconds) {
    DateTime sundayNoon = At(2024, 3, 10, 12); // a Sunday
    // The sums below rest on this weekday, so the test stops here if it is wrong.
    ASSERT_EQ(sundayNoon.DayOfWeek(), DayOfWeek::Sunday);
    EXPECT_FLOAT_EQ(dte::RemainSecondsUntilNextWeek(sundayNoon), 43200.0f);
    EXPECT_FLOAT_EQ(dte::RemainSecondsUntilNextWeek(At(2024, 3, 11, 12)), 6.5f * 86400.0f);
    // Saturday 00:00 leaves two whole days, Saturday and Sunday, before Monday.
    EXPECT_FLOAT_EQ(dte::RemainSecondsUntilNextWeek(At(2024, 3, 16, 0)), 2.0f * 86400.0f); // Saturday
    EXPECT_FLOAT_EQ(dte::RemainSecondsUntilTomorrow(At(2024, 3, 10, 23, 59, 0)), 60.0f);
    // The result is the second time minus the first and is not clamped at zero.
    EXPECT_FLOAT_EQ(dte::RemainSeconds(At(2024, 3, 10, 0, 0, 10), At(2024, 3, 10)), -10.0f);
}

// Going back in time differs by helper: another date counts as a passed day even when it is
// earlier, while an earlier month does not count as passed. The week boundary is strict: from
// Sunday 10:00, exactly 14 hours reach Monday 00:00 and give false, one second more gives true.
TEST(DateTimeExtensions, PassedDaysWeeksAndMonths) {
    struct Row {
        const char* what;
        bool (*fn)(const DateTime&, const DateTime&);
        DateTime before, after;
        bool expected;
    } rows[] = {
        {"day: 23:00 to 01:00 the next day", dte::HasDayPassed, At(2024, 3, 10, 23), At(2024, 3, 11, 1), true},
        {"day: 01:00 to 23:00 the same day", dte::HasDayPassed, At(2024, 3, 10, 1), At(2024, 3, 10, 23), false},
        {"day: 36 hours", dte::HasDayPassed, At(2024, 3, 10, 0), At(2024, 3, 11, 12), true},
        {"day: back to another day", dte::HasDayPassed, At(2024, 3, 10, 1), At(2024, 3, 9, 23), true},
        {"day: back on the same day", dte::HasDayPassed, At(2024, 3, 10, 12), At(2024, 3, 10, 1), false},
        {"day: one month later, same day", dte::HasDayPassed, At(2024, 3, 10), At(2024, 4, 10), true},
        {"week: Sunday 10:00 to Monday 00:00", dte::HasWeekPassed, At(2024, 3, 10, 10), At(2024, 3, 11, 0), false},
        {"week: Sunday 10:00 to Monday 00:00:01", dte::HasWeekPassed, At(2024, 3, 10, 10), At(2024, 3, 11, 0, 0, 1),
         true},
        {"week: Monday to the next Monday", dte::HasWeekPassed, At(2024, 3, 11, 10), At(2024, 3, 18, 10), true},
        {"week: Monday to Sunday", dte::HasWeekPassed, At(2024, 3, 11, 10), At(2024, 3, 17, 23), false},
        {"week: same day", dte::HasWeekPassed, At(2024, 3, 11, 1), At(2024, 3, 11, 23), false},
        {"month: 15 Dec to 2 Jan", dte::HasMonthPassed, At(2023, 12, 15), At(2024, 1, 2), true},
        {"month: 2 Jan to 15 Dec", dte::HasMonthPassed, At(2024, 1, 2), At(2024, 12, 15), true},
        {"month: 15 May to 2 May next year", dte::HasMonthPassed, At(2024, 5, 15), At(2025, 5, 2), true},
        {"month: 15 May to 20 May", dte::HasMonthPassed, At(2024, 5, 15), At(2024, 5, 20), false},
        {"month: back a month", dte::HasMonthPassed, At(2024, 5, 15), At(2024, 4, 20), false},
    };
    for (const auto& r : rows) EXPECT_EQ(r.fn(r.before, r.after), r.expected) << r.what;
}

TEST(DateTimeExtensions, WeekNumberOfMonth) {
    // April 2024 starts on a Monday; September 2024 starts on a Sunday.
    EXPECT_EQ(dte::WeekNumberOfMonth(At(2024, 4, 1, 9)), 1);
    // The hour does not matter: late on Sunday the 7th is still week 1.
    EXPECT_EQ(dte::WeekNumberOfMonth(At(2024, 4, 7, 23)), 1);
    EXPECT_EQ(dte::WeekNumberOfMonth(At(2024, 4, 8)), 2);
    // Mondays fall on 1, 8, 15, 22 and 29 April, so the 30th is in week 5.
    EXPECT_EQ(dte::WeekNumberOfMonth(At(2024, 4, 30)), 5);
    // Sunday 1 September belongs to the last week of August (first Monday 5 August): week 4.
    EXPECT_EQ(dte::WeekNumberOfMonth(At(2024, 9, 1)), 4);
    EXPECT_EQ(dte::WeekNumberOfMonth(At(2024, 9, 2)), 1);
    // 1 January 2024 is a Monday; 31 December 2023 is a Sunday in the week of 25 December (week 4).
    EXPECT_EQ(dte::WeekNumberOfMonth(At(2024, 1, 1)), 1);
    EXPECT_EQ(dte::WeekNumberOfMonth(At(2023, 12, 31)), 4);
}

TEST(DateTimeExtensions, JsonDataConversions) {
    // Ticks out of range are clamped to the nearest limit by the time a DateTime comes out, rather
    // than raising.
    DateTime min = dte::JsonData(-1);
    EXPECT_EQ(min.Ticks(), 0);
    DateTime max = dte::JsonData(INT64_MAX);
    EXPECT_EQ(max.Ticks(), DateTime::MaxTicks);
    EXPECT_EQ(dte::JsonData::MinValue, 0);
    EXPECT_EQ(dte::JsonData::MaxValue, DateTime::MaxTicks);

    DateTime d(2025, 1, 2, 3, 4, 5, 6, DateTimeKind::Utc);
    dte::JsonData j = d;
    DateTime back = j;
    EXPECT_EQ(back.Ticks(), d.Ticks());
    // Only the ticks are carried, so the UTC label is lost on the way back.
    EXPECT_EQ(back.Kind(), DateTimeKind::Unspecified);

    nlohmann::json text = j;
    EXPECT_EQ(text, nlohmann::json::parse(R"({"value": )" + std::to_string(d.Ticks()) + "}"));
    EXPECT_EQ(text.get<dte::JsonData>().value, d.Ticks());
    // A value of the wrong JSON type reads as 0 ticks instead of throwing.
    EXPECT_EQ(nlohmann::json::parse(R"({"value": "x"})").get<dte::JsonData>().value, 0);
}
