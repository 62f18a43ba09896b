// Bounded seeded fuzzing of the framework's readers of web replies: the two time services and
// the country lookup. Each reply gives a value or none.
#include <gtest/gtest.h>

#include "framework/EngineManager.h"
#include "framework/TimeManager.h"
#include "tests/FuzzInput.h"

namespace {

using engine::DateTime;

TEST(TimeReplyFuzz, AnyReplyGivesATimeOrNone) {
    const std::vector<std::string> fileTimes = {
        R"({"currentFileTime": 133590000000000000, "dayOfTheWeek": "Wednesday"})", R"({"currentFileTime": -1})"};
    // Counts the replies accepted in both loops. Without it the test would pass even if every
    // input were refused and no time were ever checked.
    int parsed = 0;
    for (const std::string& text : fuzz::Inputs(301, fileTimes, 3000, fuzz::kJsonAlphabet)) {
        if (auto r = Tamri::TimeWorldClockApi::Parse(text)) {
            ++parsed;
            // A reply can be well formed and still carry an absurd number, so the converted time
            // must stay within the range of DateTime for whatever Parse accepts.
            const DateTime t = r->UtcNow();
            EXPECT_TRUE(t >= DateTime::MinValue() && t <= DateTime::MaxValue());
        }
    }
    const std::vector<std::string> parts = {
        R"({"year": 2024, "month": 2, "day": 29, "hours": 23, "minutes": 59, "seconds": 58, "millis": 125})"};
    for (const std::string& text : fuzz::Inputs(302, parts, 3000, fuzz::kJsonAlphabet)) {
        if (auto r = Tamri::TimeGoogleUserContents::Parse(text)) {
            ++parsed;
            // The result is dropped on purpose: this fails only if the conversion throws or
            // crashes.
            r->UtcNow();
        }
    }
    EXPECT_GT(parsed, 0);
}

TEST(CountryReplyFuzz, AnyReplyGivesACodeOrNothing) {
    const std::vector<std::string> samples = {R"({"country_code": "KR", "ip": "127.0.0.1"})",
                                              R"({"countryCode": "DE"})"};
    for (const std::string& text : fuzz::Inputs(303, samples, 3000, fuzz::kJsonAlphabet)) {
        const std::string code = Tamri::EngineManager::ParseCountryCode(text);
        // A code can't be longer than its reply, so an empty reply must give an empty code.
        EXPECT_LE(code.size(), text.size());
    }
    // The valid code comes before the very deeply nested value, yet the result is empty: the reply
    // is refused as a whole.
    EXPECT_EQ(
        Tamri::EngineManager::ParseCountryCode("{\"country_code\": \"KR\", \"x\": " + fuzz::Nested(100'000) + "}"), "");
}

} // namespace
