/*
 * Turns integers and floating-point values into culture-dependent text and reads such text back.
 * Formatting first reduces a value to decimal digits and a point position, rounds halves away from
 * zero, and then lays the digits out by a one-letter standard pattern or a custom placeholder
 * pattern. Composite texts parse their numbered items and send each numeric argument through the
 * same formatting overloads. Parsing goes the other way: it strips the culture's signs and
 * separators and reports failure by returning false. The current culture is shared state, decided
 * on first use and kept until it is set or reset.
 */
#include "platform/NumberFormat.h"

#include "platform/Settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------------------------
// Cultures

namespace {

// Only the name is set, so the listed cultures share the default symbols and separators of
// Culture.
Culture MakeCulture(std::string name) {
    Culture c;
    c.name = std::move(name);
    return c;
}

// The order matters. Find returns index 3 for traditional Chinese regions, and its language-only
// search takes the first match, so "zh" gives zh-CN because that entry precedes zh-TW. The table
// is a function-local static, which keeps the pointers handed out by Find valid.
const std::array<Culture, 5>& KnownCultures() {
    static const std::array<Culture, 5> cultures = {MakeCulture("ko-KR"), MakeCulture("en-US"), MakeCulture("zh-CN"),
                                                    MakeCulture("zh-TW"), MakeCulture("ja-JP")};
    return cultures;
}

// Changes only A to Z, so the result does not depend on the C locale and the bytes of UTF-8
// characters pass through untouched.
std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// "ko_KR.UTF-8@euro" -> "ko-KR"; "C" and "POSIX" -> "".
std::string NormaliseTag(std::string_view raw) {
    std::string s(raw);
    // The encoding and modifier must go before the test for "C" and "POSIX", so that "C.UTF-8"
    // also counts as no culture.
    if (const size_t cut = s.find_first_of(".@"); cut != std::string::npos) s.resize(cut);
    if (s.empty() || s == "C" || s == "POSIX") return {};
    std::replace(s.begin(), s.end(), '_', '-');
    const size_t dash = s.find('-');
    std::string lang = AsciiLower(s.substr(0, dash));
    if (dash == std::string::npos) return lang;
    std::string region = s.substr(dash + 1);
    for (char& c : region)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return lang + "-" + region;
}

// Once set, the pointer is never null: it refers to an entry of the table or to the invariant
// culture.
std::optional<const Culture*> g_current; // none: not decided yet

} // namespace

// Differs from a default Culture only in the spelling of the two infinities. It is also the
// fallback when no listed culture fits.
const Culture& Culture::Invariant() {
    static const Culture invariant = [] {
        Culture c;
        c.positiveInfinity = "Infinity";
        c.negativeInfinity = "-Infinity";
        return c;
    }();
    return invariant;
}

// Tries the full tag first, then the language. "en_GB.UTF-8" becomes "en-GB", which is not listed,
// so the language "en" selects en-US. An empty tag or an unlisted language such as "fr-FR" gives
// null, and the callers here then use Invariant.
const Culture* Culture::Find(std::string_view name) {
    const std::string tag = NormaliseTag(name);
    if (tag.empty()) return nullptr;
    for (const Culture& c : KnownCultures())
        if (AsciiLower(c.name) == AsciiLower(tag)) return &c;
    // A language alone, or a region we do not list: the language's main culture.
    const std::string lang = tag.substr(0, tag.find('-'));
    // These regions must be handled before the language search: zh-HK would otherwise end up at
    // zh-CN, the first entry whose language is "zh".
    if (lang == "zh" && (tag.find("-TW") != std::string::npos || tag.find("-HK") != std::string::npos ||
                         tag.find("-MO") != std::string::npos || tag.find("Hant") != std::string::npos))
        return &KnownCultures()[3];
    for (const Culture& c : KnownCultures())
        if (AsciiLower(c.name.substr(0, 2)) == lang) return &c;
    return nullptr;
}

// The system locale is looked up once and remembered, so later changes to the setting or the
// environment have no effect until SetCurrent is called with an empty name.
const Culture& Culture::Current() {
    if (!g_current) {
        const Culture* found = Find(SystemLocaleTag());
        g_current = found ? found : &Invariant();
    }
    return **g_current;
}

// An empty name forgets the choice, and the next Current() asks the system again. An unknown name
// selects Invariant rather than keeping the previous culture.
void Culture::SetCurrent(std::string_view name) {
    if (name.empty()) {
        g_current.reset();
        return;
    }
    const Culture* found = Find(name);
    g_current = found ? found : &Invariant();
}

std::string Culture::SystemLocaleTag() {
    const std::string setting = Settings::GetString("SYSTEM_LANGUAGE");
    if (!setting.empty()) return NormaliseTag(setting);
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // The first non-empty variable decides, even if it normalises to nothing: LC_ALL=C with
        // LANG=ko_KR gives an empty tag, and LANG is not consulted.
        if (v && *v) return NormaliseTag(v);
    }
    return {};
}

std::string Culture::SystemLanguage() {
    const std::string tag = SystemLocaleTag();
    // Without a dash, find returns npos and substr keeps the whole tag, so a bare "ko" comes back
    // as it is.
    return tag.substr(0, tag.find('-'));
}

// ---------------------------------------------------------------------------------------------
// Decimal digits of a value

namespace {

// |value| = 0.d1 d2 d3 ... x 10^point, i.e. the first `point` digits are the integer part.
// `digits` has no leading or trailing zeros; empty means zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    // May be negative or exceed the number of digits: 0.05 is "5" with point -1, and 1500 is "15"
    // with point 4.
    int point = 0;

    bool isZero() const { return digits.empty(); }

    // Restores the form the other methods rely on. Dropping a leading zero moves the point,
    // dropping a trailing one does not: "0050" with point 2 (00.50) becomes "5" with point 0,
    // still 0.5. The sign is left alone, even for zero.
    void Normalise() {
        size_t lead = 0;
        while (lead < digits.size() && digits[lead] == '0') ++lead;
        digits.erase(0, lead);
        point -= static_cast<int>(lead);
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        if (digits.empty()) point = 0;
    }

    // Rounds to `fraction` decimals, halves away from zero.
    void RoundToFraction(int fraction) {
        // The number of leading digits that survive. The digit at this index, the first one
        // dropped, decides the rounding. Zero is a valid count: 0.7 to no decimals keeps nothing,
        // rounds up and becomes 1.
        const long keep = static_cast<long>(point) + fraction;
        if (keep >= static_cast<long>(digits.size())) return;
        // The first digit lies at least one place below the rounding digit, so the value is under
        // a tenth of a unit and becomes zero. For 0.04 to no decimals, point is -1 and so is keep.
        if (keep < 0) {
            digits.clear();
            point = 0;
            return;
        }
        const bool up = digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(keep));
        if (up) {
            long i = keep - 1;
            // Carries through a run of nines. 9.96 to one decimal keeps "99", which turns into
            // "00"; no digit is left to raise, so a 1 goes in front and the point moves from 1 to
            // 2, giving 10.
            while (i >= 0 && digits[static_cast<size_t>(i)] == '9') {
                digits[static_cast<size_t>(i)] = '0';
                --i;
            }
            if (i >= 0) {
                ++digits[static_cast<size_t>(i)];
            } else {
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
        Normalise();
    }

    // Rounds to `count` significant digits, halves away from zero.
    void RoundToSignificant(int count) {
        if (count <= 0 || static_cast<int>(digits.size()) <= count) return;
        // Subtracting the point cancels the one added in RoundToFraction, so exactly `count`
        // digits are kept. 12345 to 3 digits passes -2 and becomes 12300.
        RoundToFraction(count - point);
    }

    // The integer part's digits ("" for none).
    std::string IntegerDigits() const {
        if (point <= 0) return {};
        std::string s = digits.substr(0, std::min(digits.size(), static_cast<size_t>(point)));
        // Puts back zeros that normalising removed: "15" with point 4 becomes "1500".
        s.append(static_cast<size_t>(point) - s.size(), '0');
        return s;
    }

    // The fraction's digits without trailing zeros.
    std::string FractionDigits() const {
        if (static_cast<int>(digits.size()) <= point) return {};
        if (point >= 0) return digits.substr(static_cast<size_t>(point));
        // A negative point stands for zeros between the decimal point and the first digit: "5"
        // with point -1 gives "05".
        return std::string(static_cast<size_t>(-point), '0') + digits;
    }
};

Decimal FromInteger(int64_t value) {
    Decimal d;
    d.negative = value < 0;
    // The negation is done in unsigned arithmetic because the lowest int64_t has no positive
    // counterpart; its magnitude, 9223372036854775808, still fits in uint64_t.
    const uint64_t magnitude = d.negative ? (~static_cast<uint64_t>(value) + 1u) : static_cast<uint64_t>(value);
    d.digits = std::to_string(magnitude);
    // The point is set while the trailing zeros are still present. Normalise then strips them
    // without moving it: 1500 ends as "15" with point 4.
    d.point = static_cast<int>(d.digits.size());
    d.Normalise();
    if (d.isZero()) d.negative = false;
    return d;
}

// Parses the output of printf's %f or %e (a non-negative value) into digits.
Decimal FromPrinted(const char* text, bool negative) {
    Decimal d;
    d.negative = negative;
    int exponent = 0;
    bool seenPoint = false;
    int integerDigits = 0;
    for (const char* p = text; *p; ++p) {
        if (*p >= '0' && *p <= '9') {
            d.digits += *p;
            if (!seenPoint) ++integerDigits;
        } else if (*p == '.') {
            seenPoint = true;
        } else if (*p == 'e' || *p == 'E') {
            exponent = std::atoi(p + 1);
            break;
        }
    }
    // "1.250e+03" collects "1250" with one integer digit and exponent 3, so the point is 4 and the
    // value 1250. Text from %f has no exponent, and its integer digits alone place the point.
    d.point = integerDigits + exponent;
    d.Normalise();
    return d;
}

// True when |v| x 10^fraction lies exactly halfway between two whole numbers, that is when
// |v| is an odd number divided by 2^(fraction + 1).
bool IsExactHalf(double v, int fraction) {
    // Zero must leave here, since a zero mantissa would keep the loop below running forever.
    if (v == 0 || !std::isfinite(v)) return false;
    int e = 0;
    const double m = std::frexp(std::fabs(v), &e); // |v| = m x 2^e, m in [0.5, 1)
    auto mantissa = static_cast<uint64_t>(std::ldexp(m, 53)); // exact
    e -= 53;
    while ((mantissa & 1u) == 0) {
        mantissa >>= 1;
        ++e;
    }
    // The mantissa is odd by now, so |v| is an odd number times 2^e. 2.5 is 5 / 2^1 and is a half
    // at no decimals; 0.125 is 1 / 2^3 and is a half at two decimals. The factor 5^fraction within
    // 10^fraction is odd and cannot change the answer.
    return e == -(fraction + 1);
}

// The exact value rounded to `fraction` decimals, halves away from zero.
Decimal FromDoubleFixed(double v, int fraction) {
    const double a = std::fabs(v);
    // The first snprintf only measures. It asks for the longer of the two texts printed below, and
    // the extra 1 is for the terminating zero. A fixed buffer would not do, as large doubles print
    // over 300 integer digits.
    std::vector<char> buffer(static_cast<size_t>(std::snprintf(nullptr, 0, "%.*f", fraction + 1, a)) + 1);
    Decimal d;
    if (IsExactHalf(a, fraction)) {
        // printf rounds exact halves to even: take one digit more (exact) and round it ourselves.
        std::snprintf(buffer.data(), buffer.size(), "%.*f", fraction + 1, a);
        d = FromPrinted(buffer.data(), std::signbit(v));
        // 0.125 to two decimals is printed as "0.125" and rounded here to 0.13, where printf alone
        // would give 0.12.
        d.RoundToFraction(fraction);
    } else {
        std::snprintf(buffer.data(), buffer.size(), "%.*f", fraction, a);
        d = FromPrinted(buffer.data(), std::signbit(v));
    }
    // A small negative value such as -0.001 at two decimals rounds to zero and must not keep its
    // minus sign.
    if (d.isZero()) d.negative = false;
    return d;
}

// The value taken to `significant` digits (correctly rounded), not yet rounded for display.
Decimal FromDoubleSignificant(double v, int significant) {
    char buffer[64];
    // %e prints one digit before the point, hence one decimal fewer than the wanted digits.
    // Callers ask for at most 17, which fits the buffer easily.
    std::snprintf(buffer, sizeof buffer, "%.*e", significant - 1, std::fabs(v));
    Decimal d = FromPrinted(buffer, std::signbit(v));
    return d;
}

std::string Group(const std::string& integer, const Culture& c) {
    std::string out;
    const size_t n = integer.size();
    for (size_t i = 0; i < n; ++i) {
        out += integer[i];
        // Counts the digits still to come, so groups are formed from the right: "1234567" gets
        // separators after the 1 and the 4, and none after the last digit.
        const size_t right = n - 1 - i;
        if (right > 0 && right % 3 == 0) out += c.groupSeparator;
    }
    return out;
}

// Checks for zero as well as the flag, because rounding can leave a negative value with no digits.
std::string Sign(const Decimal& d, const Culture& c) {
    return (d.negative && !d.isZero()) ? c.negativeSign : std::string();
}

// "N" and "F": fixed decimals, optionally grouped. `d` is already rounded to `fraction`.
std::string FixedText(const Decimal& d, int fraction, bool grouped, const Culture& c) {
    std::string integer = d.IntegerDigits();
    if (integer.empty()) integer = "0";
    std::string out = Sign(d, c) + (grouped ? Group(integer, c) : integer);
    if (fraction > 0) {
        std::string f = d.FractionDigits();
        // Pads with zeros, so 1.5 at two decimals shows "50". Resizing would cut a longer fraction
        // without rounding it, which is why `d` must arrive rounded.
        f.resize(static_cast<size_t>(fraction), '0');
        out += c.decimalSeparator + f;
    }
    return out;
}

// "G": `d` holds at most the shown significant digits.
std::string GeneralText(const Decimal& d, int precision, const Culture& c) {
    if (d.isZero()) return "0";
    const int exponent = d.point - 1; // scientific exponent of the first digit
    std::string out = Sign(d, c);
    // Plain notation covers exponents from -5 up to one below the precision. 0.00001234 has
    // exponent -5 and stays plain; 0.0000012 has -6 and becomes 1.2E-06, with the culture's
    // separator. 1234567 at three digits has exponent 6 and becomes 1.23E+06.
    if (exponent >= -5 && exponent < precision) {
        std::string integer = d.IntegerDigits();
        out += integer.empty() ? "0" : integer;
        const std::string f = d.FractionDigits();
        if (!f.empty()) out += c.decimalSeparator + f;
        return out;
    }
    out += d.digits.substr(0, 1);
    if (d.digits.size() > 1) out += c.decimalSeparator + d.digits.substr(1);
    out += "E";
    out += exponent < 0 ? "-" : "+";
    const std::string e = std::to_string(std::abs(exponent));
    // The exponent has at least two digits: 5 is written "05", while 120 stays as it is.
    out += (e.size() < 2 ? "0" : "") + e;
    return out;
}

struct Standard {
    char kind = 0; // 'N', 'F', 'G', 'D' (upper case); 0 when the pattern is custom
    int precision = -1; // -1 when not given
};

// Accepts one letter with up to two digits, in either case, and takes an empty pattern as "G". The
// result is filled in only at the end, so each early return after that leaves kind at 0 and the
// text is handled as a custom pattern: "N2" is standard, "N100" is not.
Standard ParseStandard(std::string_view pattern) {
    Standard s;
    if (pattern.empty()) {
        s.kind = 'G';
        return s;
    }
    const char k = static_cast<char>(pattern[0] >= 'a' && pattern[0] <= 'z' ? pattern[0] - 'a' + 'A' : pattern[0]);
    if (k != 'N' && k != 'F' && k != 'G' && k != 'D') return s;
    if (pattern.size() > 3) return s;
    int precision = -1;
    if (pattern.size() > 1) {
        precision = 0;
        for (char ch : pattern.substr(1)) {
            if (ch < '0' || ch > '9') return s;
            precision = precision * 10 + (ch - '0');
        }
    }
    s.kind = k;
    s.precision = precision;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Custom patterns

enum class TokenKind { Zero, Hash, Point, Comma, Percent, PerMille, Literal };
struct Token {
    TokenKind kind;
    std::string text; // for literals
};

std::vector<Token> Tokenise(std::string_view pattern) {
    std::vector<Token> tokens;
    static constexpr std::string_view kPerMille = "\xE2\x80\xB0"; // ‰
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char ch = pattern[i];
        switch (ch) {
        case '0': tokens.push_back({TokenKind::Zero, {}}); break;
        case '#': tokens.push_back({TokenKind::Hash, {}}); break;
        case '.': tokens.push_back({TokenKind::Point, {}}); break;
        case ',': tokens.push_back({TokenKind::Comma, {}}); break;
        case '%': tokens.push_back({TokenKind::Percent, {}}); break;
        case '\\':
            if (i + 1 < pattern.size()) {
                // Copy one whole UTF-8 character.
                size_t len = 1;
                const auto lead = static_cast<unsigned char>(pattern[i + 1]);
                if (lead >= 0xF0) len = 4;
                else if (lead >= 0xE0) len = 3;
                else if (lead >= 0xC0) len = 2;
                tokens.push_back({TokenKind::Literal, std::string(pattern.substr(i + 1, len))});
                // Moves to the last byte of the escaped character; the loop's own step then passes
                // it. A backslash at the very end of the pattern produces nothing.
                i += len;
            }
            break;
        case '\'':
        case '"': {
            const size_t end = pattern.find(ch, i + 1);
            // An unclosed quote takes the rest of the pattern as literal text. Inside quotes,
            // placeholders and backslashes have no meaning.
            const size_t stop = end == std::string_view::npos ? pattern.size() : end;
            tokens.push_back({TokenKind::Literal, std::string(pattern.substr(i + 1, stop - i - 1))});
            i = stop;
            break;
        }
        default:
            if (pattern.substr(i, kPerMille.size()) == kPerMille) {
                tokens.push_back({TokenKind::PerMille, {}});
                i += kPerMille.size() - 1;
            } else {
                // Other characters are stored byte by byte. A multi-byte UTF-8 character is whole
                // again in the output because CustomText appends the tokens in order.
                tokens.push_back({TokenKind::Literal, std::string(1, ch)});
            }
            break;
        }
    }
    return tokens;
}

// Works in a fixed order: measure the pattern, scale the value, round it, then walk the tokens and
// fill in digits. The value is taken by copy because scaling and rounding change it. Zero has no
// digits, so "#" shows it as empty text while "0" shows "0".
std::string CustomText(Decimal d, std::string_view pattern, const Culture& c) {
    const std::vector<Token> tokens = Tokenise(pattern);

    // Layout of the pattern.
    size_t pointIndex = tokens.size(); // the first decimal point
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind == TokenKind::Point) {
            pointIndex = i;
            break;
        }
    // For "#,##0.0#" these end as 4 integer places with the first zero at index 3, and 2 fraction
    // places with the last zero at index 0.
    int integerPlaces = 0, firstZero = -1, fractionPlaces = 0, lastFractionZero = -1;
    size_t lastIntegerPlace = tokens.size();
    for (size_t i = 0; i < tokens.size(); ++i) {
        const bool place = tokens[i].kind == TokenKind::Zero || tokens[i].kind == TokenKind::Hash;
        if (!place) continue;
        if (i < pointIndex) {
            if (tokens[i].kind == TokenKind::Zero && firstZero < 0) firstZero = integerPlaces;
            ++integerPlaces;
            lastIntegerPlace = i;
        } else {
            if (tokens[i].kind == TokenKind::Zero) lastFractionZero = fractionPlaces;
            ++fractionPlaces;
        }
    }
    bool grouped = false;
    int scaleDown = 0;
    {
        int placesSeen = 0;
        for (size_t i = 0; i < pointIndex; ++i) {
            const TokenKind k = tokens[i].kind;
            if (k == TokenKind::Zero || k == TokenKind::Hash) {
                ++placesSeen;
            } else if (k == TokenKind::Comma && placesSeen > 0) {
                // A comma with placeholders on both sides turns grouping on; one after the last
                // integer placeholder divides by 1000. "#,##0," does both: 1234567 becomes
                // 1234.567, then 1235, shown grouped. A comma ahead of all placeholders is
                // ignored.
                if (placesSeen < integerPlaces) grouped = true;
                else if (i > lastIntegerPlace || lastIntegerPlace == tokens.size()) ++scaleDown;
            }
        }
    }
    int scaleUp = 0;
    for (const Token& t : tokens) {
        if (t.kind == TokenKind::Percent) scaleUp += 2;
        if (t.kind == TokenKind::PerMille) scaleUp += 3;
    }
    // Scaling has to precede rounding: 0.125 with "0%" becomes 12.5 and then 13, whereas rounding
    // first would leave 0. Zero keeps its point of 0, as Decimal requires.
    if (!d.isZero()) d.point += scaleUp - 3 * scaleDown;

    d.RoundToFraction(fractionPlaces);
    // From the first '0' on, each integer place must show a digit, even where the pattern has '#'.
    // "0##" therefore needs three digits and shows 5 as "005".
    const int minInteger = firstZero < 0 ? 0 : integerPlaces - firstZero;
    std::string integer = d.IntegerDigits();
    if (static_cast<int>(integer.size()) < minInteger)
        integer.insert(0, static_cast<size_t>(minInteger) - integer.size(), '0');
    const std::string fraction = d.FractionDigits();
    // Shows the digits that exist, but at least up to the last '0' of the fraction: 1.5 gives "50"
    // with "0.00" and just "5" with "0.0#".
    const int shownFraction = std::max(static_cast<int>(fraction.size()), lastFractionZero + 1);

    const int length = static_cast<int>(integer.size());
    // Grouping counts from the end of the whole number, not from the placeholders, so digits
    // beyond the pattern are grouped properly too.
    auto emitDigit = [&](std::string& out, int k) {
        out += integer[static_cast<size_t>(k)];
        const int right = length - 1 - k;
        if (grouped && right > 0 && right % 3 == 0) out += c.groupSeparator;
    };

    // The sign is taken after rounding, so -0.4 with "0" shows "0" without a minus.
    std::string out = Sign(d, c);
    int integerSeen = 0, fractionSeen = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        switch (t.kind) {
        case TokenKind::Zero:
        case TokenKind::Hash:
            if (i < pointIndex) {
                // Aligns the number with the placeholders from the right. For 12345 with "00" the
                // first placeholder has k = 3, so digits 0 to 2 are written before it. With more
                // placeholders than digits k starts negative, and those places stay empty.
                const int k = length - integerPlaces + integerSeen; // digit under this placeholder
                if (integerSeen == 0)
                    for (int j = 0; j < k; ++j) emitDigit(out, j); // digits beyond the placeholders
                if (k >= 0) emitDigit(out, k);
                ++integerSeen;
            } else {
                if (fractionSeen < shownFraction)
                    out += fractionSeen < static_cast<int>(fraction.size())
                               ? fraction[static_cast<size_t>(fractionSeen)]
                               : '0';
                ++fractionSeen;
            }
            break;
        case TokenKind::Point:
            if (i == pointIndex) {
                // A pattern such as ".00" has no integer placeholder to carry the whole part, so
                // it is written here: 12.5 becomes 12.50.
                if (integerPlaces == 0)
                    for (int j = 0; j < length; ++j) emitDigit(out, j);
                if (shownFraction > 0) out += c.decimalSeparator;
            }
            break;
        case TokenKind::Comma: break;
        case TokenKind::Percent: out += c.percentSymbol; break;
        case TokenKind::PerMille: out += c.perMilleSymbol; break;
        case TokenKind::Literal: out += t.text; break;
        }
    }
    return out;
}

std::string NonFinite(double v, const Culture& c) {
    // NaN is tested first because `v > 0` is false for it, and it would be shown as negative
    // infinity.
    if (std::isnan(v)) return c.nanSymbol;
    return v > 0 ? c.positiveInfinity : c.negativeInfinity;
}

std::string FormatReal(double v, std::string_view pattern, const Culture& c, int significant) {
    if (!std::isfinite(v)) return NonFinite(v, c);
    const Standard s = ParseStandard(pattern);
    switch (s.kind) {
    case 'N':
    case 'F': {
        const int fraction = s.precision < 0 ? 2 : s.precision;
        // Fixed formats round the exact binary value, while custom patterns round the value
        // already reduced to `significant` digits. The double nearest 1.005 lies slightly below
        // it, so "F2" gives 1.00 and "0.00" gives 1.01.
        return FixedText(FromDoubleFixed(v, fraction), fraction, s.kind == 'N', c);
    }
    case 'G': {
        const int precision = s.precision <= 0 ? significant : s.precision;
        // Asks printf for no more than 17 digits, but GeneralText still receives the full
        // precision, so 1e18 with "G20" is written out plainly.
        Decimal d = FromDoubleSignificant(v, std::min(precision, 17));
        d.RoundToSignificant(precision);
        return GeneralText(d, precision, c);
    }
    default: return CustomText(FromDoubleSignificant(v, significant), pattern, c);
    }
}

} // namespace

std::string NumberFormat::Format(int64_t value, std::string_view pattern, const Culture& c) {
    const Standard s = ParseStandard(pattern);
    Decimal d = FromInteger(value);
    switch (s.kind) {
    case 'N':
    case 'F': {
        const int fraction = s.precision < 0 ? 2 : s.precision;
        return FixedText(d, fraction, s.kind == 'N', c);
    }
    case 'G': {
        // Only a precision below the number of significant digits can lead to scientific form:
        // 12345 with "G2" becomes 1.2E+04. 1200 holds just two stored digits, so the same pattern
        // shows it as 1200.
        if (s.precision > 0 && static_cast<int>(d.digits.size()) > s.precision) {
            d.RoundToSignificant(s.precision);
            return GeneralText(d, s.precision, c);
        }
        std::string integer = d.IntegerDigits();
        return Sign(d, c) + (integer.empty() ? "0" : integer);
    }
    case 'D': {
        std::string integer = d.IntegerDigits();
        if (integer.empty()) integer = "0";
        // The precision counts digits only and the sign is added afterwards: -42 with "D5" gives
        // "-00042".
        if (s.precision > 0 && static_cast<int>(integer.size()) < s.precision)
            integer.insert(0, static_cast<size_t>(s.precision) - integer.size(), '0');
        return Sign(d, c) + integer;
    }
    default: return CustomText(d, pattern, c);
    }
}

std::string NumberFormat::Format(double value, std::string_view pattern, const Culture& c) {
    // Fifteen digits hide binary noise: 0.1 + 0.2 is shown as 0.3.
    return FormatReal(value, pattern, c, 15);
}

std::string NumberFormat::Format(float value, std::string_view pattern, const Culture& c) {
    // Widening exposes digits a float does not really have: 0.1f becomes about 0.10000000149.
    // Seven digits bring it back to 0.1 for "G" without precision and for custom patterns.
    return FormatReal(static_cast<double>(value), pattern, c, 7);
}

// ---------------------------------------------------------------------------------------------
// Composite texts

std::string NumberFormat::Composite(std::string_view format, std::initializer_list<Arg> args, const Culture& c) {
    // An initializer_list has no indexing, so pointers to its elements are collected. They are
    // used only during this call, while the arguments are alive.
    const std::vector<const Arg*> list = [&] {
        std::vector<const Arg*> v;
        for (const Arg& a : args) v.push_back(&a);
        return v;
    }();
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        const char ch = format[i];
        if (ch == '}') {
            out += '}';
            // A doubled brace gives one brace, and a single '}' outside an item is copied as well.
            i += (i + 1 < format.size() && format[i + 1] == '}') ? 2 : 1;
            continue;
        }
        if (ch != '{') {
            out += ch;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        const size_t close = format.find('}', i + 1);
        // An opening brace that is never closed ends the parsing, and the rest is copied
        // unchanged.
        if (close == std::string_view::npos) {
            out.append(format.substr(i));
            break;
        }
        // The item ends at the first '}', even a quoted one, so a pattern inside an item cannot
        // contain that character. "{0,-8:N2}" splits into index 0, width -8 and pattern "N2".
        const std::string_view item = format.substr(i + 1, close - i - 1);
        // index[,width][:pattern]
        size_t p = 0;
        size_t index = 0;
        bool ok = false;
        while (p < item.size() && item[p] >= '0' && item[p] <= '9') {
            index = index * 10 + static_cast<size_t>(item[p] - '0');
            ++p;
            ok = true;
        }
        int width = 0;
        if (ok && p < item.size() && item[p] == ',') {
            ++p;
            bool negativeWidth = false;
            if (p < item.size() && item[p] == '-') {
                negativeWidth = true;
                ++p;
            }
            bool digits = false;
            while (p < item.size() && item[p] >= '0' && item[p] <= '9') {
                width = width * 10 + (item[p] - '0');
                ++p;
                digits = true;
            }
            ok = digits;
            if (negativeWidth) width = -width;
        }
        std::string_view pattern;
        if (ok && p < item.size()) {
            if (item[p] == ':') pattern = item.substr(p + 1);
            else ok = false;
        }
        // Malformed items and indexes without an argument are copied with their braces: "{name}"
        // stays, and so does "{5}" when two arguments are given.
        if (!ok || index >= list.size()) {
            out.append(format.substr(i, close - i + 1));
            i = close + 1;
            continue;
        }
        const Arg& a = *list[index];
        std::string text;
        switch (a.kind) {
        case Arg::Kind::Int: text = Format(a.i, pattern, c); break;
        case Arg::Kind::Double: text = Format(a.d, pattern, c); break;
        case Arg::Kind::Float: text = Format(a.f, pattern, c); break;
        // Text ignores the pattern, but the width below still applies to it.
        case Arg::Kind::Text: text = a.text; break;
        }
        // The width is a minimum counted in bytes, so a multi-byte UTF-8 character uses up more
        // than one. Positive widths pad on the left, negative ones on the right, and longer text
        // is never cut.
        const size_t w = static_cast<size_t>(std::abs(width));
        if (text.size() < w) {
            if (width > 0) text.insert(0, w - text.size(), ' ');
            else text.append(w - text.size(), ' ');
        }
        out += text;
        i = close + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Parsing

namespace {

bool IsWhite(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsWhite(s.back())) s.remove_suffix(1);
    return s;
}

// Takes a leading sign; true when it was negative.
bool TakeSign(std::string_view& s, const Culture& c) {
    // An empty sign string would match every text, hence the check. At most one sign is taken:
    // "--5" leaves "-5", which the digit loops of both parsers refuse.
    if (!c.negativeSign.empty() && s.substr(0, c.negativeSign.size()) == c.negativeSign) {
        s.remove_prefix(c.negativeSign.size());
        return true;
    }
    if (!c.positiveSign.empty() && s.substr(0, c.positiveSign.size()) == c.positiveSign)
        s.remove_prefix(c.positiveSign.size());
    return false;
}

// Accepts surrounding white space, one sign and digits, but no group separators. `out` is written
// only on success.
template<class T> bool ParseInteger(std::string_view text, T& out, const Culture& c) {
    std::string_view s = Trim(text);
    const bool negative = TakeSign(s, c);
    if (s.empty()) return false;
    uint64_t magnitude = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        const auto digit = static_cast<uint64_t>(ch - '0');
        // Tests before multiplying, because unsigned arithmetic would wrap silently and a huge
        // number could pass the range checks below.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    const auto maxPositive = static_cast<uint64_t>(std::numeric_limits<T>::max());
    if (negative) {
        if (magnitude > maxPositive + 1) return false;
        // The lowest value has a magnitude one above the maximum, such as 2147483648 for int32_t.
        // It cannot be made by negating a positive T, so it is assigned directly.
        out = magnitude == maxPositive + 1 ? std::numeric_limits<T>::min() : -static_cast<T>(magnitude);
    } else {
        if (magnitude > maxPositive) return false;
        out = static_cast<T>(magnitude);
    }
    return true;
}

// Reads a real number into a plain "[-]digits[.digits][e[-]digits]" text.
bool ParseReal(std::string_view text, double& out, const Culture& c) {
    std::string_view s = Trim(text);
    if (s.empty()) return false;
    // The special names are compared whole, before a sign is taken, since the negative infinity
    // text may itself begin with one.
    if (s == c.nanSymbol) {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (s == c.positiveInfinity || s == "Infinity" || s == "∞") {
        out = std::numeric_limits<double>::infinity();
        return true;
    }
    if (s == c.negativeInfinity || s == "-Infinity" || s == "-∞") {
        out = -std::numeric_limits<double>::infinity();
        return true;
    }
    const bool negative = TakeSign(s, c);
    // Rebuilt with '.' as the decimal point and without group separators, because from_chars knows
    // nothing of cultures. The sign is kept apart and applied at the end.
    std::string clean;
    bool digits = false, point = false;
    int leadingIntegerDigits = 0; // significant integer digits, for telling overflow from underflow
    int zerosAfterPoint = 0;
    bool nonZeroSeen = false;
    while (!s.empty()) {
        const char ch = s.front();
        if (ch >= '0' && ch <= '9') {
            clean += ch;
            digits = true;
            if (ch != '0') nonZeroSeen = true;
            if (!point && nonZeroSeen) ++leadingIntegerDigits;
            if (point && !nonZeroSeen) ++zerosAfterPoint;
            s.remove_prefix(1);
        } else if (!point && !c.decimalSeparator.empty() &&
                   s.substr(0, c.decimalSeparator.size()) == c.decimalSeparator) {
            clean += '.';
            point = true;
            s.remove_prefix(c.decimalSeparator.size());
        } else if (!point && digits && !c.groupSeparator.empty() &&
                   s.substr(0, c.groupSeparator.size()) == c.groupSeparator) {
            // Group separators may follow any digit before the decimal point, and their spacing is
            // not checked: with ',' as the separator, "1,2,3" reads as 123.
            s.remove_prefix(c.groupSeparator.size());
        } else {
            break;
        }
    }
    if (!digits) return false;
    long exponent = 0;
    if (!s.empty() && (s.front() == 'e' || s.front() == 'E')) {
        s.remove_prefix(1);
        bool expNegative = false;
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
            expNegative = s.front() == '-';
            s.remove_prefix(1);
        }
        if (s.empty()) return false;
        while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
            // Further digits are consumed but no longer added, so the exponent stays below a
            // million and cannot overflow the long.
            if (exponent < 100000) exponent = exponent * 10 + (s.front() - '0');
            s.remove_prefix(1);
        }
        if (expNegative) exponent = -exponent;
        clean += 'e';
        clean += std::to_string(exponent);
    }
    if (!s.empty()) return false;

    double value = 0;
    const auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    if (end != clean.data() + clean.size()) return false;
    if (ec == std::errc::result_out_of_range) {
        if (!nonZeroSeen) {
            value = 0;
        } else {
            // from_chars reports the same error for too large and too small, so the position of
            // the first non-zero digit tells them apart. "1e400" gives 1 + 400 and fails;
            // "0.001e-400" gives -2 - 400 and becomes zero.
            const long magnitude = (leadingIntegerDigits > 0 ? leadingIntegerDigits : -zerosAfterPoint) + exponent;
            if (magnitude > 0) return false; // too large
            value = 0; // too small: rounds to zero
        }
    } else if (ec != std::errc()) {
        return false;
    }
    if (!std::isfinite(value)) return false;
    out = negative ? -value : value;
    return true;
}

} // namespace

bool NumberFormat::TryParse(std::string_view text, int32_t& out, const Culture& c) {
    // The type of `out` sets the accepted range: 3000000000 fails here but succeeds in the int64_t
    // overload.
    return ParseInteger(text, out, c);
}

bool NumberFormat::TryParse(std::string_view text, int64_t& out, const Culture& c) {
    return ParseInteger(text, out, c);
}

bool NumberFormat::TryParse(std::string_view text, double& out, const Culture& c) { return ParseReal(text, out, c); }

bool NumberFormat::TryParse(std::string_view text, float& out, const Culture& c) {
    double d = 0;
    if (!ParseReal(text, d, c)) return false;
    // Finite values beyond the float range are refused rather than turned into infinity, while
    // text that names infinity or NaN passes through.
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

} // namespace platform
