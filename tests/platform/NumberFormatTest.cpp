// Number texts by pattern and culture, composite texts and number parsing.
#include "platform/NumberFormat.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::Culture;
using platform::NumberFormat;

namespace {

// Dereferences the result of Find unchecked, so the tests that call it depend on ko-KR being a
// known culture; for a name it does not know, such as de_DE in the last test, Find returns null.
const Culture& Korean() { return *Culture::Find("ko-KR"); }

TEST(NumberFormat, StandardPatternsOfIntegers) {
    struct Case {
        int64_t value;
        const char* pattern;
        const char* text;
    };
    // The smallest int64_t has a magnitude one above the largest, so a formatter that simply
    // negated it would overflow; that row pins the right digits. N without a number means two
    // decimals, the case of the letter does not matter, and D3 pads to three digits without
    // counting the sign, so -7 becomes -007.
    const Case cases[] = {
        {0, "N0", "0"},
        {999, "N0", "999"},
        {1000, "n0", "1,000"},
        {1234567, "N0", "1,234,567"},
        {-1234, "N0", "-1,234"},
        {std::numeric_limits<int64_t>::min(), "N0", "-9,223,372,036,854,775,808"},
        {std::numeric_limits<int64_t>::max(), "N0", "9,223,372,036,854,775,807"},
        {1234, "N", "1,234.00"},
        {1234, "N1", "1,234.0"},
        {1234, "F2", "1234.00"},
        {-42, "", "-42"},
        {42, "G", "42"},
        {7, "D3", "007"},
        {-7, "D3", "-007"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " of " + std::to_string(c.value));
        EXPECT_EQ(NumberFormat::Format(c.value, c.pattern, Korean()), c.text);
    }
    // The braces with the type pick the 32-bit argument, which the int64_t table above never
    // passes.
    EXPECT_EQ(NumberFormat::Format(int32_t{-5}, "N0", Korean()), "-5");
}

TEST(NumberFormat, FixedDecimalsRoundTheExactValueHalvesAwayFromZero) {
    struct Case {
        double value;
        const char* pattern;
        const char* text;
    };
    // 0.125 and 0.375 are exact in binary, so they are true ties and go up to 0.13 and 0.38, while
    // 2.675 is stored slightly low and gives 2.67. 0.49999999999999994 is the largest double below
    // one half: adding 0.5 and truncating would give 1, because the sum itself rounds to 1.0. With
    // 999.5 the carry makes a fourth digit, so the separator has to be placed after rounding.
    const Case cases[] = {
        {2.5, "N0", "3"},
        {-2.5, "N0", "-3"},
        {0.5, "N0", "1"},
        {1.5, "N0", "2"},
        {3.5, "N0", "4"},
        {0.49999999999999994, "N0", "0"},
        {-0.4, "N0", "0"}, // no "-0"
        {1234567.89, "N0", "1,234,568"},
        {999.5, "N0", "1,000"},
        {1e20, "N0", "100,000,000,000,000,000,000"},
        {0.125, "N2", "0.13"},
        {0.375, "N2", "0.38"},
        {1.005, "N2", "1.00"}, // 1.005 is 1.00499999… as a double
        {2.675, "N2", "2.67"},
        {1234.5, "N2", "1,234.50"},
        {1.5, "N", "1.50"},
        {1234.5, "F2", "1234.50"},
        {0.001, "N2", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " of " + std::to_string(c.value));
        EXPECT_EQ(NumberFormat::Format(c.value, c.pattern, Korean()), c.text);
    }
    EXPECT_EQ(NumberFormat::Format(2.5f, "N0", Korean()), "3");
    // NaN and infinity have no digits to group or round, so the N0 pattern leaves only their
    // symbols.
    EXPECT_EQ(NumberFormat::Format(std::nan(""), "N0", Korean()), "NaN");
    EXPECT_EQ(NumberFormat::Format(-std::numeric_limits<double>::infinity(), "N0", Korean()), "-∞");
}

TEST(NumberFormat, GeneralTexts) {
    EXPECT_EQ(NumberFormat::Format(123.4f, "", Korean()), "123.4");
    EXPECT_EQ(NumberFormat::Format(0.1f, "G", Korean()), "0.1");
    EXPECT_EQ(NumberFormat::Format(1234567.0f, "G", Korean()), "1234567");
    // A float keeps seven significant digits. 12345678 has eight before the point, so it is
    // rounded and turns to exponent form, while 1234567 just fits and stays plain.
    EXPECT_EQ(NumberFormat::Format(12345678.0f, "G", Korean()), "1.234568E+07");
    // The sum is 0.30000000000000004 at full precision; the general text uses fewer digits, which
    // hides the error.
    EXPECT_EQ(NumberFormat::Format(0.1 + 0.2, "", Korean()), "0.3");
    EXPECT_EQ(NumberFormat::Format(1e20, "", Korean()), "1E+20");
    // Small values stay plain at 0.0001, but 0.000001 switches to an exponent, written with at
    // least two digits.
    EXPECT_EQ(NumberFormat::Format(0.0001, "", Korean()), "0.0001");
    EXPECT_EQ(NumberFormat::Format(0.000001, "", Korean()), "1E-06");
    EXPECT_EQ(NumberFormat::Format(-2.0, "", Korean()), "-2");
    EXPECT_EQ(NumberFormat::Format(1234.5678, "G6", Korean()), "1234.57");
}

TEST(NumberFormat, CustomPatterns) {
    struct Case {
        double value;
        const char* pattern;
        const char* text;
    };
    // Percent and per mille scale before rounding: 0.123456 becomes 12.3456, then 12.35%. A comma
    // after the last digit place divides by a thousand, so 12345 gives 12. The minus goes ahead of
    // the literal text, and is dropped when the value rounds to zero. 0.95 is stored just below
    // its decimal value yet gives 1.0, so custom patterns round a shortened decimal, unlike N2
    // with 1.005 above.
    const Case cases[] = {
        {0.1234, "0.##%", "12.34%"},
        {0.5, "0.##%", "50%"},
        {0.123456, "0.##%", "12.35%"},
        {12, "LEVEL 0", "LEVEL 12"},
        {-5, "LEVEL 0", "-LEVEL 5"},
        {3, "0D ", "3D "},
        {5, "00:", "05:"},
        {123, "00:", "123:"},
        {1, " 0시간", " 1시간"},
        {1234567, "#,##0", "1,234,567"},
        {12, "#,##0", "12"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {0, "#", ""},
        {0, "0", "0"},
        {-0.001, "0.00", "0.00"},
        {-3, "0", "-3"},
        {0.5, ".##", ".5"},
        {1.5, ".##", "1.5"},
        {12345, "0,", "12"},
        {5, "'#'0", "#5"},
        {5, "\\#0", "#5"},
        {1.2, "#0.0#", "1.2"},
        {1.234, "#0.0#", "1.23"},
        {0.95, "0.0", "1.0"},
        {3.14159, "00.00", "03.14"},
        {0.25, "0‰", "250‰"},
        {42, "", "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " of " + std::to_string(c.value));
        EXPECT_EQ(NumberFormat::Format(c.value, c.pattern, Korean()), c.text);
    }
    // Integers use the same patterns; floats are taken to 7 significant digits first.
    EXPECT_EQ(NumberFormat::Format(int64_t{7}, "LEVEL 0", Korean()), "LEVEL 7");
    EXPECT_EQ(NumberFormat::Format(int64_t{1234567}, "#,##0", Korean()), "1,234,567");
    EXPECT_EQ(NumberFormat::Format(5.24f, "0.#초", Korean()), "5.2초");
    // 5.25 is exact in binary, so this is a real tie; rounding halves to even would give 5.2
    // instead.
    EXPECT_EQ(NumberFormat::Format(5.25f, "0.#초", Korean()), "5.3초");
    // An optional digit that is zero disappears and takes the decimal point with it.
    EXPECT_EQ(NumberFormat::Format(5.0f, "0.#초", Korean()), "5초");
    EXPECT_EQ(NumberFormat::Format(5.24f, " 0.#s", Korean()), " 5.2s");
}

TEST(NumberFormat, CompositeTexts) {
    EXPECT_EQ(NumberFormat::Composite("{0:n0}", {int64_t{1234567}}, Korean()), "1,234,567");
    EXPECT_EQ(NumberFormat::Composite("{0:n0}", {2.5}, Korean()), "3");
    EXPECT_EQ(NumberFormat::Composite("{0}원", {"12만"}, Korean()), "12만원");
    EXPECT_EQ(NumberFormat::Composite("{1} {0}", {"a", 2}, Korean()), "2 a");
    EXPECT_EQ(NumberFormat::Composite("{{0}} {0}", {1}, Korean()), "{0} 1");
    // The number after the comma is a width: positive pads on the left, negative on the right. The
    // same argument may be used by several items.
    EXPECT_EQ(NumberFormat::Composite("[{0,5}][{0,-5}]", {"ab"}, Korean()), "[   ab][ab   ]");
    // Malformed items and missing arguments are copied as they stand.
    EXPECT_EQ(NumberFormat::Composite("{1} {x} {0", {"a"}, Korean()), "{1} {x} {0");
    EXPECT_EQ(NumberFormat::Composite("no items", {}, Korean()), "no items");
}

TEST(NumberFormat, ParsesIntegers) {
    int32_t i = -1;
    int64_t l = -1;
    EXPECT_TRUE(NumberFormat::TryParse(" 42 ", i, Korean()));
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(NumberFormat::TryParse("+7", i, Korean()));
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(NumberFormat::TryParse("-2147483648", i, Korean()));
    EXPECT_EQ(i, std::numeric_limits<int32_t>::min());
    EXPECT_TRUE(NumberFormat::TryParse("9223372036854775807", l, Korean()));
    EXPECT_EQ(l, std::numeric_limits<int64_t>::max());
    EXPECT_TRUE(NumberFormat::TryParse("-9223372036854775808", l, Korean()));
    EXPECT_EQ(l, std::numeric_limits<int64_t>::min());
    // 2147483648 is one above the int32_t range, and the twenty nines do not fit 64 bits either,
    // so a wider intermediate alone would not catch them. Group separators are refused here,
    // though the parser for reals accepts them.
    for (const char* bad : {"", " ", "-", "2147483648", "1,000", "1.0", "1e3", "12a", "- 1", "99999999999999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(NumberFormat::TryParse(bad, i, Korean()));
    }
    EXPECT_FALSE(NumberFormat::TryParse("9223372036854775808", l, Korean()));
}

TEST(NumberFormat, ParsesReals) {
    struct Case {
        const char* text;
        double value;
    };
    // A value too small for a double, 1e-400, succeeds as zero, whereas 1e400 in the list below
    // fails. Commas may stand between digits but not lead, so ",5" is refused.
    const Case good[] = {{"1,234.5", 1234.5}, {" -1.5e3 ", -1500}, {".5", 0.5}, {"5.", 5},
                         {"1e-400", 0},       {"+2E+2", 200},      {"0", 0},    {"1,000,000", 1e6}};
    for (const Case& c : good) {
        SCOPED_TRACE(c.text);
        // Starts at a value no row expects, so a parse that reports success without storing
        // anything is caught even where the answer is 0.
        double d = -99;
        EXPECT_TRUE(NumberFormat::TryParse(c.text, d, Korean()));
        EXPECT_DOUBLE_EQ(d, c.value);
    }
    for (const char* bad : {"", "abc", "1.2.3", "e5", "1e", ".", "1e400", "--1", "1 2", ",5"}) {
        SCOPED_TRACE(bad);
        double d = 0;
        EXPECT_FALSE(NumberFormat::TryParse(bad, d, Korean()));
    }
    float f = 0;
    // 1e39 fits a double but not a float, whose largest value is about 3.4028e38, so the range
    // check must use the target type.
    EXPECT_FALSE(NumberFormat::TryParse("1e39", f, Korean()));
    EXPECT_TRUE(NumberFormat::TryParse("3.4e38", f, Korean()));
    double nan = 0;
    EXPECT_TRUE(NumberFormat::TryParse("NaN", nan, Korean()));
    EXPECT_TRUE(std::isnan(nan));
}

TEST(NumberFormat, CulturesByNameAndFromTheDevice) {
    // Stops the test here if the lookup fails, since the next line dereferences the same result.
    // Underscores and the encoding suffix are normalized, and an unlisted region falls back to its
    // language, as en_GB does to en-US.
    ASSERT_NE(Culture::Find("ko_KR.UTF-8"), nullptr);
    EXPECT_EQ(Culture::Find("ko_KR.UTF-8")->name, "ko-KR");
    EXPECT_EQ(Culture::Find("ko")->name, "ko-KR");
    EXPECT_EQ(Culture::Find("en_GB")->name, "en-US");
    EXPECT_EQ(Culture::Find("zh_TW")->name, "zh-TW");
    EXPECT_EQ(Culture::Find("zh")->name, "zh-CN");
    EXPECT_EQ(Culture::Find("de_DE"), nullptr);
    EXPECT_EQ(Culture::Find("C"), nullptr);

    platform::Settings::Set("SYSTEM_LANGUAGE", "ko_KR.UTF-8");
    EXPECT_EQ(Culture::SystemLocaleTag(), "ko-KR");
    EXPECT_EQ(Culture::SystemLanguage(), "ko");
    Culture::SetCurrent("");
    EXPECT_EQ(Culture::Current().name, "ko-KR");
    Culture::SetCurrent("xx-YY");
    EXPECT_EQ(Culture::Current().name, ""); // the invariant culture
    EXPECT_EQ(NumberFormat::Format(int64_t{1234567}, "N0"), "1,234,567");
    // The setting and the current culture outlive this test, so both are put back for tests that
    // run later in the same process.
    platform::Settings::Erase("SYSTEM_LANGUAGE");
    Culture::SetCurrent("");
}

} // namespace
