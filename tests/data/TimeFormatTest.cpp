// Duration texts: splitting seconds, folding larger units into the largest shown one, the
// presets and time spans.
#include "data/TimeFormat.h"

#include <gtest/gtest.h>

#include "data/Constants.h"
#include "data/StringLocalizer.h"
#include "engine/PlayerPrefs.h"
#include "platform/NumberFormat.h"

using namespace Tamri;
using Unit = TimeFormat::Unit;

namespace {

// Fixes the shared culture for each test, so that number texts do not depend on what ran before.
class TimeFormatTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Culture::SetCurrent("ko-KR"); }
    void TearDown() override { platform::Culture::SetCurrent(""); }
};

// Remaining seconds are rounded up before they are split: 3725.2 becomes 3726, which is 1 hour, 2
// minutes and 6 seconds. A duration of exactly one larger unit stays in the smaller one, so 86400
// is 24 hours and not 1 day. DefaultHours has no day part and folds days into hours: 90061 seconds
// give 25:01:01.
TEST_F(TimeFormatTest, PresetsOverTheExampleDurations) {
    // 90061 in all, small enough for a float to hold exactly.
    constexpr float kDayHourMinuteSecond = 86400 + 3600 + 60 + 1;
    constexpr float kDayAndHalfHour = 86400 + 1800;
    struct Case {
        float seconds;
        const char* defaultText;
        const char* defaultHours;
        const char* koreanFull;
        const char* englishFull;
    };
    const Case cases[] = {
        {0, "00", "00:00", "", ""},
        {45, "45", "00:45", " 45초", " 45s"},
        {61, "01:01", "01:01", " 1분 1초", " 1m 1s"},
        {3725.2f, "1:02:06", "1:02:06", " 1시간 2분 6초", " 1h 2m 6s"},
        {86400, "24:00", "24:00:00", " 24시간", " 24h"},
        {kDayHourMinuteSecond, "1D 1:01:01", "25:01:01", "1일 1시간 1분 1초", "1d 1h 1m 1s"},
        {kDayAndHalfHour, "1D 30:00", "24:30:00", "1일 30분", "1d 30m"},
        {60, "60", "00:60", " 60초", " 60s"}, // exactly 60 seconds stay seconds
        {3600, "60:00", "60:00", " 60분", " 60m"},
        {3605, "1:05", "1:00:05", " 1시간 5초", " 1h 5s"}, // a 0 between shown units is left out
        {-5, "00", "00:00", "", ""}, // negative: as 0 seconds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(FloatExtensions::RemainSecondsToText(c.seconds, TimeFormat::Default), c.defaultText);
        EXPECT_EQ(FloatExtensions::RemainSecondsToText(c.seconds, TimeFormat::DefaultHours), c.defaultHours);
        EXPECT_EQ(FloatExtensions::RemainSecondsToText(c.seconds, TimeFormat::KoreanFullText), c.koreanFull);
        EXPECT_EQ(FloatExtensions::RemainSecondsToText(c.seconds, TimeFormat::EnglishFullText), c.englishFull);
    }
}

TEST_F(TimeFormatTest, OtherPresetsAndFormats) {
    // A null format is Default.
    EXPECT_EQ(FloatExtensions::RemainSecondsToText(3725.2f, nullptr), "1:02:06");
    EXPECT_EQ(IntExtensions::RemainSecondsToString(3725), "1:02:05");
    // The parts are passed separately here: 1 day and zeros. The zero hours and minutes vanish,
    // but the seconds still appear as 00.
    EXPECT_EQ(FloatExtensions::ToText(1, 0, 0, 0, nullptr), "1D 00");

    // Milli presets: one optional decimal, no rounding up.
    EXPECT_EQ(FloatExtensions::RemainSecondsToText(5.24f, TimeFormat::KoreanFullTextMilli), "5.2초");
    // A decimal that is zero is dropped together with its point.
    EXPECT_EQ(FloatExtensions::RemainSecondsToText(5.0f, TimeFormat::KoreanFullTextMilli), "5초");
    // 3600 + 60 + 1.5: the fraction stays with the seconds.
    EXPECT_EQ(FloatExtensions::RemainSecondsToText(3661.5f, TimeFormat::KoreanFullTextMilli), "1시간1분1.5초");
    // The decimal is rounded to the nearest tenth, so 0.25 shows as 0.3 while 5.24 above shows as
    // 5.2.
    EXPECT_EQ(FloatExtensions::RemainSecondsToText(0.25f, TimeFormat::EnglishFullTextMilli), " 0.3s");
    EXPECT_EQ(FloatExtensions::RemainSecondsToText(0.2f, TimeFormat::KoreanFullText), " 1초"); // rounded up

    EXPECT_EQ(FloatExtensions::RemainSecondsToText(90061, TimeFormat::KoreanDay), "1일1:01:01");
    EXPECT_EQ(FloatExtensions::RemainSecondsToText(45, TimeFormat::KoreanDayMin), "00:45");
    // Two days and 5 seconds: this preset keeps the minutes even when they are 00.
    EXPECT_EQ(FloatExtensions::RemainSecondsToText(172800 + 5, TimeFormat::KoreanDayMin), "2일00:05");

    // Largest unit MINUTE: hours fold into minutes; SECOND: everything folds into seconds.
    const TimeFormat minutes("0d ", "0h ", "0분", " 0초", Unit::MINUTE, Unit::NONE, true);
    // 3900 / 60 is exactly 65, and the zero seconds are left out.
    EXPECT_EQ(FloatExtensions::RemainSecondsToText(3900, minutes), "65분");
    // 1501 * 60 is 90060, which leaves 1 second; the day and hour texts go unused.
    EXPECT_EQ(FloatExtensions::RemainSecondsToText(90061, minutes), "1501분 1초");
    // The texts of the larger units can be empty, since nothing above SECOND is written.
    const TimeFormat seconds("", "", "", "0초", Unit::SECOND, Unit::NONE, true);
    EXPECT_EQ(FloatExtensions::RemainSecondsToText(3725, seconds), "3725초");

    // The smallest unit never lies above the largest.
    const TimeFormat lowered("0d", "0h", "0m", "0s", Unit::HOUR, Unit::DAY, false);
    // DAY was asked for as the smallest unit with HOUR as the largest, so the smallest is brought
    // down to HOUR.
    EXPECT_EQ(lowered.unitMin(), Unit::HOUR);
    // Hours, minutes and seconds are written even at zero; the day text lies above the largest
    // unit and is not.
    EXPECT_EQ(FloatExtensions::RemainSecondsToText(0, lowered), "0h0m0s");

    EXPECT_EQ(IntExtensions::FromSecondsToText(90061, &TimeFormat::DefaultHours), "25:01:01");
    EXPECT_EQ(LongExtensions::FromSecondsToText(int64_t{61}, TimeFormat::EnglishFullText), " 1m 1s");
}

TEST_F(TimeFormatTest, TimeSpans) {
    const engine::TimeSpan span(1, 1, 1, 1, 900); // 1 day 1:01:01.9
    EXPECT_EQ(TimeSpanExtensions::ToText(span, TimeFormat::Default), "1D 1:01:01"); // fraction dropped
    EXPECT_EQ(TimeSpanExtensions::ToKoreanText(span), "1일 1시간 1분 1초");
    // A negative span is shown as zero seconds.
    EXPECT_EQ(TimeSpanExtensions::ToText(engine::TimeSpan::FromSeconds(-90), TimeFormat::Default), "00");
    // The cut goes towards zero: -1.5 gives -1, where rounding down would give -2.
    EXPECT_EQ(TimeSpanExtensions::TotalSecondsLong(engine::TimeSpan::FromSeconds(-1.5)), -1);
    EXPECT_EQ(TimeSpanExtensions::TotalSecondsLong(engine::TimeSpan::FromSeconds(59.9)), 59);
}

// The addresses are compared, so the getters must return the shared presets themselves and not
// copies. Only Korean gets the Korean texts here; Japanese and the unknown language -1 get the
// English ones.
TEST_F(TimeFormatTest, FullFormatFollowsTheLanguage) {
    EXPECT_EQ(&TimeFormat::GetFullFormat(StringLocalizer::KOREAN), &TimeFormat::KoreanFullText);
    EXPECT_EQ(&TimeFormat::GetFullFormat(StringLocalizer::JAPANESE), &TimeFormat::EnglishFullText);
    EXPECT_EQ(&TimeFormat::GetFullFormatMilli(StringLocalizer::KOREAN), &TimeFormat::KoreanFullTextMilli);
    EXPECT_EQ(&TimeFormat::GetFullFormatMilli(-1), &TimeFormat::EnglishFullTextMilli);
    // Clears stored settings first: the call without an argument takes its language from the
    // preferences.
    engine::PlayerPrefs::Reset();
    engine::PlayerPrefs::SetInt(StringLocalizer::PREFS_KEY_LANGUAGE, StringLocalizer::ENGLISH);
    EXPECT_EQ(&TimeFormat::GetFullFormat(), &TimeFormat::EnglishFullText);
    // Keeps the stored English setting from reaching later tests.
    engine::PlayerPrefs::Reset();

    EXPECT_EQ(Constants::Time::SECONDS_PER_WEEK, 7 * Constants::Time::SECONDS_PER_DAY);
    EXPECT_EQ(Constants::Time::MINUTES_PER_WEEK, 7 * Constants::Time::MINUTES_PER_DAY);
}

} // namespace
