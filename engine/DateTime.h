#pragma once
// Dates and times as 100 ns ticks since 0001-01-01 00:00:00 (proleptic Gregorian calendar),
// with a kind (UTC, local or unspecified), and time spans in the same ticks.
// Arithmetic that would leave the range saturates at MinValue / MaxValue.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace engine {

class TimeSpan {
public:
    static constexpr int64_t TicksPerMillisecond = 10'000;
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerMinute = 600'000'000;
    static constexpr int64_t TicksPerHour = 36'000'000'000;
    static constexpr int64_t TicksPerDay = 864'000'000'000;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t ticks) : m_ticks(ticks) {}
    TimeSpan(int hours, int minutes, int seconds);
    TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds = 0);

    static TimeSpan FromTicks(int64_t t) { return TimeSpan(t); }
    static TimeSpan FromMilliseconds(double v);
    static TimeSpan FromSeconds(double v);
    static TimeSpan FromMinutes(double v);
    static TimeSpan FromHours(double v);
    static TimeSpan FromDays(double v);
    static constexpr TimeSpan Zero() { return TimeSpan(0); }
    static constexpr TimeSpan MaxValue() { return TimeSpan(INT64_MAX); }
    static constexpr TimeSpan MinValue() { return TimeSpan(INT64_MIN); }

    constexpr int64_t Ticks() const { return m_ticks; }
    int Days() const { return static_cast<int>(m_ticks / TicksPerDay); }
    int Hours() const { return static_cast<int>((m_ticks / TicksPerHour) % 24); }
    int Minutes() const { return static_cast<int>((m_ticks / TicksPerMinute) % 60); }
    int Seconds() const { return static_cast<int>((m_ticks / TicksPerSecond) % 60); }
    int Milliseconds() const { return static_cast<int>((m_ticks / TicksPerMillisecond) % 1000); }
    double TotalDays() const { return static_cast<double>(m_ticks) / TicksPerDay; }
    double TotalHours() const { return static_cast<double>(m_ticks) / TicksPerHour; }
    double TotalMinutes() const { return static_cast<double>(m_ticks) / TicksPerMinute; }
    double TotalSeconds() const { return static_cast<double>(m_ticks) / TicksPerSecond; }
    double TotalMilliseconds() const { return static_cast<double>(m_ticks) / TicksPerMillisecond; }

    TimeSpan Duration() const; // absolute value (saturating)
    TimeSpan Negate() const; // saturating
    // "[-][d.]hh:mm:ss[.fffffff]"
    std::string ToString() const;

    TimeSpan operator+(TimeSpan o) const;
    TimeSpan operator-(TimeSpan o) const;
    TimeSpan operator-() const { return Negate(); }
    TimeSpan& operator+=(TimeSpan o) { return *this = *this + o; }
    TimeSpan& operator-=(TimeSpan o) { return *this = *this - o; }
    constexpr auto operator<=>(const TimeSpan&) const = default;

private:
    int64_t m_ticks = 0;
};

enum class DayOfWeek { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };
enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

class DateTime {
public:
    static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999; // 9999-12-31 23:59:59.9999999
    static constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;
    static constexpr int64_t FileTimeEpochTicks = 504'911'232'000'000'000; // 1601-01-01

    constexpr DateTime() = default;
    // Ticks are clamped into [0, MaxTicks].
    explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    // Out-of-range fields give MinValue (use IsValidDate to check first).
    DateTime(int year, int month, int day, DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTime MinValue() { return DateTime(); }
    static DateTime MaxValue() { return DateTime(MaxTicks); }
    static DateTime UtcNow();
    static DateTime Now(); // local
    static DateTime Today(); // local midnight
    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month); // 0 for a bad month
    static bool IsValidDate(int year, int month, int day);

    int64_t Ticks() const { return m_ticks; }
    DateTimeKind Kind() const { return m_kind; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>((m_ticks / TimeSpan::TicksPerHour) % 24); }
    int Minute() const { return static_cast<int>((m_ticks / TimeSpan::TicksPerMinute) % 60); }
    int Second() const { return static_cast<int>((m_ticks / TimeSpan::TicksPerSecond) % 60); }
    int Millisecond() const { return static_cast<int>((m_ticks / TimeSpan::TicksPerMillisecond) % 1000); }
    engine::DayOfWeek DayOfWeek() const;
    int DayOfYear() const; // 1..366
    DateTime Date() const; // midnight of the same day, same kind
    TimeSpan TimeOfDay() const { return TimeSpan(m_ticks % TimeSpan::TicksPerDay); }

    DateTime AddTicks(int64_t t) const;
    DateTime Add(TimeSpan s) const { return AddTicks(s.Ticks()); }
    DateTime AddMilliseconds(double v) const;
    DateTime AddSeconds(double v) const;
    DateTime AddMinutes(double v) const;
    DateTime AddHours(double v) const;
    DateTime AddDays(double v) const;
    // Same day of month where it exists, otherwise the last day of that month.
    DateTime AddMonths(int months) const;
    DateTime AddYears(int years) const;

    DateTime ToUniversalTime() const; // Local -> UTC by the local offset; UTC and unspecified stay
    DateTime ToLocalTime() const; // UTC and unspecified -> local; Local stays
    DateTime SpecifyKind(DateTimeKind k) const { return DateTime(m_ticks, k); }

    // Windows file time: 100 ns since 1601-01-01 UTC. Dates before 1601 give 0.
    int64_t ToFileTimeUtc() const;
    static DateTime FromFileTimeUtc(int64_t fileTime);
    // Unix time in seconds (UTC). The result is clamped into the range.
    int64_t ToUnixSeconds() const;
    static DateTime FromUnixSeconds(int64_t seconds);
    static DateTime FromUnixMilliseconds(int64_t ms);

    // "yyyy-MM-ddTHH:mm:ss.fffffff" plus "Z" for UTC (round trip with Parse).
    std::string ToIsoString() const;
    // Reads "yyyy-MM-dd", "yyyy-MM-dd HH:mm[:ss[.f...]]" or with a "T", optional "Z" (UTC).
    static std::optional<DateTime> Parse(const std::string& text);

    // Tests: a clock that replaces the system's UTC reading (none restores it), and a fixed local
    // offset from UTC (none: the system time zone).
    static void SetClockOverride(std::function<DateTime()> utcNow);
    static void SetLocalOffsetOverride(std::optional<TimeSpan> offset);
    // Offset of local time from UTC at the given UTC moment.
    static TimeSpan LocalOffset(const DateTime& utc);

    // Kind is not compared (as the ticks alone define the order).
    bool operator==(const DateTime& o) const { return m_ticks == o.m_ticks; }
    auto operator<=>(const DateTime& o) const { return m_ticks <=> o.m_ticks; }
    DateTime operator+(TimeSpan s) const { return AddTicks(s.Ticks()); }
    DateTime operator-(TimeSpan s) const;
    TimeSpan operator-(const DateTime& o) const { return TimeSpan(m_ticks - o.m_ticks); }
    DateTime& operator+=(TimeSpan s) { return *this = *this + s; }
    DateTime& operator-=(TimeSpan s) { return *this = *this - s; }

private:
    static int64_t DateToTicks(int year, int month, int day); // -1 when invalid
    void GetDate(int& year, int& month, int& day) const;
    int64_t m_ticks = 0;
    DateTimeKind m_kind = DateTimeKind::Unspecified;
};

} // namespace engine
