// The built-in play-speed presets: a card of the computer's move can be followed at the default
// speed and better at the slowest, the fastest takes at most half the default's time, and every
// preset is at least as quick as the one before it. A preset that the remote configuration serves
// is the one the board plays at.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <thread>

#include <nlohmann/json.hpp>

#include "game/FirebaseGostop.h"
#include "game/PlaySpeed.h"
#include "tests/FrameWait.h"
#include "tests/game/FlowFixture.h"

namespace {

using Pelmora::FirebaseGostop;
using Pelmora::PlaySpeed;
using Pelmora::SPEED;

std::array<float, 7> Durations(const PlaySpeed& s) {
    return {s.cardMoveFastDuration, s.cardMoveDuration,   s.cardMoveSlowDuration, s.cardOpenChecking,
            s.cardLandChecking,     s.cardEffectDuration, s.turnEndDelay};
}

// The durations of a card's moves: laid on a pile, thrown or turned up, taken or stolen.
float ShortestMove(const PlaySpeed& s) {
    return std::min({s.cardMoveFastDuration, s.cardMoveDuration, s.cardMoveSlowDuration});
}

TEST(PlaySpeedTest, BuiltInPresetsKeepTheirBounds) {
    const PlaySpeed fast = FirebaseGostop::BuiltInPreset(SPEED::SPEED_FAST);
    EXPECT_GE(ShortestMove(fast), 0.2f);
    EXPECT_GE(ShortestMove(FirebaseGostop::BuiltInPreset(SPEED::SPEED_SLOW)), 0.35f);
    const PlaySpeed fastest = FirebaseGostop::BuiltInPreset(SPEED::SPEED_FAST_3);
    for (size_t i = 0; i < Durations(fast).size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(Durations(fastest)[i], Durations(fast)[i] * 0.5f + 1e-6f);
    }
    EXPECT_GE(fastest.cardFlipSpeed, fast.cardFlipSpeed * 2.f);

    const SPEED order[] = {SPEED::SPEED_SLOW, SPEED::SPEED_NORMAL, SPEED::SPEED_FAST, SPEED::SPEED_FAST_2,
                           SPEED::SPEED_FAST_3};
    for (size_t k = 0; k < std::size(order); ++k) {
        SCOPED_TRACE(Pelmora::SpeedName(order[k]));
        const PlaySpeed s = FirebaseGostop::BuiltInPreset(order[k]);
        EXPECT_TRUE(s.IsValid());
        // A card turns over (0.2 s at flip speed 1) within its move to the open position and
        // the look at it that follows.
        EXPECT_LE(0.2f / s.cardFlipSpeed, s.cardMoveDuration + s.cardOpenChecking);
        if (k == 0) continue;
        const PlaySpeed slower = FirebaseGostop::BuiltInPreset(order[k - 1]);
        for (size_t i = 0; i < Durations(s).size(); ++i) EXPECT_LE(Durations(s)[i], Durations(slower)[i]) << i;
        EXPECT_GE(s.cardFlipSpeed, slower.cardFlipSpeed);
    }
    // A stored value outside the five falls back on the default preset.
    EXPECT_EQ(FirebaseGostop::BuiltInPreset(static_cast<SPEED>(7)), fast);
}

} // namespace

namespace flowtest {

// The remote configuration's preset of the chosen speed reaches the board once the configuration
// is ready (after the analytics service is up and the first fetch ended, both on workers).
TEST_F(FlowTest, ARemotePresetIsTheOneTheBoardPlaysAt) {
    const PlaySpeed remote = FirebaseGostop::BuiltInPreset(SPEED::SPEED_FAST_3).Scaled(2.f);
    ASSERT_TRUE(remote.IsValid());
    struct Served {
        httplib::Server server;
        std::thread thread;
        ~Served() {
            server.stop();
            if (thread.joinable()) thread.join();
        }
    } served;
    const std::string body =
        nlohmann::json{{SpeedName(SPEED::SPEED_FAST_3), nlohmann::json::parse(remote.ToJson())}}.dump();
    served.server.Get("/config", [body](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/json");
    });
    const int port = served.server.bind_to_any_port("127.0.0.1");
    served.thread = std::thread([&] { served.server.listen_after_bind(); });
    ASSERT_TRUE(frames::PollUntil([&] { return served.server.is_running(); }));
    platform::Settings::Set("REMOTE_CONFIG_URL", "http://127.0.0.1:" + std::to_string(port) + "/config");

    Start();
    // The analytics service and the first fetch end on workers; the frames hear them.
    frames::Until([&] { return PlayBoard::speed() == remote; });
    EXPECT_EQ(PlayBoard::speed(), remote);
}

} // namespace flowtest

namespace flowtest {

// The speed buttons' choice: a new speed is stored, played at and told once; the speed already
// stored (the default one when none is) is neither stored nor told again.
TEST_F(FlowTest, OnlyANewSpeedIsStoredAndTold) {
    struct Case {
        const char* name;
        int stored; // -1: none stored
        SPEED chosen;
        bool isNew;
    };
    const Case cases[] = {
        {"the default with none stored", -1, SPEED::SPEED_FAST, false},
        {"the stored one", static_cast<int>(SPEED::SPEED_FAST_2), SPEED::SPEED_FAST_2, false},
        {"another with none stored", -1, SPEED::SPEED_SLOW, true},
        {"another than the stored one", static_cast<int>(SPEED::SPEED_FAST_2), SPEED::SPEED_NORMAL, true},
    };
    const std::string key = PlayBoard::PREFS_KEY_PLAY_SPEED;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.stored < 0) engine::PlayerPrefs::DeleteKey(key);
        else engine::PlayerPrefs::SetInt(key, c.stored);
        PlayBoard::InitPlaySpeed();
        const PlaySpeed playing = PlayBoard::speed();
        std::vector<SPEED> told;
        PlayBoard::onPlaySpeedIndex.Add(Tamri::EventEx::On<SPEED>([&](SPEED s) { told.push_back(s); }));
        PlayBoard::playSpeedIndex(c.chosen);
        EXPECT_EQ(told, c.isNew ? std::vector<SPEED>{c.chosen} : std::vector<SPEED>{});
        EXPECT_EQ(engine::PlayerPrefs::HasKey(key), c.isNew || c.stored >= 0);
        EXPECT_EQ(PlayBoard::playSpeedIndex(), c.chosen);
        EXPECT_EQ(PlayBoard::speed(), c.isNew ? FirebaseGostop::GetSpeed(c.chosen) : playing);
    }
}

} // namespace flowtest
