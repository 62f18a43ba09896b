// The JSON text writer: the same bytes as the library's dump, on every indent, for seeded random
// values of every kind and for texts that need escaping or are not UTF-8 at all.
#include "platform/JsonText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

using nlohmann::json;
using platform::JsonText;

namespace {

// Joins zero to five pieces, so empty and repeated texts come up too. The pieces cover the quote,
// the backslash, control characters with and without a short escape, and multi-byte characters.
// Each piece is valid UTF-8, because dump would throw on anything else and leave nothing to
// compare with.
std::string RandomText(std::mt19937& rng) {
    static const char* pieces[] = {"a",    "Z",    "0",    " ", "김", "대박판", "\"", "\\", "\n", "\t",
                                   "\x01", "\x1f", "\x7f", "/", "é",  "😀",      "{",  "}",  ":",  ","};
    std::string s;
    const int n = static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) s += pieces[rng() % std::size(pieces)];
    return s;
}

json RandomValue(std::mt19937& rng, int depth) {
    // The depth bounds the recursion: below 4 the draw reaches the arrays (kind 7) and objects
    // (kinds 8 and 9), while at 4 it stops at kind 6, so the deepest values are scalars and texts.
    const int kind = static_cast<int>(rng() % (depth < 4 ? 10 : 7));
    switch (kind) {
    case 0: return nullptr;
    case 1: return rng() % 2 == 0;
    case 2: {
        static const int64_t ints[] = {
            0, 1, -1, 42, -987654321, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()};
        return ints[rng() % std::size(ints)];
    }
    // Above the int64 range, so the value must be written as an unsigned number.
    case 3: return std::numeric_limits<uint64_t>::max() - rng() % 3;
    case 4: {
        // NaN and infinity have no JSON form and the library writes them as null; -0.0 has to keep
        // its sign.
        static const double floats[] = {0.0,
                                        -0.0,
                                        0.1,
                                        1.0,
                                        -2.5,
                                        1e300,
                                        5e-324,
                                        1e21,
                                        123456789.125,
                                        std::nan(""),
                                        std::numeric_limits<double>::infinity()};
        return floats[rng() % std::size(floats)];
    }
    case 5:
    case 6: return RandomText(rng);
    case 7: {
        json a = json::array();
        const int n = static_cast<int>(rng() % 4);
        for (int i = 0; i < n; ++i) a.push_back(RandomValue(rng, depth + 1));
        return a;
    }
    default: {
        json o = json::object();
        const int n = static_cast<int>(rng() % 5);
        // A key drawn twice overwrites the earlier member, so the object may end with fewer than n
        // members.
        for (int i = 0; i < n; ++i) o[RandomText(rng)] = RandomValue(rng, depth + 1);
        return o;
    }
    }
}

TEST(JsonText, GivesTheLibrarysTextOnEveryIndent) {
    std::mt19937 rng(20261218);
    for (int round = 0; round < 400; ++round) {
        const json v = RandomValue(rng, 0);
        // -1 gives the compact form on one line, while 0 still breaks lines but indents by
        // nothing.
        for (int indent : {-1, 0, 1, 2, 4})
            ASSERT_EQ(JsonText(v, indent), v.dump(indent)) << v.dump() << " indent " << indent;
    }
    // The shape of the games service's files.
    const json snapshot = {
        {"format", 1},
        {"values",
         {{"CLOUD_LEVEL", {{"kind", "int"}, {"rule", 1}, {"time", 1766000000000001}, {"value", 7}}},
          {"CLOUD_RECORD", {{"kind", "text"}, {"rule", 0}, {"time", 2}, {"value", "AAEAAAD/////AQ=="}}},
          {"빈", json::object()},
          {"list", json::array()}}}};
    EXPECT_EQ(JsonText(snapshot, 1), snapshot.dump(1));
}

TEST(JsonText, TextsThatAreNotUtf8AreRefusedAsTheLibraryRefusesThem) {
    // In order: a byte that UTF-8 does not use, a lead byte with its continuation cut off, an
    // encoded surrogate, and an overlong form of the slash.
    for (const char* bad : {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf"}) {
        const json v = {{"k", bad}};
        EXPECT_THROW(v.dump(1), json::type_error) << "the library's own refusal";
        EXPECT_THROW(JsonText(v, 1), json::type_error);
        // Here the bad text is the key, to show that keys are checked as values are.
        const json key = {{bad, 1}};
        EXPECT_THROW(JsonText(key), json::type_error);
    }
}

TEST(JsonText, PlainTextsAreThoseWrittenAsTheyStand) {
    struct Case {
        const char* text;
        bool plain;
    };
    for (const Case& c : {Case{"", true}, Case{"level_end", true}, Case{"현금보유량", true}, Case{"a b/c", true},
                          Case{"say \"hi\"", false}, Case{"a\\b", false}, Case{"line\n", false}, Case{"\x7f", false},
                          Case{"\xff", false}}) {
        EXPECT_EQ(platform::JsonPlainText(c.text), c.plain) << c.text;
        // A plain text must equal the library's output with just the quotes added; Korean counts
        // as plain, since dump leaves multi-byte characters unescaped by default.
        if (c.plain) {
            EXPECT_EQ(json(c.text).dump(), std::string("\"") + c.text + "\"") << c.text;
        }
    }
}

} // namespace
