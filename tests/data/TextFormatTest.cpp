// Money, thousands and unit texts, and the arithmetic helpers beside them.
#include "data/TextFormat.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Tamri;

namespace {

constexpr int64_t kLongMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kLongMin = std::numeric_limits<int64_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// The current culture is shared state that number texts may depend on, so it is fixed before each
// test and put back afterwards.
class TextFormatTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Culture::SetCurrent("ko-KR"); }
    void TearDown() override { platform::Culture::SetCurrent(""); }
};

// Korean units step by 10,000: 만 is 10^4, 억 10^8, 조 10^12 and 경 10^16. Groups that are zero are
// left out, so 100010000 is 1억1만. Negative values get plain digits without units, which also
// covers the lowest int64, whose magnitude does not fit the type.
TEST_F(TextFormatTest, KoreanMoneyText) {
    struct Case {
        int64_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {9999, "9999"},
        {10000, "1만"},
        {10001, "1만1"},
        {12345678, "1234만5678"},
        {100000000, "1억"},
        {100000001, "1억1"},
        {100010000, "1억1만"},
        {123456789, "1억2345만6789"},
        {1000000000000, "1조"},
        {10000000000000000, "1경"},
        {kLongMax, "922경3372조368억5477만5807"},
        {-20000, "-20000"},
        {kLongMin, "-9223372036854775808"},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(LongExtensions::ToStringKorean(c.value), c.text);
    }
    EXPECT_EQ(IntExtensions::ToStringKorean(kIntMax), "21억4748만3647");
}

// Only the largest fitting unit is written, with the last argument as the maximum number of
// decimals. 1234567 / 10000 is 123.4567: cut to 123.4 without the flag, 123.5 with it. Decimals
// that are zero disappear, so 10000 with two decimals is still 1만.
TEST_F(TextFormatTest, KoreanShortText) {
    EXPECT_EQ(LongExtensions::ToStringKoreanShort(9999, false, 1), "9999");
    EXPECT_EQ(LongExtensions::ToStringKoreanShort(1234567, false, 1), "123.4만");
    EXPECT_EQ(LongExtensions::ToStringKoreanShort(1234567, true, 1), "123.5만");
    EXPECT_EQ(LongExtensions::ToStringKoreanShort(10000, false, 2), "1만");
    EXPECT_EQ(LongExtensions::ToStringKoreanShort(250000000, false, 1), "2.5억");
    EXPECT_EQ(LongExtensions::ToStringKoreanShort(3000000000000, false, 0), "3조");
    EXPECT_EQ(LongExtensions::ToStringKoreanShort(20000000000000000, false, 0), "2경");
}

TEST_F(TextFormatTest, ThousandsTexts) {
    EXPECT_EQ(LongExtensions::ToStringWithComma(1234567), "1,234,567");
    EXPECT_EQ(LongExtensions::ToStringWithComma(-1234567), "-1,234,567");
    EXPECT_EQ(IntExtensions::ToStringWithComma(1000), "1,000");
    // A half goes away from zero here; rounding to the even neighbour would give 2.
    EXPECT_EQ(FloatExtensions::ToStringWithComma(2.5f), "3");
    EXPECT_EQ(DoubleExtensions::ToStringWithComma(2.5), "3");
    EXPECT_EQ(DoubleExtensions::ToStringWithComma(1234567.4), "1,234,567");
    platform::Culture::SetCurrent("en-US");
    EXPECT_EQ(LongExtensions::ToStringWithComma(1234567), "1,234,567");
}

// The value is divided by the chosen unit, rounded to the format's precision and stripped of
// trailing decimal zeros: 1234567 becomes 1.234567, then 1.23M. The scaled number keeps its
// thousands commas, which is why English writes 10^9 as 1,000M.
TEST_F(TextFormatTest, UnitTexts) {
    struct Case {
        const TextFormat* format;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {&TextFormat::EnglishShort, 999, "999"},
        {&TextFormat::EnglishShort, 1500, "1.5K"},
        {&TextFormat::EnglishShort, 1234567, "1.23M"},
        {&TextFormat::EnglishShort, 2000000, "2M"},
        {&TextFormat::EnglishShort, 2.5e15, "2.5Quadrillion"},
        {&TextFormat::EnglishShort, -1500, "-1,500"}, // a negative value never takes a unit
        {&TextFormat::EnglishShort, 12.3449, "12.34"},
        {&TextFormat::EnglishShort, 12.3, "12.3"},
        {&TextFormat::English, 1000000000, "1,000M"},
        {&TextFormat::English, 3e12, "3Trillion"},
        {&TextFormat::EnglishNoFloat, 999.5, "1,000"}, // precision 0: nothing trimmed
        {&TextFormat::EnglishNoFloat, 10.4, "10"},
        {&TextFormat::Korean, 123456, "12.3만"},
        {&TextFormat::Korean, 9999, "9,999"},
        {&TextFormat::Korean, 150000000, "1.5억"},
        {&TextFormat::Korean, std::nan(""), "NaN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.format->ToString(c.value), c.text);
    }
    // With the last argument true the scaled value is rounded up: 1501 / 1000 is 1.501, which
    // becomes 1.6, where the nearest tenth would be 1.5.
    const TextFormat ceil(TextFormat::englishShortUnits, 1, true);
    EXPECT_EQ(ceil.ToString(1501), "1.6K");
    const TextFormat withOne({{1, "x"}, {1000, "K"}}, 2, false);
    EXPECT_EQ(withOne.ToString(500), "500"); // a unit of size 1 writes the plain value
    // A format without units leaves just the grouped number.
    EXPECT_EQ(TextFormat().ToString(1234.5), "1,234.5");

    // At two decimals 1000.001 is 1,000.00. Trimming must stop at the decimal point, or the zeros
    // of the thousand would go too.
    EXPECT_EQ(TextFormat::ToStringWithComma(2, 1000.001), "1,000");
    EXPECT_EQ(TextFormat::ToStringWithComma(2, 0.5), "0.5");
    // A null format is accepted and means no unit.
    EXPECT_EQ(LongExtensions::ToStringTextShort(1500, nullptr), "1,500");
    EXPECT_EQ(IntExtensions::ToStringTextShort(1500, &TextFormat::EnglishShort), "1.5K");
    // The pattern receives the finished text, unit included.
    EXPECT_EQ(FloatExtensions::ToStringTextShort(1500.0f, &TextFormat::EnglishShort, "{0} gold"), "1.5K gold");
    EXPECT_EQ(DoubleExtensions::ToStringTextShort(123456.0, &TextFormat::Korean, "({0})"), "(12.3만)");
}

// The sign is not counted and 0 has one digit. The lowest int64 needs care, since negating it
// overflows.
TEST(NumberHelpers, DigitsAreExactForEveryValue) {
    struct Case {
        int64_t value;
        int digits;
    };
    const Case cases[] = {{0, 1},
                          {9, 1},
                          {10, 2},
                          {-10, 2},
                          {99, 2},
                          {100, 3},
                          {999999999999999999, 18}, // a float logarithm says 19
                          {1000000000000000000, 19},
                          {kLongMax, 19},
                          {kLongMin, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(LongExtensions::Digits(c.value), c.digits);
    }
    EXPECT_EQ(IntExtensions::Digits(999999999), 9);
    EXPECT_EQ(IntExtensions::Digits(1000000000), 10);
    EXPECT_EQ(IntExtensions::Digits(kIntMin), 10);
    // 2^24 + 1, the first whole number a float cannot hold exactly.
    EXPECT_EQ(IntExtensions::Digits(16777217), 8);
}

TEST(NumberHelpers, FactorialsAndCombinationsSaturate) {
    EXPECT_EQ(IntExtensions::Factorial(-3), 1);
    EXPECT_EQ(IntExtensions::Factorial(1), 1);
    EXPECT_EQ(IntExtensions::Factorial(5), 120);
    EXPECT_EQ(IntExtensions::Factorial(20), 2432902008176640000);
    // 20! is the last factorial that fits in int64; 21! is about 5.1e19, so the result stays at
    // the maximum from here on.
    EXPECT_EQ(IntExtensions::Factorial(21), kLongMax);
    EXPECT_EQ(IntExtensions::Factorial(1000), kLongMax);

    // 5! / 2! is 3 * 4 * 5 = 60. With the arguments reversed no factor is left and the result is
    // 1.
    EXPECT_EQ(IntExtensions::FactorialDivision(5, 2), 60);
    EXPECT_EQ(IntExtensions::FactorialDivision(2, 5), 1);
    EXPECT_EQ(IntExtensions::FactorialDivision(30, 0), kLongMax);

    EXPECT_EQ(IntExtensions::nPr(5, 2), 20);
    EXPECT_EQ(IntExtensions::nPr(5, 0), 1);
    // The factors run 3, 2, 1, 0, and the zero makes the product 0.
    EXPECT_EQ(IntExtensions::nPr(3, 5), 0);
    EXPECT_EQ(IntExtensions::nPr(100, 30), kLongMax);
    // The factors run from -30 down to -50. An odd number of them makes the product negative, so
    // it saturates at the lower end.
    EXPECT_EQ(IntExtensions::nPr(-30, 21), kLongMin); // 21 negative factors

    EXPECT_EQ(IntExtensions::nCr(5, 2), 10);
    EXPECT_EQ(IntExtensions::nCr(5, 0), 1);
    EXPECT_EQ(IntExtensions::nCr(52, 5), 2598960);
    // Equal to choosing 2 of 100: 100 * 99 / 2. Multiplying 98 factors before dividing would
    // overflow although the answer is small.
    EXPECT_EQ(IntExtensions::nCr(100, 98), 4950);
    EXPECT_EQ(IntExtensions::nCr(66, 33), 7219428434016265740); // 66! alone would overflow
    // The true value is about 2.8e19, above the int64 maximum.
    EXPECT_EQ(IntExtensions::nCr(68, 34), kLongMax);
    EXPECT_EQ(IntExtensions::nCr(3, 5), 0);
    // A negative n follows the general product formula: (-1)(-2)(-3) / 3! is -1. With 200 factors
    // the signs cancel to 1, and (-2)(-3)(-4) / 6 is -4.
    EXPECT_EQ(IntExtensions::nCr(-1, 3), -1);
    EXPECT_EQ(IntExtensions::nCr(-1, 200), 1);
    EXPECT_EQ(IntExtensions::nCr(-2, 3), -4);
}

TEST(NumberHelpers, DrawProbability) {
    EXPECT_FLOAT_EQ(IntExtensions::GetProbability(4, 1, 48, 1), 4.0f / 48.0f);
    // Ways to pick 2 of the 4 wanted cards over ways to pick 2 of 48: 6 / 1128.
    EXPECT_FLOAT_EQ(IntExtensions::GetProbability(4, 2, 48, 2), 6.0f / 1128.0f);
    // Needing none is certain; the chance of drawing exactly none in 5 would be below 1.
    EXPECT_FLOAT_EQ(IntExtensions::GetProbability(4, 0, 48, 5), 1.0f);
    // Two wanted cards cannot come from a single draw.
    EXPECT_FLOAT_EQ(IntExtensions::GetProbability(4, 2, 48, 1), 0.0f);
    EXPECT_FLOAT_EQ(IntExtensions::GetProbability(4, 1, 48, 0), 0.0f);
    EXPECT_FLOAT_EQ(IntExtensions::GetProbability(4, 1, 3, 5), 0.0f); // more cards than the deck
}

// SafeAdd stops at the limit it would cross. SafeMoneyAdd also has a floor of 0: 100 - 300 gives
// 0, not -200.
TEST(NumberHelpers, SafeAdditions) {
    EXPECT_EQ(IntExtensions::SafeAdd(kIntMax, 1), kIntMax);
    EXPECT_EQ(IntExtensions::SafeAdd(kIntMin, -1), kIntMin);
    EXPECT_EQ(IntExtensions::SafeAdd(1, 2), 3);
    EXPECT_EQ(LongExtensions::SafeAdd(kLongMax, 1), kLongMax);
    EXPECT_EQ(LongExtensions::SafeAdd(kLongMin, -1), kLongMin);
    EXPECT_EQ(LongExtensions::SafeAdd(-5, 3), -2);
    EXPECT_EQ(LongExtensions::SafeMoneyAdd(100, -300), 0);
    EXPECT_EQ(LongExtensions::SafeMoneyAdd(100, -30), 70);
    EXPECT_EQ(LongExtensions::SafeMoneyAdd(kLongMax, 1), kLongMax);
    EXPECT_EQ(LongExtensions::SafeMoneyAdd(5, 0), 5);
    EXPECT_EQ(LongExtensions::SafeMoneyAdd(kLongMin, -1), 0); // wraps around: 0
}

TEST(NumberHelpers, ProgressSecondsAndAngles) {
    // On an empty range the float version answers 1 and the double version 0, so they are not
    // interchangeable there.
    EXPECT_FLOAT_EQ(FloatExtensions::GetProgress(5, 3, 3), 1.0f);
    EXPECT_FLOAT_EQ(DoubleExtensions::GetProgress(5, 3, 3), 0.0f);
    // With the bounds reversed, the results fit the distance from the first bound over the width:
    // (12 - 10) / 10 is 0.2, while 4 - 10 is negative and clamps to 0.
    EXPECT_FLOAT_EQ(FloatExtensions::GetProgress(12, 10, 0), 0.2f);
    EXPECT_FLOAT_EQ(DoubleExtensions::GetProgress(12, 10, 0), 0.2f);
    EXPECT_FLOAT_EQ(FloatExtensions::GetProgress(4, 10, 0), 0.0f);
    EXPECT_FLOAT_EQ(DoubleExtensions::GetProgress(4, 10, 0), 0.0f);
    EXPECT_FLOAT_EQ(FloatExtensions::GetProgress(15, 0, 10), 1.0f);
    EXPECT_FLOAT_EQ(DoubleExtensions::GetProgress(15, 0, 10), 1.0f);
    EXPECT_FLOAT_EQ(IntExtensions::GetProgress(5, 0, 10), 0.5f);
    EXPECT_FLOAT_EQ(IntExtensions::GetProgress(5, 7, 7), 1.0f);

    // Any started second counts as a whole one, while an exact 2.0 stays 2. Negative and NaN
    // inputs give 0, and a value too large for int gives the maximum, where a plain cast would be
    // undefined.
    EXPECT_EQ(FloatExtensions::RemainSecondsToInt(0.1f), 1);
    EXPECT_EQ(FloatExtensions::RemainSecondsToInt(2.0f), 2);
    EXPECT_EQ(FloatExtensions::RemainSecondsToInt(-3.0f), 0);
    EXPECT_EQ(FloatExtensions::RemainSecondsToInt(std::nanf("")), 0);
    EXPECT_EQ(FloatExtensions::RemainSecondsToInt(1e20f), kIntMax);
    EXPECT_EQ(DoubleExtensions::RemainSecondsToInt(59.2), 60);

    struct Case {
        float in, out;
    };
    // Whole turns are removed until the angle lies within -180 to 180: 190 - 360 is -170. Both
    // ends are kept with the sign of the input, so 540 gives 180 and -540 gives -180.
    for (const Case c : {Case{540, 180}, Case{-540, -180}, Case{180, 180}, Case{-180, -180}, Case{190, -170},
                         Case{-190, 170}, Case{0, 0}, Case{720, 0}, Case{359, -1}, Case{45, 45}}) {
        SCOPED_TRACE(c.in);
        EXPECT_FLOAT_EQ(FloatExtensions::MakeMinAngle(c.in), c.out);
    }
}

} // namespace
