/*
 * Runs a small HTTP server on its own thread and puts the engine's process-wide state into a known
 * condition around each test. A request is counted, possibly held, and then answered from a table
 * that the test thread may change at any time, so one mutex guards the table, the counters and the
 * release flag. The fixture feeds the engine a device clock that moves only when a test moves it.
 * A test normally sets replies and settings first, adds the clock component next, and ticks frames
 * last, because the first frame starts the fetch.
 */
#pragma once
// A local time service on 127.0.0.1 for the clock tests, and a clean engine, store and clock for
// every case.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "data/AesEncryptor.h"
#include "data/EncryptPrefs.h"
#include "engine/DateTime.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "framework/TimeManager.h"
#include "platform/Settings.h"
#include "tests/FrameWait.h"

namespace clocktest {

// Serves the reply set for each path; "/slow" holds its reply until Release() (or 10 s).
class TimeServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
    };

    TimeServer() {
        m_server.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string path = req.path;
            {
                // This lock ends before the hold below takes the same mutex again, since a
                // std::mutex must not be locked twice by one thread. The hit therefore counts even
                // while the reply is still held.
                std::lock_guard lock(m_mutex);
                ++m_hits[path];
                m_lastQuery = req.get_param_value("token");
            }
            if (path == "/slow") {
                std::unique_lock lock(m_mutex);
                // The wait gives up the mutex, so Set() and Hits() still work during a hold. The
                // flag stays true once set, so a later "/slow" request is not held at all.
                m_released.wait_for(lock, std::chrono::seconds(10), [this] { return m_release; });
            }
            Reply r;
            {
                // The reply is looked up after the hold, so a Set() made while "/slow" is waiting
                // decides what it answers.
                std::lock_guard lock(m_mutex);
                auto it = m_replies.find(path);
                if (it == m_replies.end()) r = {404, "<html>not found</html>"};
                else r = it->second;
            }
            res.status = r.status;
            res.set_content(r.body, "application/json");
        });
        // Binding comes before the thread starts, so the port is known to Url() as soon as the
        // constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        EXPECT_TRUE(frames::PollUntil([this] { return m_server.is_running(); })) << "the time server never started";
    }
    ~TimeServer() { Stop(); }

    void Stop() {
        // Releasing first lets a held handler finish; otherwise the join could wait for the rest
        // of its ten seconds.
        Release();
        // A second call does nothing, which the destructor relies on after a test has called
        // Stop() itself.
        if (m_thread.joinable()) {
            m_server.stop();
            m_thread.join();
        }
    }
    void Release() {
        {
            // Changing the flag under the mutex keeps a handler from missing the notification
            // between its check and its sleep.
            std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_released.notify_all();
    }

    void Set(const std::string& path, int status, const std::string& body) {
        std::lock_guard lock(m_mutex);
        m_replies[path] = {status, body};
    }
    int Hits(const std::string& path) {
        std::lock_guard lock(m_mutex);
        return m_hits[path];
    }
    std::string LastToken() {
        std::lock_guard lock(m_mutex);
        return m_lastQuery;
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int port() const { return m_port; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
    std::map<std::string, Reply> m_replies;
    std::map<std::string, int> m_hits;
    std::string m_lastQuery;
};

inline std::string FileTimeJson(const engine::DateTime& utc) {
    return "{\"currentFileTime\": " + std::to_string(utc.ToFileTimeUtc()) + "}";
}

inline std::string PartsJson(const engine::DateTime& utc) {
    return "{\"year\": " + std::to_string(utc.Year()) + ", \"month\": " + std::to_string(utc.Month()) +
           ", \"day\": " + std::to_string(utc.Day()) + ", \"hours\": " + std::to_string(utc.Hour()) +
           ", \"minutes\": " + std::to_string(utc.Minute()) + ", \"seconds\": " + std::to_string(utc.Second()) +
           ", \"millis\": " + std::to_string(utc.Millisecond()) + "}";
}

// A clean engine, preference store, settings and clock; the device clock is a test value.
class ClockCase : public ::testing::Test {
protected:
    void SetUp() override {
        Tamri::ResetAll();
        engine::Time::SetFixedClock(true);
        engine::Engine::SetErrorSink([](const std::string&) {});
        platform::Settings::Reset();
        platform::Settings::Set(Tamri::AesEncryptor::kKeySetting, "mossyLanternBowl");
        Tamri::EncryptPrefs::LoadVector();
        deviceUtc = engine::DateTime(2024, 5, 1, 12, 0, 0, 0, engine::DateTimeKind::Utc);
        // The callback reads the member on each call, so assigning deviceUtc is enough to move the
        // clock. It holds this fixture's pointer, so TearDown() has to remove it before the
        // fixture goes away.
        engine::DateTime::SetClockOverride([this] { return deviceUtc; });
        // With nine hours added, the starting time of 12:00 UTC is 21:00 local on the same day.
        engine::DateTime::SetLocalOffsetOverride(engine::TimeSpan(9, 0, 0));
    }
    void TearDown() override {
        Tamri::ResetAll();
        engine::Engine::SetErrorSink(nullptr);
        engine::DateTime::SetClockOverride(nullptr);
        engine::DateTime::SetLocalOffsetOverride(std::nullopt);
        platform::Settings::Reset();
    }

    // Frames of `dt` seconds; the device clock moves with them.
    void Frame(int n = 1, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the tick, so code run in the frame already sees the new time.
            deviceUtc = deviceUtc.AddSeconds(dt);
            engine::Engine::Tick(dt);
        }
    }
    // Frames that take no time, with a short real wait, until the clock's fetch cycle has ended.
    bool WaitForFetch(Tamri::TimeManager* tm, double maxSeconds = 5.0) {
        const auto frame = [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // A zero step leaves deviceUtc alone, so times a test computed from it before the wait
            // still match exactly.
            engine::Engine::Tick(0.0);
        };
        return frames::StepUntil([tm] { return !tm->isFetching(); }, frame, maxSeconds);
    }
    // A clock component in the scene; its start step runs at the next frame.
    Tamri::TimeManager* AddClock(float fetchInterval = 600.f) {
        auto* go = engine::GameObject::Create("TimeManager");
        auto* tm = go->AddComponent<Tamri::TimeManager>();
        tm->fetchInterval = fetchInterval;
        return tm;
    }

    engine::DateTime deviceUtc;
};

} // namespace clocktest
