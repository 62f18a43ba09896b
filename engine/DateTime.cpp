/*
 * Converts between calendar dates, tick counts, Unix and Windows file times and text, with tick
 * sums widened to 128 bits where they could overflow. Calendar fields go through DateToTicks on
 * the way in and GetDate on the way out, both resting on a day count relative to 1970. Values
 * computed as ticks pass through the clamping DateTime constructor, so a DateTime stays within
 * years 1 to 9999. Conversions between local time and UTC meet in LocalOffset, which in turn needs
 * Unix seconds of a UTC moment. Two process-wide overrides can replace the system clock and the
 * zone offset.
 */
#include "engine/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace engine {

namespace {
using i128 = __int128;

int64_t Saturate(i128 v) {
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return static_cast<int64_t>(v);
}

int64_t SatAdd(int64_t a, int64_t b) { return Saturate(static_cast<i128>(a) + b); }

// Ticks from a value in some unit, rounded to the nearest tick; saturating, NaN gives 0.
int64_t TicksFrom(double v, double ticksPerUnit) {
    // NaN has to be caught first, because it would fail both range comparisons below and reach
    // llround. Infinities need no case of their own: they satisfy one of those comparisons and
    // saturate.
    if (std::isnan(v)) return 0;
    const long double t = static_cast<long double>(v) * ticksPerUnit;
    if (t >= 9.2233720368547758e18L) return INT64_MAX;
    if (t <= -9.2233720368547758e18L) return INT64_MIN;
    return static_cast<int64_t>(std::llround(static_cast<double>(t)));
}

// Days since 1970-01-01 of a proleptic Gregorian date (after H. Hinnant's civil algorithms).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of a year.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 to make the 400-year
    // era round down.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the March-based year: 1 March gives 0 and 1 January gives 306. For 1970-01-01, y is
    // 1969, era 4, yoe 369 and doe 135080, so 4 * 146097 + 135080 - 719468 is 0.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil: it undoes the same March-based eras, so the constants of the two must
// change together.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. On the last day of an era, doe 146096, this
    // is (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would give year 400, outside
    // the era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March as 0, so 10 and 11 are January and February, which the next line
    // moves back into the following calendar year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

constexpr int64_t kDaysTo1970 = 719162; // days from 0001-01-01 to 1970-01-01

// Empty means the system clock, and an empty g_offset means the system time zone. Neither is
// guarded by a lock, so set them before other threads ask for the time.
std::function<DateTime()> g_clock;
std::optional<TimeSpan> g_offset;
} // namespace

// ---------------------------------------------------------------- TimeSpan

TimeSpan::TimeSpan(int hours, int minutes, int seconds)
    : m_ticks(
          Saturate((static_cast<i128>(hours) * 3600 + static_cast<i128>(minutes) * 60 + seconds) * TicksPerSecond)) {}

// Parts may have mixed signs, as they are simply summed: 1 hour and -30 minutes make 30 minutes.
// Saturation is applied once, to the final sum, so large parts that cancel out still give the
// exact result.
TimeSpan::TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds)
    : m_ticks(Saturate((static_cast<i128>(days) * 86400 + static_cast<i128>(hours) * 3600 +
                        static_cast<i128>(minutes) * 60 + seconds) *
                           TicksPerSecond +
                       static_cast<i128>(milliseconds) * TicksPerMillisecond)) {}

TimeSpan TimeSpan::FromMilliseconds(double v) { return TimeSpan(TicksFrom(v, TicksPerMillisecond)); }
TimeSpan TimeSpan::FromSeconds(double v) { return TimeSpan(TicksFrom(v, TicksPerSecond)); }
TimeSpan TimeSpan::FromMinutes(double v) { return TimeSpan(TicksFrom(v, TicksPerMinute)); }
TimeSpan TimeSpan::FromHours(double v) { return TimeSpan(TicksFrom(v, TicksPerHour)); }
TimeSpan TimeSpan::FromDays(double v) { return TimeSpan(TicksFrom(v, TicksPerDay)); }

TimeSpan TimeSpan::Duration() const { return m_ticks < 0 ? Negate() : *this; }
// INT64_MIN has no positive counterpart in 64 bits, so it becomes INT64_MAX; negating that again
// gives INT64_MIN + 1, not the start value.
TimeSpan TimeSpan::Negate() const { return TimeSpan(m_ticks == INT64_MIN ? INT64_MAX : -m_ticks); }
TimeSpan TimeSpan::operator+(TimeSpan o) const { return TimeSpan(SatAdd(m_ticks, o.m_ticks)); }
TimeSpan TimeSpan::operator-(TimeSpan o) const { return TimeSpan(Saturate(static_cast<i128>(m_ticks) - o.m_ticks)); }

std::string TimeSpan::ToString() const {
    const bool neg = m_ticks < 0;
    // Negated in 128 bits because the magnitude of INT64_MIN fits in uint64_t but not in int64_t.
    const uint64_t t = neg ? static_cast<uint64_t>(-(static_cast<i128>(m_ticks))) : static_cast<uint64_t>(m_ticks);
    const uint64_t days = t / TicksPerDay;
    const unsigned h = static_cast<unsigned>((t / TicksPerHour) % 24);
    const unsigned m = static_cast<unsigned>((t / TicksPerMinute) % 60);
    const unsigned s = static_cast<unsigned>((t / TicksPerSecond) % 60);
    const unsigned f = static_cast<unsigned>(t % TicksPerSecond);
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%s", neg ? "-" : "");
    // The day part and the fraction appear only when nonzero: minus 90061.5 seconds prints as
    // "-1.01:01:01.5000000".
    if (days) n += std::snprintf(buf + n, sizeof buf - n, "%llu.", static_cast<unsigned long long>(days));
    n += std::snprintf(buf + n, sizeof buf - n, "%02u:%02u:%02u", h, m, s);
    if (f) std::snprintf(buf + n, sizeof buf - n, ".%07u", f);
    return buf;
}

// ---------------------------------------------------------------- DateTime

DateTime::DateTime(int64_t ticks, DateTimeKind kind)
    : m_ticks(ticks < 0 ? 0 : (ticks > MaxTicks ? MaxTicks : ticks)), m_kind(kind) {}

DateTime::DateTime(int year, int month, int day, DateTimeKind kind) : DateTime(year, month, day, 0, 0, 0, 0, kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTimeKind kind)
    : m_kind(kind) {
    const int64_t d = DateToTicks(year, month, day);
    if (d < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999) {
        // Only the ticks fall back to zero; the requested kind is kept.
        m_ticks = 0;
        return;
    }
    m_ticks = d + hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute +
              second * TimeSpan::TicksPerSecond + millisecond * TimeSpan::TicksPerMillisecond;
}

bool DateTime::IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DateTime::DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool DateTime::IsValidDate(int y, int m, int d) {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

int64_t DateTime::DateToTicks(int y, int m, int d) {
    if (!IsValidDate(y, m, d)) return -1;
    return (DaysFromCivil(y, m, d) + kDaysTo1970) * TimeSpan::TicksPerDay;
}

// Plain division is enough here because the constructors keep m_ticks from going negative.
void DateTime::GetDate(int& y, int& m, int& d) const {
    CivilFromDays(m_ticks / TimeSpan::TicksPerDay - kDaysTo1970, y, m, d);
}

int DateTime::Year() const {
    int y, m, d;
    GetDate(y, m, d);
    return y;
}
int DateTime::Month() const {
    int y, m, d;
    GetDate(y, m, d);
    return m;
}
int DateTime::Day() const {
    int y, m, d;
    GetDate(y, m, d);
    return d;
}

engine::DayOfWeek DateTime::DayOfWeek() const {
    // Day 0 gives 1, Monday in the enum; 1970-01-01 is day 719162, and 719163 % 7 is 4, Thursday.
    return static_cast<engine::DayOfWeek>((m_ticks / TimeSpan::TicksPerDay + 1) % 7); // 0001-01-01 was a Monday
}

int DateTime::DayOfYear() const {
    int y, m, d;
    GetDate(y, m, d);
    return static_cast<int>(m_ticks / TimeSpan::TicksPerDay - (DaysFromCivil(y, 1, 1) + kDaysTo1970)) + 1;
}

DateTime DateTime::Date() const { return DateTime(m_ticks - m_ticks % TimeSpan::TicksPerDay, m_kind); }

// Two limits apply in turn: SatAdd stops 64-bit overflow, then the constructor clamps to the
// calendar range. The zone is not consulted, so adding hours to a local time moves its clock
// reading by exactly that much.
DateTime DateTime::AddTicks(int64_t t) const { return DateTime(SatAdd(m_ticks, t), m_kind); }
DateTime DateTime::AddMilliseconds(double v) const { return AddTicks(TicksFrom(v, TimeSpan::TicksPerMillisecond)); }
DateTime DateTime::AddSeconds(double v) const { return AddTicks(TicksFrom(v, TimeSpan::TicksPerSecond)); }
DateTime DateTime::AddMinutes(double v) const { return AddTicks(TicksFrom(v, TimeSpan::TicksPerMinute)); }
DateTime DateTime::AddHours(double v) const { return AddTicks(TicksFrom(v, TimeSpan::TicksPerHour)); }
DateTime DateTime::AddDays(double v) const { return AddTicks(TicksFrom(v, TimeSpan::TicksPerDay)); }

DateTime DateTime::AddMonths(int months) const {
    int y, m, d;
    GetDate(y, m, d);
    // Months counted from January of year 0, so January of year 1 is 12. For 2024-01-31 plus one
    // month the total is 24289, which gives 2024 and February, and the day drops to 29.
    const int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
    if (total < 12) return DateTime(0, m_kind); // before year 1
    if (total > 9999LL * 12 + 11) return DateTime(MaxTicks, m_kind); // after year 9999
    const int ny = static_cast<int>(total / 12);
    const int nm = static_cast<int>(total % 12) + 1;
    const int nd = d < DaysInMonth(ny, nm) ? d : DaysInMonth(ny, nm);
    return DateTime(DateToTicks(ny, nm, nd) + m_ticks % TimeSpan::TicksPerDay, m_kind);
}

DateTime DateTime::AddYears(int years) const {
    // Ten thousand years already passes either end of the calendar, so this limit leaves the
    // result unchanged while keeping years * 12 within int.
    if (years > 10000) years = 10000;
    if (years < -10000) years = -10000;
    return AddMonths(years * 12);
}

DateTime DateTime::operator-(TimeSpan s) const {
    // Subtracts directly instead of adding a negated span, since negating the smallest span would
    // be off by one tick.
    return DateTime(Saturate(static_cast<i128>(m_ticks) - s.Ticks()), m_kind);
}

// Callers inside this class pass a moment that is not Local. ToUnixSeconds sends a Local one
// through ToUniversalTime, which comes back here with its ticks relabelled as Utc; that
// relabelling is what ends the recursion.
TimeSpan DateTime::LocalOffset(const DateTime& utc) {
    if (g_offset) return *g_offset;
    std::time_t t = static_cast<std::time_t>(utc.ToUnixSeconds());
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return TimeSpan::Zero();
    return TimeSpan::FromSeconds(static_cast<double>(tm.tm_gmtoff));
}

DateTime DateTime::ToUniversalTime() const {
    // Unspecified ticks are taken as UTC already and only relabelled.
    if (m_kind != DateTimeKind::Local) return DateTime(m_ticks, DateTimeKind::Utc);
    // The offset at the local moment read as UTC, refined once at the first guess.
    const DateTime guess = DateTime(m_ticks, DateTimeKind::Utc) - LocalOffset(DateTime(m_ticks, DateTimeKind::Utc));
    // The second lookup matters near a zone change. If the offset goes from +1 to +2 at 01:00 UTC,
    // local 01:30 read as UTC finds +2 and guesses 23:30; the offset there is +1, giving the right
    // 00:30.
    const DateTime utc = DateTime(m_ticks, DateTimeKind::Utc) - LocalOffset(guess);
    return DateTime(utc.m_ticks, DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
    if (m_kind == DateTimeKind::Local) return *this;
    return DateTime(SatAdd(m_ticks, LocalOffset(*this).Ticks()), DateTimeKind::Local);
}

DateTime DateTime::UtcNow() {
    // Just the ticks of the override are used; its kind is ignored and the result is marked Utc.
    if (g_clock) return DateTime(g_clock().Ticks(), DateTimeKind::Utc);
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return DateTime(UnixEpochTicks + ns / 100, DateTimeKind::Utc);
}

// Built on UtcNow and ToLocalTime, so both overrides take effect here and in Today.
DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }
DateTime DateTime::Today() { return Now().Date(); }

int64_t DateTime::ToFileTimeUtc() const {
    const int64_t t = (m_kind == DateTimeKind::Local ? ToUniversalTime() : *this).m_ticks - FileTimeEpochTicks;
    return t < 0 ? 0 : t;
}

DateTime DateTime::FromFileTimeUtc(int64_t fileTime) {
    if (fileTime < 0) fileTime = 0;
    return DateTime(SatAdd(fileTime, FileTimeEpochTicks), DateTimeKind::Utc);
}

int64_t DateTime::ToUnixSeconds() const {
    // One tick before 1970 gives -((1 + 9999999) / 10000000) = -1, and exactly one second before
    // also gives -1.
    const int64_t t = (m_kind == DateTimeKind::Local ? ToUniversalTime() : *this).m_ticks - UnixEpochTicks;
    // Floor division so that moments before 1970 round down.
    return t >= 0 ? t / TimeSpan::TicksPerSecond : -((-t + TimeSpan::TicksPerSecond - 1) / TimeSpan::TicksPerSecond);
}

DateTime DateTime::FromUnixSeconds(int64_t seconds) {
    // The product is formed in 128 bits, as seconds beyond about 9.2e11 would overflow 64 bits
    // before any clamping.
    return DateTime(Saturate(static_cast<i128>(seconds) * TimeSpan::TicksPerSecond + UnixEpochTicks),
                    DateTimeKind::Utc);
}

DateTime DateTime::FromUnixMilliseconds(int64_t ms) {
    return DateTime(Saturate(static_cast<i128>(ms) * TimeSpan::TicksPerMillisecond + UnixEpochTicks),
                    DateTimeKind::Utc);
}

std::string DateTime::ToIsoString() const {
    int y, m, d;
    GetDate(y, m, d);
    char buf[48];
    // Only Utc gets a suffix, so Parse reads a Local value back as Unspecified.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld%s", y, m, d, Hour(), Minute(), Second(),
                  static_cast<long long>(m_ticks % TimeSpan::TicksPerSecond), m_kind == DateTimeKind::Utc ? "Z" : "");
    return buf;
}

std::optional<DateTime> DateTime::Parse(const std::string& s) {
    size_t i = 0;
    // Reads exactly the given number of digits at the shared cursor i, and advances it only on
    // success.
    auto num = [&](int digits, int& out) {
        if (i + static_cast<size_t>(digits) > s.size()) return false;
        int v = 0;
        for (int k = 0; k < digits; ++k) {
            const char c = s[i + static_cast<size_t>(k)];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        i += static_cast<size_t>(digits);
        out = v;
        return true;
    };
    auto lit = [&](char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0;
    int64_t frac = 0;
    if (!num(4, y) || !lit('-') || !num(2, mo) || !lit('-') || !num(2, d)) return std::nullopt;
    if (i < s.size() && (s[i] == 'T' || s[i] == ' ')) {
        ++i;
        if (!num(2, h) || !lit(':') || !num(2, mi)) return std::nullopt;
        if (lit(':')) {
            if (!num(2, sec)) return std::nullopt;
            if (lit('.')) {
                int digits = 0;
                while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                    // Digits past the seventh are skipped, not rounded, since a tick is the finest
                    // unit.
                    if (digits < 7) {
                        frac = frac * 10 + (s[i] - '0');
                        ++digits;
                    }
                    ++i;
                }
                if (digits == 0) return std::nullopt;
                // Pads to seven places so that ".5" becomes 5000000 ticks.
                for (; digits < 7; ++digits) frac *= 10;
            }
        }
    }
    const DateTimeKind kind = lit('Z') ? DateTimeKind::Utc : DateTimeKind::Unspecified;
    // Leftover text is rejected, including a numeric offset such as "+02:00". The date must be
    // checked before the sum below, where DateToTicks would otherwise contribute its -1.
    if (i != s.size() || !IsValidDate(y, mo, d) || h > 23 || mi > 59 || sec > 59) return std::nullopt;
    return DateTime(DateToTicks(y, mo, d) + h * TimeSpan::TicksPerHour + mi * TimeSpan::TicksPerMinute +
                        sec * TimeSpan::TicksPerSecond + frac,
                    kind);
}

// The override must not call UtcNow or Now itself, as both lead back to it.
void DateTime::SetClockOverride(std::function<DateTime()> utcNow) { g_clock = std::move(utcNow); }
void DateTime::SetLocalOffsetOverride(std::optional<TimeSpan> offset) { g_offset = offset; }

} // namespace engine
