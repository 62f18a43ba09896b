// The remote configuration against a local server: a fetched JSON object becomes the values
// once the first fetch ends; a refused connection, a bad reply or no address leaves the
// defaults; the 5-second throttle; the version check.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "data/AesEncryptor.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "framework/StaticReset.h"
#include "platform/RemoteConfig.h"
#include "platform/Settings.h"
#include "services/FirebaseConfig.h"
#include "tests/FrameWait.h"
#include "tests/FuzzInput.h"

namespace {

using Tamri::FirebaseConfig;

// Holds the local server, its thread and the port for the tests that need one. A null m_server
// means there is nothing to stop, which is also the state of a test that never served or has
// already ended its server itself.
class RemoteConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tamri::ResetAll();
        engine::Time::SetFixedClock(true);
        platform::Settings::Reset();
    }
    void TearDown() override {
        // The thread runs the server's accept loop, so stop() has to come first or join() would
        // wait on it for good. A thread still joinable when the fixture is destroyed would end the
        // whole test program.
        if (m_server) {
            m_server->stop();
            m_thread.join();
        }
        FirebaseConfig::ResetStatics();
        platform::Settings::Reset();
        engine::Time::SetFixedClock(false);
        Tamri::ResetAll();
    }
    void Serve(std::string body, int status = 200) {
        m_server = std::make_unique<httplib::Server>();
        // The handler runs on a server thread after Serve has returned, so it takes its own copies
        // of the body and the status.
        m_server->Get("/config", [body, status](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
        // The system picks a free port and binds it here, before the thread starts, so the number
        // is known when the address setting is written below.
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        platform::Settings::Set("REMOTE_CONFIG_URL", "http://127.0.0.1:" + std::to_string(m_port) + "/config");
    }
    // Runs the fetch completions on this thread until one arrived.
    static bool Fetch(bool* result) {
        // The completion sets ok before done, so whoever sees done == 1 also sees the final ok.
        std::atomic<int> done{0};
        bool ok = false;
        // A false here means the fetch was refused and no completion will come, so the helper
        // returns at once and leaves *result as it was.
        if (!FirebaseConfig::FetchAsync(Tamri::EventEx::On<bool>([&](bool r) { ok = r, done = 1; }))) return false;
        const auto drain = [&] {
            FirebaseConfig::DrainCallbacks();
            // The reply arrives in real time from another thread, so an idle step sleeps a little
            // instead of spinning.
            if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
        frames::StepUntil([&] { return done == 1; }, drain);
        *result = ok;
        // Tells whether a completion came at all; whether the fetch itself succeeded is in
        // *result.
        return done == 1;
    }

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};

TEST_F(RemoteConfigTest, FetchedValuesReplaceTheDefaultsOnceReady) {
    // BIG is 2 x 4294967296 + 1, so cutting it to 32 bits leaves 1. REC has a space after its
    // colon; the text read back below has none, because a nested object is kept as compact JSON.
    Serve(R"({"INTERSTIAL_INTERVAL": 4, "BIG": 8589934593, "NAME": "x", "REC": {"a": 1}})");
    // Three different numbers tell the sources apart: 9 is the caller's default, 2 the configured
    // default and 4 the fetched value.
    platform::RemoteConfig::SetDefaults({{"INTERSTIAL_INTERVAL", "2"}});
    EXPECT_EQ(FirebaseConfig::GetInt("INTERSTIAL_INTERVAL", 9), 9); // not ready: the caller's default
    bool ok = false;
    ASSERT_TRUE(Fetch(&ok));
    EXPECT_TRUE(ok);
    // The getters wait for this flag and not just for the fetch, so the tests raise it by hand.
    FirebaseConfig::isInitialized.value(true);
    EXPECT_EQ(FirebaseConfig::GetInt("INTERSTIAL_INTERVAL", 9), 4);
    EXPECT_EQ(FirebaseConfig::GetInt("BIG", 0), 1); // the low 32 bits
    EXPECT_EQ(FirebaseConfig::GetString("NAME", ""), "x");
    EXPECT_EQ(FirebaseConfig::GetLong("NAME", 5), 5); // not a number: the default
    EXPECT_EQ(FirebaseConfig::GetString("REC", ""), R"({"a":1})");
}

TEST_F(RemoteConfigTest, WholeNumbersReadAsTheClientParsesThemAndAnythingElseGivesTheDefault) {
    struct Case {
        const char* text;
        int64_t want;
    };
    // The largest 64-bit number is read and one more is refused. Since -1 marks a text that cannot
    // be read, no case here may have -1 as its real value.
    const Case cases[] = {
        {"12", 12},  {" 12\n", 12}, {"+7", 7},   {"-3", -3},  {"9223372036854775807", INT64_MAX},
        {"", -1},    {"  ", -1},    {"1.5", -1}, {"12x", -1}, {"9223372036854775808", -1},
        {"++1", -1},
    };
    std::map<std::string, std::string> defaults;
    // The K in front gives the empty text a key of its own that is not empty, and as the texts
    // differ, so do the keys.
    for (const Case& c : cases) defaults[std::string("K") + c.text] = c.text;
    platform::RemoteConfig::SetDefaults(defaults);
    FirebaseConfig::isInitialized.value(true);
    for (const Case& c : cases) {
        const std::string key = std::string("K") + c.text;
        EXPECT_EQ(FirebaseConfig::GetLong(key, -1), c.want) << "'" << c.text << "'";
        // The two layers fail differently: the platform call throws, while the FirebaseConfig call
        // gives the caller's default for the same key.
        if (c.want == -1) EXPECT_THROW(platform::RemoteConfig::GetLong(key), std::invalid_argument);
        else EXPECT_EQ(platform::RemoteConfig::GetLong(key), c.want);
    }
    EXPECT_EQ(FirebaseConfig::GetLong("MISSING", -1), -1);
    EXPECT_THROW(platform::RemoteConfig::GetLong("MISSING"), std::invalid_argument);
}

TEST_F(RemoteConfigTest, FailuresLeaveTheDefaults) {
    struct Case {
        const char* name;
        std::string body;
        int status;
        bool serve;
    };
    // 800 KB of brackets: refused before anything walks them (a recursive walk overflows the stack).
    const std::string deep = "{\"REC\": " + fuzz::Nested(400'000) + "}";
    for (const Case& c : {Case{"not json", "{oops", 200, true}, Case{"not an object", "[1,2]", 200, true},
                          Case{"nested too deeply", deep, 200, true}, Case{"http error", "{}", 500, true},
                          Case{"refused", "", 0, false}}) {
        SCOPED_TRACE(c.name);
        // Every round needs a fetch that is accepted; a start time left from the round before
        // could have it refused by the throttle.
        FirebaseConfig::ResetStatics();
        if (c.serve) {
            Serve(c.body, c.status);
        } else {
            // Nothing is expected to listen on port 1, so the connection is refused, and the
            // shorter time-out bounds the round if it is not. The setting stays in place
            // afterwards, which does no harm because this case comes last.
            platform::Settings::Set("REMOTE_CONFIG_URL", "http://127.0.0.1:1/config");
            platform::Settings::Set("REMOTE_CONFIG_TIMEOUT_MS", 2000);
        }
        platform::RemoteConfig::SetDefaults({{"ADVANTAGE_LEVEL", "10"}});
        // Starts as true, so the false expected below can only have been written by the
        // completion.
        bool ok = true;
        ASSERT_TRUE(Fetch(&ok));
        EXPECT_FALSE(ok);
        FirebaseConfig::isInitialized.value(true);
        // The 10 comes from the configured defaults; a 3 would mean that the failed fetch had
        // dropped them.
        EXPECT_EQ(FirebaseConfig::GetInt("ADVANTAGE_LEVEL", 3), 10);
        // The next round assigns a new thread to m_thread, which ends the program if the old one
        // is still joinable. Resetting m_server also keeps TearDown from joining a second time.
        if (m_server) {
            m_server->stop();
            m_thread.join();
            m_server.reset();
        }
    }
}

// A text value holding deeply nested JSON is kept as text; read as a record it gives the default.
// A server that takes the request and never answers: ending the client (as the end of the
// program does) aborts the fetch instead of waiting out its 10-second time-out, and the fetch's
// completion never comes.
TEST_F(RemoteConfigTest, EndingTheClientDoesNotWaitOnAHungServer) {
    // The handler uses these locals by reference from a server thread, so the server has to be
    // stopped and joined before the test returns.
    std::mutex mutex;
    std::condition_variable wake;
    bool release = false;
    std::atomic<bool> asked{false};
    m_server = std::make_unique<httplib::Server>();
    m_server->Get("/config", [&](const httplib::Request&, httplib::Response& res) {
        asked = true;
        std::unique_lock lock(mutex);
        // The 30 seconds outlast the client's 10-second time-out, so an answer cannot be what ends
        // the fetch, yet the server thread still gets free if the release never comes.
        wake.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
        res.set_content("{}", "application/json");
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    platform::Settings::Set("REMOTE_CONFIG_URL", "http://127.0.0.1:" + std::to_string(m_port) + "/config");
    platform::Settings::Set("REMOTE_CONFIG_TIMEOUT_MS", 10000);

    std::atomic<bool> completed{false};
    // Goes to the platform layer directly, so neither the throttle nor DrainCallbacks takes part.
    // The flag is atomic because the completion may come from another thread.
    platform::RemoteConfig::FetchAsync([&](bool) { completed = true; });
    // Waits until the server holds the request, so that the reset below meets a fetch in flight
    // and not one that has yet to be sent.
    ASSERT_TRUE(frames::PollUntil([&] { return asked.load(); }));
    const auto t0 = std::chrono::steady_clock::now();
    platform::RemoteConfig::Reset();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(waited, 2.0) << "a generous guard: the time-out is 10 s";
    EXPECT_FALSE(completed);
    {
        // Changing the flag under the mutex closes the gap between the handler's check and its
        // sleep, in which the wake-up could be lost.
        std::lock_guard lock(mutex);
        release = true;
    }
    wake.notify_all();
    m_server->stop(); // before the handler's locals go
    m_thread.join();
    // Tells TearDown that the thread is already joined.
    m_server.reset();
}

TEST_F(RemoteConfigTest, DeeplyNestedTextValueReadsAsTheDefaultRecord) {
    const std::string deep = fuzz::Nested(400'000);
    // REC is a JSON string that merely contains brackets, so the body itself is one level deep and
    // the fetch succeeds. The depth matters only when the text is parsed as a record.
    Serve(nlohmann::json{{"REC", deep}, {"OK", R"({"a": [1]})"}}.dump());
    bool ok = false;
    ASSERT_TRUE(Fetch(&ok));
    ASSERT_TRUE(ok);
    FirebaseConfig::isInitialized.value(true);
    EXPECT_EQ(FirebaseConfig::GetString("REC", ""), deep);
    const nlohmann::json fallback = {{"default", true}};
    // The fallback looks like neither value, so the result shows which path was taken: REC gives
    // the fallback, while OK, also sent as text, is parsed.
    EXPECT_EQ(FirebaseConfig::GetValue<nlohmann::json>("REC", fallback), fallback);
    EXPECT_EQ(FirebaseConfig::GetValue<nlohmann::json>("OK", fallback), nlohmann::json::parse(R"({"a": [1]})"));
}

// An enciphered value is deciphered with the settings cipher before it is read; anything that is
// not a whole cipher text of a JSON value gives the caller's default.
TEST_F(RemoteConfigTest, EncryptedValuesAreDecipheredOrGiveTheDefault) {
    const std::string good = Tamri::AesEncryptor::Encrypt(std::string(R"([3, 5, 8])"));
    const std::string notJson = Tamri::AesEncryptor::Encrypt(std::string("not json"));
    std::string damaged = good;
    // Swapping A and B changes the character whatever it was and keeps the length, so only the
    // content of the cipher text is damaged.
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
    const nlohmann::json body = {
        {"GOOD", good}, {"PLAIN", "[1, 2]"}, {"NOT_JSON", notJson}, {"DAMAGED", damaged}, {"EMPTY", ""}};
    Serve(body.dump());
    bool ok = false;
    ASSERT_TRUE(Fetch(&ok));
    ASSERT_TRUE(ok);
    const std::vector<int> fallback{0};
    // The fetch has already succeeded here, which shows that the flag and not the arrival of the
    // values opens the getter.
    EXPECT_EQ(FirebaseConfig::GetEncryptedValue("GOOD", fallback), fallback); // not ready yet
    FirebaseConfig::isInitialized.value(true);
    EXPECT_EQ(FirebaseConfig::GetEncryptedValue("GOOD", fallback), (std::vector<int>{3, 5, 8}));
    // PLAIN is valid JSON and would read as [1, 2] if the deciphering were skipped; MISSING is not
    // in the body at all.
    for (const char* key : {"PLAIN", "NOT_JSON", "DAMAGED", "EMPTY", "MISSING"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(FirebaseConfig::GetEncryptedValue(key, fallback), fallback);
    }
}

TEST_F(RemoteConfigTest, NoAddressMeansNoServiceAndTheThrottleHolds) {
    bool ok = true;
    // With no address set the fetch is still accepted and completes with false, and it starts the
    // throttle as a real one would.
    ASSERT_TRUE(Fetch(&ok));
    EXPECT_FALSE(ok);
    // 4.9 s later a fetch is refused and never calls back; at 5.0 s it starts.
    for (int i = 0; i < 294; ++i) engine::Engine::Tick(1.0 / 60.0);
    // 294 ticks of 1/60 s make 4.9 s. The handler fails the test if the refused fetch calls back
    // after all.
    EXPECT_FALSE(FirebaseConfig::FetchAsync(Tamri::EventEx::On<bool>([](bool) { ADD_FAILURE(); })));
    // Makes 301 ticks in all, one more than 5 s needs, so rounding in the summed steps cannot
    // leave the clock just short.
    for (int i = 0; i < 7; ++i) engine::Engine::Tick(1.0 / 60.0);
    EXPECT_TRUE(FirebaseConfig::FetchAsync({}));
}

TEST_F(RemoteConfigTest, ClientVersionCheck) {
    struct Case {
        const char* required;
        const char* app;
        bool valid;
    };
    FirebaseConfig::isInitialized.value(true);
    // This is not an "at least" check: app 2.0 is refused when 1.5 is required. A longer app
    // version passes, as 1.2.3 does for 1.2, and so does an app when the requirement is empty.
    for (const Case& c : {Case{"", "1.0", true}, Case{"1.2", "1.2.3", true}, Case{"1.10", "1.9", false},
                          Case{"1.5", "2.0", false}, Case{"1.x", "1.0", true}}) {
        // No fetch is needed, since the defaults alone feed the check once the flag is up.
        platform::RemoteConfig::SetDefaults({{"VALID_CLIENT_VERSION", c.required}});
        platform::Settings::Set("APP_VERSION", c.app);
        EXPECT_EQ(FirebaseConfig::CheckClientVersion(), c.valid) << c.required << " vs " << c.app;
    }
}

} // namespace
