/*
 * Checks the calendar arithmetic, conversions and text forms of DateTime and TimeSpan against
 * fixed values. Both count ticks of 100 nanoseconds, DateTime from the start of year 1, and
 * results past either end saturate instead of wrapping. The file-time case also replaces the
 * static clock and local offset, which outlive a test, so it has to put them back before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/DateTime.h"

using namespace engine;

struct KnownDate {
    int y, m, d;
    int64_t ticks; // -1: not checked
    DayOfWeek dow;
    int dayOfYear;
};

TEST(DateTime, CalendarFieldsOfKnownDates) {
    // The rows sit around the leap-year rules. 1900 is no leap year, so March 1 is day 31 + 28 + 1
    // = 60, the same number as February 29 in 2024; 2000 is one and has 366 days.
    const KnownDate table[] = {
        {1, 1, 1, 0, DayOfWeek::Monday, 1},
        {1601, 1, 1, 504'911'232'000'000'000, DayOfWeek::Monday, 1},
        {1900, 3, 1, -1, DayOfWeek::Thursday, 60},
        {1970, 1, 1, 621'355'968'000'000'000, DayOfWeek::Thursday, 1},
        {2000, 1, 1, 630'822'816'000'000'000, DayOfWeek::Saturday, 1},
        {2000, 12, 31, -1, DayOfWeek::Sunday, 366},
        {2023, 12, 31, -1, DayOfWeek::Sunday, 365},
        {2024, 2, 29, -1, DayOfWeek::Thursday, 60},
        {9999, 12, 31, -1, DayOfWeek::Friday, 365},
    };
    for (const auto& k : table) {
        SCOPED_TRACE(std::to_string(k.y) + "-" + std::to_string(k.m) + "-" + std::to_string(k.d));
        const DateTime dt(k.y, k.m, k.d, 13, 45, 30, 250);
        // Zero is a real count, that of the first row, so only negative values skip the check.
        if (k.ticks >= 0) {
            EXPECT_EQ(DateTime(k.y, k.m, k.d).Ticks(), k.ticks);
        }
        EXPECT_EQ(dt.Year(), k.y);
        EXPECT_EQ(dt.Month(), k.m);
        EXPECT_EQ(dt.Day(), k.d);
        EXPECT_EQ(dt.Hour(), 13);
        EXPECT_EQ(dt.Minute(), 45);
        EXPECT_EQ(dt.Second(), 30);
        EXPECT_EQ(dt.Millisecond(), 250);
        EXPECT_EQ(dt.DayOfWeek(), k.dow);
        EXPECT_EQ(dt.DayOfYear(), k.dayOfYear);
        EXPECT_EQ(dt.Date(), DateTime(k.y, k.m, k.d));
    }
    // A millisecond holds 10,000 ticks, so 9999 more after .999 give the last tick of year 9999.
    EXPECT_EQ(DateTime::MaxValue().Ticks(), DateTime(9999, 12, 31, 23, 59, 59, 999).Ticks() + 9999);
    EXPECT_EQ(DateTime(2023, 2, 29), DateTime::MinValue()) << "an invalid date gives the minimum";
    EXPECT_EQ(DateTime::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DateTime::DaysInMonth(2000, 2), 29);
    // A month outside 1 to 12 has no days, rather than being an error.
    EXPECT_EQ(DateTime::DaysInMonth(2024, 13), 0);
}

TEST(DateTime, AddMonthsKeepsTheDayOrTakesTheLastOne) {
    struct Case {
        DateTime from;
        int months;
        DateTime to;
    };
    // A day the target month lacks becomes its last day, and the time of day stays. Months carry
    // across years: January 2024 minus 13 is December 2022. The last two rows leave the range and
    // stop at its ends.
    const Case cases[] = {
        {DateTime(2024, 1, 31, 10, 0, 0), 1, DateTime(2024, 2, 29, 10, 0, 0)},
        {DateTime(2023, 1, 31), 1, DateTime(2023, 2, 28)},
        {DateTime(2024, 3, 31), -1, DateTime(2024, 2, 29)},
        {DateTime(2024, 2, 29), 12, DateTime(2025, 2, 28)},
        {DateTime(2024, 11, 15), 3, DateTime(2025, 2, 15)},
        {DateTime(2024, 1, 15), -13, DateTime(2022, 12, 15)},
        {DateTime(9999, 12, 1), 1, DateTime::MaxValue()},
        {DateTime(1, 1, 1), -1, DateTime::MinValue()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.from.AddMonths(c.months), c.to) << c.from.ToIsoString() << " + " << c.months;
    EXPECT_EQ(DateTime(2024, 2, 29).AddYears(1), DateTime(2025, 2, 28));
}

TEST(DateTime, ArithmeticSaturatesAtTheEnds) {
    EXPECT_EQ(DateTime::MaxValue().AddDays(1), DateTime::MaxValue());
    EXPECT_EQ(DateTime::MinValue().AddSeconds(-1), DateTime::MinValue());
    EXPECT_EQ(DateTime::MinValue().AddTicks(INT64_MIN), DateTime::MinValue());
    // 1e300 days do not fit in 64-bit ticks, so the limit has to apply before the conversion to an
    // integer.
    EXPECT_EQ(DateTime(2000, 1, 1).AddDays(1e300), DateTime::MaxValue());
    EXPECT_EQ((TimeSpan::MaxValue() + TimeSpan(1)).Ticks(), INT64_MAX);
    // The positive of INT64_MIN is one more than INT64_MAX, so the duration stops at the maximum.
    EXPECT_EQ(TimeSpan::MinValue().Duration().Ticks(), INT64_MAX);
    const DateTime a(2024, 3, 1), b(2024, 2, 28, 12, 0, 0);
    // 2024 has a February 29: 12 hours are left of the 28th, plus 24 for the 29th.
    EXPECT_DOUBLE_EQ((a - b).TotalHours(), 36.0);
    EXPECT_EQ(b + (a - b), a);
    EXPECT_TRUE(b < a);
    EXPECT_EQ(DateTime(2000, 1, 1).AddSeconds(1.5).Millisecond(), 500);
}

TEST(DateTime, FileTimeUnixTimeAndLocalOffset) {
    const DateTime utc(2000, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc);
    // File time counts ticks from 1601, so this is the 2000 row of the table above minus the 1601
    // row.
    EXPECT_EQ(utc.ToFileTimeUtc(), 125'911'584'000'000'000);
    EXPECT_EQ(DateTime::FromFileTimeUtc(125'911'584'000'000'000), utc);
    // Values before 1601 are held at that date, here and in the opposite direction below.
    EXPECT_EQ(DateTime::FromFileTimeUtc(-5), DateTime(1601, 1, 1));
    EXPECT_EQ(DateTime(1500, 1, 1).ToFileTimeUtc(), 0);
    EXPECT_EQ(utc.ToUnixSeconds(), 946'684'800);
    EXPECT_EQ(DateTime::FromUnixSeconds(946'684'800), utc);
    // Half a second before 1970 is -0.5, which rounds down to -1 and not towards zero.
    EXPECT_EQ(DateTime(1969, 12, 31, 23, 59, 59, 500, DateTimeKind::Utc).ToUnixSeconds(), -1);

    DateTime::SetLocalOffsetOverride(TimeSpan(9, 0, 0));
    const DateTime local = utc.ToLocalTime();
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    EXPECT_EQ(local.Hour(), 9);
    EXPECT_EQ(local.ToUniversalTime(), utc);
    // A local value is taken back to UTC first; its own ticks are nine hours ahead.
    EXPECT_EQ(local.ToFileTimeUtc(), utc.ToFileTimeUtc());

    DateTime::SetClockOverride([] { return DateTime(2024, 5, 6, 23, 30, 0); });
    EXPECT_EQ(DateTime::UtcNow(), DateTime(2024, 5, 6, 23, 30, 0));
    EXPECT_EQ(DateTime::UtcNow().Kind(), DateTimeKind::Utc);
    // 23:30 UTC plus nine hours is 08:30 on the 7th.
    EXPECT_EQ(DateTime::Today(), DateTime(2024, 5, 7)) << "local midnight after the offset";
    DateTime::SetClockOverride(nullptr);
    DateTime::SetLocalOffsetOverride(std::nullopt);
    EXPECT_GT(DateTime::UtcNow().Year(), 2000);
}

TEST(DateTime, IsoTextRoundTripsAndBadTextIsRefused) {
    // 10 ms are 100,000 ticks; with 1234 more the seven-digit fraction reads 0101234.
    const DateTime dt = DateTime(2024, 2, 29, 7, 8, 9, 10, DateTimeKind::Utc).AddTicks(1234);
    EXPECT_EQ(dt.ToIsoString(), "2024-02-29T07:08:09.0101234Z");
    const auto back = DateTime::Parse(dt.ToIsoString());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, dt);
    EXPECT_EQ(back->Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::Parse("2024-02-29"), DateTime(2024, 2, 29));
    EXPECT_EQ(DateTime::Parse("2024-02-29 23:59"), DateTime(2024, 2, 29, 23, 59, 0));
    // In turn: empty, a day the month lacks, month 13, a one-digit month, hour 25, trailing text,
    // a point without digits, and year 0.
    for (const char* bad : {"", "2024-02-30", "2024-13-01", "2024-1-01", "2024-01-01T25:00", "2024-01-01x",
                            "2024-01-01T10:00:00.", "0000-01-01"})
        EXPECT_FALSE(DateTime::Parse(bad)) << bad;
}

TEST(TimeSpan, PartsTotalsAndText) {
    const TimeSpan s(1, 2, 3, 4, 5);
    EXPECT_EQ(s.Days(), 1);
    EXPECT_EQ(s.Hours(), 2);
    EXPECT_EQ(s.Minutes(), 3);
    EXPECT_EQ(s.Seconds(), 4);
    EXPECT_EQ(s.Milliseconds(), 5);
    EXPECT_EQ(s.ToString(), "1.02:03:04.0050000");
    EXPECT_EQ((-s).ToString(), "-1.02:03:04.0050000");
    // Each part carries the sign of the whole span.
    EXPECT_EQ((-s).Hours(), -2);
    // Ninety seconds carry into the minutes; zero days and a zero fraction are left out of the
    // text.
    EXPECT_EQ(TimeSpan(0, 0, 90).ToString(), "00:01:30");
    EXPECT_DOUBLE_EQ(TimeSpan::FromMinutes(90).TotalHours(), 1.5);
    EXPECT_EQ(TimeSpan::FromSeconds(std::nan("")).Ticks(), 0);
    // About 2.1 billion hours at 36 billion ticks each exceed 64 bits.
    EXPECT_EQ(TimeSpan(INT32_MAX, 0, 0).Ticks(), INT64_MAX) << "saturates";
    EXPECT_EQ(TimeSpan(100000, 0, 0).TotalHours(), 100000.0);
}
