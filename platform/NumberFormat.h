#pragma once
// Number texts by pattern and culture, and number parsing, without the C++ locale.
//
// Patterns (the pattern language the game's texts are written in):
// - Standard: a letter with an optional precision of up to two digits.
//   "N"/"n": digit groups of three with the culture's group separator and `precision` decimals
//            (default 2); "F"/"f": the same without groups; "G"/"g": general, at most `precision`
//            significant digits (default 7 for a float, 15 for a double, all digits for an integer),
//            trailing zeros removed, scientific ("1.5E+20") when the exponent is below -5 or not
//            below the precision; "D"/"d" (integers): at least `precision` digits.
//   Fractions are rounded to the nearest shown digit with halves away from zero, on the exact value.
// - Custom, anything else:
//   "0" a digit or a zero, "#" a digit when there is one, "." the decimal point (the first one),
//   "," between integer placeholders: digit groups; "," right before the point (or after the last
//   integer placeholder): divides by 1000; "%" multiplies by 100 and shows the percent symbol,
//   "‰" by 1000 with the per-mille symbol; "\c" the character c; '...' and "..." literal texts;
//   every other character is copied unchanged (also "E" and ";", which this formatter treats as text).
//   Extra integer digits go in front of the first placeholder. A double is first taken to 15
//   significant digits, a float to 7, then rounded half away from zero to the shown decimals.
//   A negative value that does not round to zero starts with the negative sign.
// - Empty: the general text ("G").
//
// Cultures: ko-KR, en-US, zh-CN, zh-TW, ja-JP and the invariant culture all group by three with
// "," and use "." as the decimal point; they differ only in their name. The current culture is the
// device's (the setting "SYSTEM_LANGUAGE", else LC_ALL / LANG), and can be set by tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

struct Culture {
    std::string name; // "ko-KR", … ; empty for the invariant culture
    std::string groupSeparator = ",";
    std::string decimalSeparator = ".";
    std::string negativeSign = "-";
    std::string positiveSign = "+";
    std::string percentSymbol = "%";
    std::string perMilleSymbol = "‰";
    std::string nanSymbol = "NaN";
    std::string positiveInfinity = "∞";
    std::string negativeInfinity = "-∞";

    static const Culture& Invariant();
    // "ko-KR", "ko_KR", "ko_KR.UTF-8", "ko" (a language alone picks its main culture); none when unknown.
    static const Culture* Find(std::string_view name);
    // The device's culture, unless set.
    static const Culture& Current();
    // Sets the current culture by name (unknown: the invariant culture); an empty name goes back
    // to the device's culture.
    static void SetCurrent(std::string_view name);

    // The device's language and region as a tag, e.g. "ko-KR" or "en-US" ("" when unknown): the
    // setting "SYSTEM_LANGUAGE" when set, otherwise LC_ALL, LC_MESSAGES or LANG.
    static std::string SystemLocaleTag();
    // Its two-letter language in lower case ("ko", "en", …; "" when unknown).
    static std::string SystemLanguage();
};

class NumberFormat {
public:
    static std::string Format(int64_t value, std::string_view pattern = {},
                              const Culture& culture = Culture::Current());
    static std::string Format(int32_t value, std::string_view pattern = {},
                              const Culture& culture = Culture::Current()) {
        return Format(static_cast<int64_t>(value), pattern, culture);
    }
    static std::string Format(double value, std::string_view pattern = {}, const Culture& culture = Culture::Current());
    static std::string Format(float value, std::string_view pattern = {}, const Culture& culture = Culture::Current());

    // One argument of a composite format text.
    struct Arg {
        enum class Kind { Int, Double, Float, Text } kind;
        int64_t i = 0;
        double d = 0;
        float f = 0;
        std::string text;
        Arg(int32_t v) : kind(Kind::Int), i(v) {}
        Arg(int64_t v) : kind(Kind::Int), i(v) {}
        Arg(double v) : kind(Kind::Double), d(v) {}
        Arg(float v) : kind(Kind::Float), f(v) {}
        Arg(std::string v) : kind(Kind::Text), text(std::move(v)) {}
        Arg(std::string_view v) : kind(Kind::Text), text(v) {}
        Arg(const char* v) : kind(Kind::Text), text(v ? v : "") {}
    };
    // Composite format text: "{index[,width][:pattern]}" items replaced by their argument ("{0:n0}",
    // "{1}", "{0,6:0.0}"), "{{" and "}}" stand for braces. A malformed item, or one whose index has no
    // argument, is copied as it stands. A negative width pads on the right.
    static std::string Composite(std::string_view format, std::initializer_list<Arg> args,
                                 const Culture& culture = Culture::Current());

    // Integers: surrounding white space and a leading sign allowed; nothing else; out of range fails.
    static bool TryParse(std::string_view text, int32_t& out, const Culture& culture = Culture::Current());
    static bool TryParse(std::string_view text, int64_t& out, const Culture& culture = Culture::Current());
    // Reals: also a decimal point, an exponent and group separators in the integer part, and the
    // culture's NaN and infinity symbols; a finite value beyond the type's range fails.
    static bool TryParse(std::string_view text, double& out, const Culture& culture = Culture::Current());
    static bool TryParse(std::string_view text, float& out, const Culture& culture = Culture::Current());
};

} // namespace platform
