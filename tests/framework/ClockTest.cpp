// The server-corrected clock against local time services, and the focused-time counters.
#include "ClockServerFixture.h"

#include <memory>
#include <vector>

#include "data/EncryptPrefs.h"

using clocktest::ClockCase;
using clocktest::FileTimeJson;
using clocktest::PartsJson;
using clocktest::TimeServer;
using engine::DateTime;
using engine::DateTimeKind;
using engine::TimeSpan;
using platform::Settings;
using Tamri::TimeGoogleUserContents;
using Tamri::TimeManager;
using Tamri::TimeWorldClockApi;

namespace {

const TimeSpan kGap = TimeSpan::FromMinutes(10);

// ---------------------------------------------------------------- replies

TEST(TimeReplyParse, FileTimeReplies) {
    struct Case {
        std::string text;
        bool parsed;
        DateTime utc;
    };
    const DateTime may = DateTime(2024, 5, 1, 12, 0, 0, 0, DateTimeKind::Utc);
    const std::vector<Case> cases = {
        {"", false, {}},
        {"<html>502 Bad Gateway</html>", false, {}},
        {"{}", false, {}}, // no member: no answer (never 1601)
        {"{\"other\": 5}", false, {}},
        {"{\"currentFileTime\": \"133590000000000000\"}", false, {}}, // not a number
        {"{\"currentFileTime\": 1.5}", false, {}},
        {"[1, 2]", false, {}},
        {"{\"currentFileTime\": -1}", true, DateTime::MinValue()},
        {"{\"currentFileTime\": 9223372036854775807}", true, DateTime::MaxValue()},
        {FileTimeJson(may), true, may},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = TimeWorldClockApi::Parse(c.text);
        ASSERT_EQ(static_cast<bool>(r), c.parsed);
        if (r) {
            EXPECT_EQ(r->UtcNow(), c.utc);
        }
    }
}

TEST(TimeReplyParse, PartsReplies) {
    auto ok = TimeGoogleUserContents::Parse(
        R"({"year":2024,"month":2,"day":29,"hours":23,"minutes":59,"seconds":58,"millis":125,"extra":"x"})");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->UtcNow(), DateTime(2024, 2, 29, 23, 59, 58, 125, DateTimeKind::Utc));
    // A member missing is no answer; members that form no date give the smallest date.
    EXPECT_FALSE(
        TimeGoogleUserContents::Parse(R"({"year":2024,"month":2,"day":29,"hours":1,"minutes":2,"seconds":3})"));
    EXPECT_FALSE(TimeGoogleUserContents::Parse("{\"year\":"));
    for (const char* bad : {R"({"year":2023,"month":2,"day":29,"hours":0,"minutes":0,"seconds":0,"millis":0})",
                            R"({"year":2024,"month":13,"day":1,"hours":0,"minutes":0,"seconds":0,"millis":0})",
                            R"({"year":2024,"month":1,"day":1,"hours":24,"minutes":0,"seconds":0,"millis":0})",
                            R"({"year":2024,"month":1,"day":1,"hours":0,"minutes":0,"seconds":0,"millis":1000})"}) {
        auto r = TimeGoogleUserContents::Parse(bad);
        ASSERT_TRUE(r) << bad;
        EXPECT_EQ(r->UtcNow(), DateTime::MinValue()) << bad;
    }
}

TEST(TimeReplyParse, TokenIsFilledIntoTheSecondAddress) {
    Settings::Reset();
    Settings::Set(TimeGoogleUserContents::URL_SETTING, "https://time.example/exec?key={TOKEN}&f=json");
    Settings::Set(TimeGoogleUserContents::TOKEN_SETTING, "a b&c");
    EXPECT_EQ(TimeGoogleUserContents::Uri(), "https://time.example/exec?key=a%20b%26c&f=json");
    Settings::Reset();
    EXPECT_EQ(TimeGoogleUserContents::Uri(), "");
}

// ---------------------------------------------------------------- fetch cycles

TEST_F(ClockCase, FirstServiceCorrectsTheClockAndIsStored) {
    TimeServer server;
    server.Set("/ft", 200, FileTimeJson(deviceUtc + kGap));
    Settings::Set(TimeWorldClockApi::URL_SETTING, server.Url("/ft"));
    Settings::Set(TimeGoogleUserContents::URL_SETTING, server.Url("/parts"));
    auto* tm = AddClock();

    // Until the first cycle ends the device clock answers.
    EXPECT_EQ(TimeManager::Now(), deviceUtc);
    EXPECT_EQ(TimeManager::LocalNow(), deviceUtc + TimeSpan(9, 0, 0));
    Frame(1, 0.0);
    EXPECT_TRUE(tm->isFetching());
    EXPECT_FALSE(TimeManager::isFetchedFinished());
    EXPECT_EQ(TimeManager::Now(), deviceUtc);

    ASSERT_TRUE(WaitForFetch(tm));
    EXPECT_TRUE(TimeManager::isFetchedFinished());
    EXPECT_TRUE(TimeManager::isSyncedServerTime());
    EXPECT_EQ(server.Hits("/parts"), 0);
    const DateTime served = deviceUtc + kGap;
    EXPECT_EQ(Tamri::EncryptPrefs::GetLong("PREFS_LAST_FETCHED_SERVER_TIME", 0), served.Ticks());

    Frame(30); // the correction follows the device clock every frame
    EXPECT_EQ(TimeManager::Now(), deviceUtc + kGap);
    EXPECT_EQ(TimeManager::LocalNow(), deviceUtc + kGap + TimeSpan(9, 0, 0));
    EXPECT_EQ(TimeManager::Now().Kind(), DateTimeKind::Utc);
    EXPECT_FALSE(TimeManager::isExpiredServerTime());
    EXPECT_FALSE(tm->isFetching());
}

// Each way the first service can fail; the second service's time is taken instead.
class FirstServiceFails : public ClockCase, public ::testing::WithParamInterface<const char*> {};

TEST_P(FirstServiceFails, SecondServiceIsTaken) {
    const std::string kind = GetParam();
    TimeServer server;
    const DateTime firstTime = deviceUtc + TimeSpan::FromHours(5);
    server.Set("/error", 500, "<html>Internal Server Error</html>");
    server.Set("/error-json", 503, FileTimeJson(firstTime)); // a JSON body does not make it an answer
    server.Set("/malformed", 200, "{\"currentFileTime\": 1336");
    server.Set("/empty-object", 200, "{}");
    server.Set("/negative", 200, "{\"currentFileTime\": -1}");
    server.Set("/slow", 200, FileTimeJson(firstTime));
    server.Set("/parts", 200, PartsJson(deviceUtc + kGap));

    std::string first = server.Url("/" + kind);
    std::unique_ptr<TimeServer> closed;
    if (kind == "refused") {
        closed = std::make_unique<TimeServer>();
        first = closed->Url("/ft");
        closed->Stop();
    }
    if (kind == "slow") Settings::Set("TIME_SERVICE_TIMEOUT_MS", 300);
    Settings::Set(TimeWorldClockApi::URL_SETTING, first);
    Settings::Set(TimeGoogleUserContents::URL_SETTING, server.Url("/parts"));

    auto* tm = AddClock();
    Frame(1, 0.0);
    ASSERT_TRUE(WaitForFetch(tm));
    server.Release();
    EXPECT_TRUE(TimeManager::isSyncedServerTime());
    EXPECT_EQ(server.Hits("/parts"), 1);
    EXPECT_EQ(TimeManager::Now(), deviceUtc + kGap);
    EXPECT_NE(TimeManager::Now().Year(), 1601);
}

INSTANTIATE_TEST_SUITE_P(Replies, FirstServiceFails,
                         ::testing::Values("error", "error-json", "malformed", "empty-object", "negative", "slow",
                                           "refused"),
                         [](const auto& info) {
    std::string n = info.param;
    for (auto& c : n)
        if (c == '-') c = '_';
    return n;
});

TEST_F(ClockCase, BothFailingFallsBackToTheDeviceAndRetriesBackOff) {
    TimeServer server;
    server.Set("/a", 500, "down");
    server.Set("/b", 404, "<html>gone</html>");
    Settings::Set(TimeWorldClockApi::URL_SETTING, server.Url("/a"));
    Settings::Set(TimeGoogleUserContents::URL_SETTING, server.Url("/b"));
    auto* tm = AddClock();
    Frame(1, 0.0);
    ASSERT_TRUE(WaitForFetch(tm));
    EXPECT_TRUE(TimeManager::isFetchedFinished());
    EXPECT_FALSE(TimeManager::isSyncedServerTime());
    EXPECT_EQ(TimeManager::Now(), deviceUtc);
    EXPECT_EQ(server.Hits("/a"), 1);
    EXPECT_EQ(server.Hits("/b"), 1);

    // No retry before the first delay has passed, then one; the next delay is twice as long.
    for (int i = 0; i < 110; ++i) {
        Frame();
        ASSERT_FALSE(tm->isFetching()) << "frame " << i;
    }
    Frame(20);
    ASSERT_TRUE(WaitForFetch(tm));
    EXPECT_EQ(server.Hits("/a"), 2);
    for (int i = 0; i < 3 * 60; ++i) {
        Frame();
        ASSERT_FALSE(tm->isFetching()) << "frame " << i;
    }
    Frame(70);
    ASSERT_TRUE(WaitForFetch(tm));
    EXPECT_EQ(server.Hits("/a"), 3);
}

TEST_F(ClockCase, NoServiceAtAllTakesTheDeviceClock) {
    auto* tm = AddClock();
    Frame();
    EXPECT_FALSE(tm->isFetching());
    EXPECT_TRUE(TimeManager::isFetchedFinished());
    EXPECT_FALSE(TimeManager::isSyncedServerTime());
    Frame(5);
    EXPECT_EQ(TimeManager::Now(), deviceUtc);
    EXPECT_EQ(TimeManager::LocalNow(), deviceUtc + TimeSpan(9, 0, 0));
}

TEST_F(ClockCase, FailedRefetchKeepsTheLastGoodOffset) {
    TimeServer server;
    server.Set("/ft", 200, FileTimeJson(deviceUtc + kGap));
    Settings::Set(TimeWorldClockApi::URL_SETTING, server.Url("/ft"));
    auto* tm = AddClock(5.f);
    Frame(1, 0.0);
    ASSERT_TRUE(WaitForFetch(tm));
    ASSERT_TRUE(TimeManager::isSyncedServerTime());

    server.Set("/ft", 502, "<html>Bad Gateway</html>");
    Frame(6 * 60); // past the fetch interval: a refetch starts
    ASSERT_TRUE(WaitForFetch(tm));
    EXPECT_EQ(server.Hits("/ft"), 2);
    EXPECT_FALSE(TimeManager::isSyncedServerTime());
    Frame();
    EXPECT_EQ(TimeManager::Now(), deviceUtc + kGap);

    // A scene reload keeps it too.
    engine::Destroy(&tm->gameObject());
    Frame();
    auto* again = AddClock(5.f);
    Frame();
    ASSERT_TRUE(WaitForFetch(again));
    Frame();
    EXPECT_EQ(TimeManager::Now(), deviceUtc + kGap);
}

// The stored last fetch counts as expired once it lies more than five fetch intervals (3000 s)
// from now, and a fetch that succeeds ends it; just under the limit it is still valid.
TEST_F(ClockCase, StaleStoredFetchIsExpiredUntilAFetchSucceeds) {
    struct Case {
        double secondsAgo;
        bool expired;
    };
    for (const Case& c : {Case{3001, true}, Case{2999, false}}) {
        SCOPED_TRACE(c.secondsAgo);
        TearDown();
        SetUp();
        Tamri::EncryptPrefs::SetLong("PREFS_LAST_FETCHED_SERVER_TIME",
                                     (deviceUtc - TimeSpan::FromSeconds(c.secondsAgo)).Ticks());
        TimeServer server;
        server.Set("/slow", 200, FileTimeJson(deviceUtc));
        Settings::Set(TimeWorldClockApi::URL_SETTING, server.Url("/slow"));
        auto* tm = AddClock();
        Frame();
        EXPECT_EQ(TimeManager::isExpiredServerTime(), c.expired);
        server.Release();
        ASSERT_TRUE(WaitForFetch(tm));
        Frame();
        EXPECT_FALSE(TimeManager::isExpiredServerTime());
    }
}

// ---------------------------------------------------------------- focused time

struct DayCounter {
    int calls = 0;
    void OnDay() { ++calls; }
};

TEST_F(ClockCase, LocalDayPassesOnTheFirstFrameAndAtMidnight) {
    DayCounter days;
    TimeManager::onLocalDayPassed.Add(Tamri::EventEx::Bind<&DayCounter::OnDay>(&days));
    deviceUtc = DateTime(2024, 5, 1, 14, 59, 0, 0, DateTimeKind::Utc); // 23:59 local
    AddClock();
    Frame(); // the cycle ends at once (no service), the first focused frame counts a new day
    EXPECT_EQ(days.calls, 1);
    Frame(59 * 60);
    EXPECT_EQ(days.calls, 1);
    EXPECT_NEAR(TimeManager::focusedTimeToday(), 59.f, 0.1f);
    Frame(2 * 60); // local midnight
    EXPECT_EQ(days.calls, 2);
    EXPECT_LT(TimeManager::focusedTimeToday(), 1.6f);
    EXPECT_NEAR(TimeManager::focusedTime(), 61.f, 0.1f);
    EXPECT_EQ(TimeManager::focusedSeconds.Value(), static_cast<int>(TimeManager::focusedTime()));
}

TEST_F(ClockCase, FocusedTimeIsNotCountedTwiceAfterASceneReload) {
    auto* tm = AddClock();
    Frame(60);
    engine::Destroy(&tm->gameObject());
    Frame(); // its last frame, then its destroy step stores the day's value
    const float before = TimeManager::focusedTimeToday();
    EXPECT_NEAR(before, 1.f, 0.05f); // counted once, not twice
    EXPECT_NEAR(Tamri::EncryptPrefs::GetFloat("PREFS_FOCUSED_TIME_TODAY", 0), before, 1e-4f);

    AddClock();
    Frame(61); // same local day: the stored value goes on
    EXPECT_NEAR(TimeManager::focusedTimeToday(), before + 1.f, 0.05f);
}

// The day's focused time that the store keeps goes on only on the day it was kept: kept on an
// earlier day it is that day's, and today counts from nothing (and is what the store keeps next).
struct KeptDay {
    const char* name;
    DateTime keptLocal; // the local time of the last counted frame, as the store holds it
    bool today;
};
void PrintTo(const KeptDay& c, std::ostream* os) { *os << c.name; }

class FocusedTimeKept : public ClockCase, public ::testing::WithParamInterface<KeptDay> {};

TEST_P(FocusedTimeKept, GoesOnOnlyOnTheDayItWasKept) {
    const KeptDay& c = GetParam();
    // The device's local time is 2024-05-01 21:00.
    Tamri::EncryptPrefs::SetFloat("PREFS_FOCUSED_TIME_TODAY", 500.f);
    Tamri::EncryptPrefs::SetLong("PREFS_FOCUSED_TIME_SAVED_TIME", c.keptLocal.Ticks());
    DayCounter days;
    TimeManager::onLocalDayPassed.Add(Tamri::EventEx::Bind<&DayCounter::OnDay>(&days));
    auto* tm = AddClock();
    Frame(60); // a second of focus (no service: the clock is the device's from the first frame)
    const float expected = (c.today ? 500.f : 0.f) + 1.f;
    EXPECT_NEAR(TimeManager::focusedTimeToday(), expected, 0.05f);
    EXPECT_EQ(days.calls, c.today ? 0 : 1);
    engine::Destroy(&tm->gameObject());
    Frame();
    EXPECT_NEAR(Tamri::EncryptPrefs::GetFloat("PREFS_FOCUSED_TIME_TODAY", -1.f), expected, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Days, FocusedTimeKept,
                         ::testing::Values(KeptDay{"EarlierToday", DateTime(2024, 5, 1, 8, 0, 0), true},
                                           KeptDay{"TheEveningBefore", DateTime(2024, 4, 30, 22, 0, 0), false},
                                           KeptDay{"ThisDayOfTheMonthAMonthBefore", DateTime(2024, 4, 1, 21, 0, 0),
                                                   false}),
                         [](const ::testing::TestParamInfo<KeptDay>& info) { return std::string(info.param.name); });

TEST_F(ClockCase, TimeAwayIsNotFocusedTime) {
    AddClock();
    Frame(31);
    const float counted = TimeManager::focusedTime();
    engine::Engine::NotifyFocus(false);
    Frame(120);
    EXPECT_FLOAT_EQ(TimeManager::focusedTime(), counted);
    engine::Engine::NotifyFocus(true);
    Frame(); // the first frame back adds nothing
    EXPECT_FLOAT_EQ(TimeManager::focusedTime(), counted);
    Frame();
    EXPECT_GT(TimeManager::focusedTime(), counted);
}

} // namespace
