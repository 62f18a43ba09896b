// Bounded seeded fuzzing of the services' readers of outside data: remote-configuration values
// read through the configuration's getters and records, and the prize-event and cross-promotion
// configuration replies of a local server. Each input gives a value, the default or a logged
// failure.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Json.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "platform/RemoteConfig.h"
#include "platform/Settings.h"
#include "services/CrossPromotion.h"
#include "services/FirebaseConfig.h"
#include "services/FirebaseCouponBox.h"
#include "services/FirebaseMailBox.h"
#include "services/FirebaseManager.h"
#include "services/FirebaseNoticeBoard.h"
#include "services/FirebaseRecord.h"
#include "services/PrizeManager.h"
#include "services/ServiceUtil.h"
#include "tests/FrameWait.h"
#include "tests/FuzzInput.h"

namespace {

using Tamri::FirebaseConfig;

// Must name the framework's reset in full, because a plain ResetAll() here would call this
// function again without end. The fixed clock and empty settings come after it, so both hold when
// a test starts.
void ResetAll() {
    Tamri::ResetAll();
    engine::Time::SetFixedClock(true);
    platform::Settings::Reset();
}

// Every value text a configuration may hold, read through every getter.
TEST(RemoteConfigValueFuzz, EveryGetterGivesAValueOrTheDefault) {
    ResetAll();
    // Constant seeds, here and in the fuzz::Inputs calls, keep a failing run repeatable.
    std::mt19937 rng(401);
    std::vector<std::string> samples = {
        R"({"id": 3, "title": "공지", "message": "hi", "startDate": "2024-05-01", "attachments": [{"type": 1, "count": 2}]})",
        "12345",
        "-0.5e3",
        "1.2.3",
        "true",
        "",
    };
    // Random documents join the hand-written texts as starting points, so the inputs are not
    // limited to the shapes thought of here.
    for (int i = 0; i < 8; ++i) samples.push_back(fuzz::RandomJson(rng, 4).dump());
    // Raised by hand, since this test runs no fetch that could make the configuration ready.
    FirebaseConfig::isInitialized.value(true);
    for (const std::string& text : fuzz::Inputs(402, samples, 3000, fuzz::kJsonAlphabet)) {
        // The text goes in as a default, which needs no server. It is stored under two keys so
        // that the getters and the version check run in the same pass.
        platform::RemoteConfig::SetDefaults({{"K", text}, {"VALID_CLIENT_VERSION", text}});
        // The string getter has to return the text unchanged, however malformed it is as JSON or
        // as a number; the fallback "d" must not stand in for it.
        EXPECT_EQ(FirebaseConfig::GetString("K", "d"), text);
        // From here on the results are dropped: what a damaged text converts to is not fixed here.
        // The calls pass as long as no exception leaves them and nothing crashes.
        FirebaseConfig::GetLong("K", 1);
        FirebaseConfig::GetInt("K", 1);
        FirebaseConfig::GetDouble("K", 1);
        FirebaseConfig::GetFloat("K", 1);
        FirebaseConfig::GetValue<nlohmann::json>("K", nullptr);
        FirebaseConfig::CheckClientVersion();
        // The three record types read the same text, so a text shaped for one of them also reaches
        // the readers of the other two.
        Tamri::FirebaseRecord::Get<Tamri::FirebaseMailData>("K");
        Tamri::FirebaseRecord::Get<Tamri::FirebaseNoticeData>("K");
        Tamri::FirebaseRecord::Get<Tamri::FirebaseCouponData>("K");
    }
    ResetAll();
}

// A local server that answers each request with the next reply of a list.
class ReplyFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        // Runs on the server's side while the test thread steps routines, which is why the list
        // pointer and the index are atomics. The pointer is null until RunEach sets it, so a
        // request may be made only from within RunEach.
        m_server.Get("/reply", [this](const httplib::Request&, httplib::Response& res) {
            const auto& replies = *m_replies.load();
            res.set_content(replies[m_next.load() % replies.size()], "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    void TearDown() override {
        // Stopping makes listen_after_bind return, which lets the join finish. The join has to
        // come before the fixture is destroyed, as destroying a joinable std::thread ends the
        // process.
        m_server.stop();
        m_thread.join();
        ResetAll();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/reply"; }
    // Runs `make(url)` once per reply, stepping each routine to its end, then `after(reply)`.
    template<class Make, class After = void (*)(const std::string&)>
    void RunEach(
        const std::vector<std::string>& replies, Make make, After after = [](const std::string&) {}) {
        // Borrowed, not copied: the tests pass a temporary list, which lives until this call
        // returns.
        m_replies = &replies;
        const auto pause = [] { std::this_thread::sleep_for(std::chrono::microseconds(100)); };
        for (size_t i = 0; i < replies.size(); ++i) {
            // Set before the routine exists, so its request finds reply i however early it is
            // sent. The server does not advance the index itself; a repeated request for the same
            // input gets the same reply.
            m_next = i;
            engine::Routine r = make(Url());
            // The condition does the work: asking it calls MoveNext, and it holds once the routine
            // has no more steps. A failed ASSERT leaves RunEach but not the calling test, which
            // goes on to its final checks.
            ASSERT_TRUE(frames::StepUntil([&] { return !r.MoveNext(); }, pause)) << "reply " << i;
            after(replies[i]);
        }
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<const std::vector<std::string>*> m_replies{nullptr};
    std::atomic<size_t> m_next{0};
};

// The image address points at a loopback port where this test starts no server, so no picture is
// served. The winners' text separates names with both a comma and a line break.
nlohmann::json PrizeItem() {
    return {{"name", "Pelmora"}, {"eventName", "봄"}, {"version", 3},          {"imageUrl", "http://127.0.0.1:1/i.png"},
            {"imageVersion", 4}, {"enable", true},    {"enable_Winner", true}, {"Winners", "a,b\nc"}};
}

// Decides for itself whether a reply is readable, by parsing it a second time, and then compares
// the manager's state with that verdict. The expected result therefore follows from the input and
// needs no table.
TEST_F(ReplyFuzz, PrizeEventRepliesGiveAConfigurationOrKeepTheLastOne) {
    auto* prize = engine::GameObject::Create("PrizeManager")->AddComponent<Tamri::PrizeManager>();
    const std::vector<std::string> samples = {nlohmann::json{{"items", {PrizeItem(), {{"name", "Other"}}}}}.dump(),
                                              R"({"items": []})"};
    // What the manager holds, item by item; none before any configuration.
    const auto held = [](const Tamri::PrizeInfo& info) {
        // An empty optional means no configuration, while an engaged but empty vector means one
        // with no items; the sample with an empty item list needs the two kept apart.
        std::optional<std::vector<std::string>> out;
        if (info.items) {
            out.emplace();
            for (const auto& item : *info.items)
                out->push_back(item.name + "|" + std::to_string(item.version) + "|" + std::to_string(item.enable));
        }
        return out;
    };
    // Taken before the first reply, so that if the very first one is unreadable there is already a
    // state to compare with.
    auto last = held(Tamri::PrizeManager::s_info);
    int taken = 0, kept = 0;
    RunEach(
        fuzz::Inputs(403, samples, 500, fuzz::kJsonAlphabet),
        [&](const std::string& url) { return prize->CoGetRequest(url); },
        [&](const std::string& reply) {
        // A reply that reads whole as a configuration replaces the last one; any other keeps it.
        std::optional<Tamri::PrizeInfo> read;
        try {
            // Text nested too deeply is not parsed at all and counts as unreadable. The assignment
            // happens after both the parse and the conversion succeed, so an exception from either
            // leaves `read` empty.
            if (engine::json::WithinDepth(reply)) read = nlohmann::json::parse(reply).get<Tamri::PrizeInfo>();
        } catch (const std::exception&) {}
        const auto now = held(Tamri::PrizeManager::s_info);
        if (read) {
            EXPECT_EQ(now, held(*read)) << reply;
            ++taken;
        } else {
            EXPECT_EQ(now, last) << reply;
            ++kept;
        }
        // The game's own item is the one of the configuration held.
        if (now) {
            // Checked after kept replies as well as taken ones: the separately stored own item
            // must not drift from the list it was picked from.
            const auto own = Tamri::PrizeManager::s_info.GetItem(Tamri::ServiceUtil::ProductName());
            EXPECT_EQ(Tamri::PrizeManager::s_PrizeInfo.name, own.name);
            EXPECT_EQ(Tamri::PrizeManager::s_PrizeInfo.enable, own.enable);
        }
        last = now;
        prize->IsReady();
        prize->IsWinner();
        });
    // Both outcomes must have occurred; otherwise one branch above would have gone untested while
    // the test still passed.
    EXPECT_GT(taken, 0);
    EXPECT_GT(kept, 0);
}

// A reply may end in success or in a failure with a non-empty message; which of them is left open.
// What counts is that the routine answers.
TEST_F(ReplyFuzz, CrossPromotionRepliesGiveAConfigurationOrAFailure) {
    auto* cross = engine::GameObject::Create("CrossPromotion")->AddComponent<Tamri::CrossPromotion>();
    // Its target names the second item of the sample below, so the undamaged reply holds both a
    // promotion and the product it points to.
    const nlohmann::json self = {{"name", "Pelmora"},
                                 {"version", 1},
                                 {"imageUrl", "http://127.0.0.1:1/a.png"},
                                 {"enable_GooglePlay", true},
                                 {"targetProductName_GooglePlay", "Orchard"}};
    const std::vector<std::string> samples = {
        nlohmann::json{{"items", {self, {{"name", "Orchard"}, {"version", 2}}}}}.dump()};
    int answered = 0;
    RunEach(fuzz::Inputs(404, samples, 500, fuzz::kJsonAlphabet), [&](const std::string& url) {
        return cross->CoGetRequest(url, Tamri::EventEx::On<>([&] { ++answered; }),
                                   Tamri::EventEx::On<std::string>([&](std::string error) {
                                       EXPECT_FALSE(error.empty());
                                       ++answered;
                                   }));
    });
    // One answer per input: a routine that ends in silence, or one that calls back twice, moves
    // the total away from 500.
    EXPECT_EQ(answered, 500);
}

} // namespace
