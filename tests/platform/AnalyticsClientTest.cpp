// The analytics client: JSON lines in the data folder, the switch-off setting, the path rule and
// the dependency check on a worker thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/DiskFull.h"

#include "engine/Engine.h"
#include "platform/Analytics.h"
#include "platform/Files.h"
#include "platform/Settings.h"

namespace fs = std::filesystem;
using platform::Analytics;

namespace {

// Runs the analytics client against a fresh temporary folder for each test and reads back the file
// it writes, one JSON record to a line. SetUp clears the settings before it points the data folder
// at the new directory, so a test that needs another file name, limit or failure sets it itself.
// Tests log through static calls, then parse the file with Lines or compare its raw text.
// Settings, data folder and error sink live outside the fixture, so whatever a test changes there
// has to be undone before the next one.
class AnalyticsClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Settings::Reset();
        char tmpl[] = "/tmp/pelmora-an-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array
        // and not a pointer to a literal.
        root = mkdtemp(tmpl);
        platform::Files::SetDataDir(root);
    }
    void TearDown() override {
        // Comes first, so that work still on a worker thread does not meet reset settings or a
        // deleted folder.
        Analytics::WaitIdle();
        platform::Settings::Reset();
        // With an error code, a folder that cannot be removed does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A line that is not whole JSON makes parse throw, which fails the calling test. A file that
    // cannot be opened gives an empty list, so callers assert the size before they index.
    std::vector<nlohmann::json> Lines(const std::string& path) const {
        std::vector<nlohmann::json> out;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
        return out;
    }
    std::string root;
};

TEST_F(AnalyticsClientTest, EventsAndPropertiesAreJsonLines) {
    Analytics::LogEvent("ShareApp");
    Analytics::LogEvent("level_end", "score", int64_t{12});
    Analytics::LogEvent("x", "ratio", 0.5);
    Analytics::LogEvent("y", "name", std::string("김"));
    Analytics::LogEvent("level_start", {{"level", 3}, {"bet", int64_t{1000}}, {"mode", "auto"}});
    Analytics::SetUserProperty("GUEST_USER", "true");

    ASSERT_EQ(Analytics::FilePath(), root + "/analytics.jsonl");
    auto lines = Lines(Analytics::FilePath());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0]["event"], "ShareApp");
    // A call with only a name leaves "params" out; an empty parameter list, tested further down,
    // writes an empty object.
    EXPECT_FALSE(lines[0].contains("params"));
    EXPECT_EQ(lines[1]["params"]["score"], 12);
    EXPECT_DOUBLE_EQ(lines[2]["params"]["ratio"].get<double>(), 0.5);
    EXPECT_EQ(lines[3]["params"]["name"], "김");
    EXPECT_EQ(lines[4]["params"], (nlohmann::json{{"level", 3}, {"bet", 1000}, {"mode", "auto"}}));
    EXPECT_EQ(lines[5]["property"], "GUEST_USER");
    EXPECT_EQ(lines[5]["value"], "true");
    for (auto& l : lines) EXPECT_TRUE(l["t"].get<std::string>().ends_with("Z"));
    // The raw line: the members in name order, the stamp in UTC to the millisecond.
    std::ifstream in(Analytics::FilePath());
    std::string first;
    std::getline(in, first);
    // '#' stands for a digit.
    const std::string shape = R"({"event":"ShareApp","t":"####-##-##T##:##:##.###Z"})";
    // The sizes are compared first because the loop indexes both strings with the same i.
    bool fits = first.size() == shape.size();
    for (size_t i = 0; fits && i < shape.size(); ++i)
        fits = shape[i] == '#' ? first[i] >= '0' && first[i] <= '9' : first[i] == shape[i];
    EXPECT_TRUE(fits) << first;
}

// Events on a full disk are dropped, told once and counted when the file takes lines again; a
// line that the disk took only part of is cut off, so every line of the file stays whole.
TEST_F(AnalyticsClientTest, EventsOnAFullDiskAreToldOnceCountedAndLeaveNoTornLine) {
    std::vector<std::string> reports;
    engine::Engine::SetErrorSink([&](const std::string& r) { reports.push_back(r); });
    Analytics::LogEvent("first");
    // The file's length with one whole line in it, which the failed writes below must leave
    // unchanged.
    const auto size = fs::file_size(Analytics::FilePath());
    {
        testsupport::DiskFull full(size + 20); // room for part of a line only
        // The stamp alone is 24 characters, so no record fits in the 20 spare bytes and all ten
        // are lost.
        for (int i = 0; i < 10; ++i) Analytics::LogEvent("level_end", "score", int64_t{i});
    }
    // Bytes left from a cut line would run into the "after" record and make Lines throw.
    EXPECT_EQ(fs::file_size(Analytics::FilePath()), size);
    Analytics::LogEvent("after");
    // The sink refers to the local vector, so it is taken off before the test can return. No
    // ASSERT stands between setting and clearing it, as a failed one would leave the function
    // early.
    engine::Engine::SetErrorSink(nullptr);
    const auto lines = Lines(Analytics::FilePath()); // each one parses
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["event"], "after");
    // Ten losses make two reports: one at the first failure, one with the count once "after" is
    // written.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("cannot append to " + Analytics::FilePath()), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("10 events could not be written"), std::string::npos) << reports[1];
}

TEST_F(AnalyticsClientTest, TextsThatAreNotUtf8AreKeptWithReplacementCharacters) {
    // Names and values from outside can hold any bytes: the event is still written, as valid
    // JSON, with each bad byte as U+FFFD, and nothing raises out of the call.
    EXPECT_NO_THROW(Analytics::LogEvent("coupon", "code", std::string("AB\xff\xfe")));
    // A lead byte with nothing after it in the event's name, and a continuation byte with no lead
    // in a parameter's name.
    EXPECT_NO_THROW(Analytics::LogEvent("bad\xc3", {{"n\x80", int64_t{1}}}));
    // The first two bytes of a three-byte character. The check below only asks that the value
    // starts with U+FFFD, so one replacement for the pair or one for each byte both pass.
    EXPECT_NO_THROW(Analytics::SetUserProperty("NICK", std::string("\xe4\xb8")));
    auto lines = Lines(Analytics::FilePath());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["params"]["code"], "AB\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(lines[1]["event"], "bad\xef\xbf\xbd");
    EXPECT_EQ(lines[1]["params"]["n\xef\xbf\xbd"], 1);
    EXPECT_TRUE(lines[2]["value"].get<std::string>().starts_with("\xef\xbf\xbd"));
}

TEST_F(AnalyticsClientTest, EveryLineIsTheJsonWritersTextOfItsRecord) {
    // Plain records and those with texts to escape, numbers of every size, fractions and repeated
    // names: each raw line is exactly what the JSON writer makes of the record it holds.
    using P = Analytics::Parameter;
    using nlohmann::json;
    struct Case {
        const char* what;
        std::function<void()> log;
        json expected; // the line without its stamp
    };
    const Case cases[] =
        {
            {"name only", [] { Analytics::LogEvent("ShareApp"); }, {{"event", "ShareApp"}}},
            {"no parameters",
             [] { Analytics::LogEvent("e", std::vector<P>{}); },
             {{"event", "e"}, {"params", json::object()}}},
            {"unsorted names, the last of a name wins",
             [] {
        // "win" is given twice: the line must hold it once, with the later value, after "earn" and
        // "go".
        Analytics::LogEvent("level_end", {P("win", "lose"), P("go", 2), P("win", "win"), P("earn", int64_t{-5})});
             },
             {{"event", "level_end"}, {"params", {{"earn", -5}, {"go", 2}, {"win", "win"}}}}},
            {"names past ASCII sort by their bytes",
             [] {
        // 고 starts with byte EA and 대박판 with EB, both above ASCII, so the line's order is level,
        // success, 고, 대박판.
        Analytics::LogEvent("level_end", {P("success", "승리"), P("고", 1), P("level", 3), P("대박판", 0)});
             },
             {{"event", "level_end"}, {"params", {{"level", 3}, {"success", "승리"}, {"고", 1}, {"대박판", 0}}}}},
               {"number limits",
                [] {
        // INT64_MAX has no exact double, so a writer that passed integers through one would change
        // it.
        Analytics::LogEvent("n", {P("max", INT64_MAX), P("min", INT64_MIN), P("zero", 0)});
                },
                {{"event", "n"}, {"params", {{"max", INT64_MAX}, {"min", INT64_MIN}, {"zero", 0}}}}},
        {"a fraction",
         [] {
        Analytics::LogEvent("x", {P("ratio", 0.1), P("a", 1)});
         },
         {{"event", "x"}, {"params", {{"a", 1}, {"ratio", 0.1}}}}},
        {"texts to escape",
         [] {
        // The control character 01 must be escaped in JSON, while 7F may stand as it is.
        Analytics::LogEvent("q\"", {P("t", "a\\b\n\x01\x7f"), P("k", "김")});
         },
         {{"event", "q\""}, {"params", {{"k", "김"}, {"t", "a\\b\n\x01\x7f"}}}}},
        {"property",
         [] { Analytics::SetUserProperty("GUEST_USER", "true"); },
         {{"property", "GUEST_USER"}, {"value", "true"}}},
        {"property to escape",
         [] { Analytics::SetUserProperty("p", "say \"hi\""); },
         {{"property", "p"}, {"value", "say \"hi\""}}},
        };
    // Everything is logged before anything is read, so the order of the cases is the order of the
    // lines.
    for (const auto& c : cases) c.log();
    std::ifstream in(Analytics::FilePath());
    std::string line;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(std::getline(in, line));
        json got = json::parse(line);
        // Parsing and dumping again sorts the names by bytes, keeps one value for each and adds no
        // spaces. The raw line equals that text only if the client wrote the same order, number
        // format and escapes.
        EXPECT_EQ(line, got.dump());
        ASSERT_TRUE(got.contains("t"));
        // The stamp changes from run to run, so it is dropped once it is known to be there.
        got.erase("t");
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_FALSE(std::getline(in, line));
}

TEST_F(AnalyticsClientTest, FileSettingSwitchesOffAndStaysInTheDataFolder) {
    struct Case {
        const char* value;
        std::string expected;
    };
    // A path is judged by where it leads, not by its dots: "a/.." ends at the data folder itself
    // and is refused, while "..b/..c.jsonl" merely has names that begin with dots.
    const Case cases[] = {
        {"", ""},
        {"logs/events.jsonl", root + "/logs/events.jsonl"},
        {"/tmp/elsewhere.jsonl", ""},
        {"../outside.jsonl", ""},
        {"a/../../outside.jsonl", ""},
        {"a/..", ""},
        {"..b/..c.jsonl", root + "/..b/..c.jsonl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        platform::Settings::Set("ANALYTICS_FILE", c.value);
        EXPECT_EQ(Analytics::FilePath(), c.expected);
        // Refused paths are logged to as well; the checks after the loop show that nothing was
        // written for them.
        Analytics::LogEvent("e");
        if (!c.expected.empty()) {
            EXPECT_EQ(Lines(c.expected).size(), 1u);
        }
    }
    // A refused or empty setting turns logging off and does not fall back to the default file.
    EXPECT_FALSE(fs::exists(root + "/analytics.jsonl"));
    // Both climbing paths would land on this one file beside the data folder.
    EXPECT_FALSE(fs::exists(fs::path(root).parent_path() / "outside.jsonl"));
}

TEST_F(AnalyticsClientTest, DependencyCheckCompletesOnAWorkerThread) {
    // Atomic because the callback writes from another thread; -1 shows a callback that never ran.
    std::atomic<int> status{-1};
    std::atomic<bool> otherThread{false};
    const auto main = std::this_thread::get_id();
    Analytics::CheckDependenciesAsync([&](Analytics::DependencyStatus s) {
        otherThread = std::this_thread::get_id() != main;
        status = static_cast<int>(s);
    });
    // The callback holds references to locals, so the test waits for it before reading them or
    // returning.
    Analytics::WaitIdle();
    EXPECT_TRUE(otherThread);
    EXPECT_EQ(status, static_cast<int>(Analytics::DependencyStatus::Available));

    platform::Settings::Set("ANALYTICS_FAIL_CHECK", true);
    Analytics::CheckDependenciesAsync([&](Analytics::DependencyStatus s) { status = static_cast<int>(s); });
    Analytics::WaitIdle();
    EXPECT_EQ(status, static_cast<int>(Analytics::DependencyStatus::UnavailableOther));
    EXPECT_NE(Analytics::DefaultInstance(), nullptr);
}

} // namespace

// The file is rotated at its size limit: one previous file is kept, and together the two hold the
// newest events in order.
TEST_F(AnalyticsClientTest, TheFileIsRotatedAtItsSizeAndOnePreviousFileIsKept) {
    platform::Settings::Set("ANALYTICS_MAX_BYTES", int64_t{2000});
    // A line takes about 65 bytes, so 200 of them come to some 13,000 and pass the limit several
    // times.
    for (int i = 0; i < 200; ++i) Analytics::LogEvent("hand", "n", int64_t{i});
    const std::string path = Analytics::FilePath();
    ASSERT_TRUE(fs::exists(path + ".1"));
    EXPECT_FALSE(fs::exists(path + ".2"));
    EXPECT_LE(fs::file_size(path), 2000u);
    EXPECT_LE(fs::file_size(path + ".1"), 2000u);
    // The previous file is read first, so that the list runs from oldest to newest.
    std::vector<nlohmann::json> kept = Lines(path + ".1");
    for (auto& l : Lines(path)) kept.push_back(l);
    // Keeps the loop below from passing on an almost empty list.
    ASSERT_GT(kept.size(), 10u);
    // The numbers must be the last ones logged, without a gap: with 50 kept, they run from 150 to
    // 199.
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i]["params"]["n"], 200 - static_cast<int>(kept.size()) + static_cast<int>(i));
}
