// The pace of the computer's play in the real main scene with cards moving, as a player watches
// it: at the default speed each card of its move (throw, flip, take, steal) moves long enough to
// be followed and a turn takes about two seconds; the slowest speed moves slower still, and the
// fastest stays brisk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/app/TurnTiming.h"

#include "framework/StaticReset.h"
#include "game/PlaySpeed.h"

namespace {

using Pelmora::SPEED;

turntiming::Figures Play(SPEED speed, uint64_t seed) {
    std::string error, dir;
    turntiming::Figures f = turntiming::PlayOneHand(speed, seed, "/tmp/pelmora-pace-XXXXXX", &error, &dir);
    Tamri::ResetAll();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    EXPECT_EQ(error, "");
    return f;
}

// Moves are measured in whole 1/60 s frames.
constexpr double kFrame = 1.0 / 60.0;

TEST(PlayPaceTest, TheComputersMovesCanBeFollowedAtTheDefaultSpeedAndTheOthersKeepTheirOrder) {
    // Nothing stored: the default speed.
    const turntiming::Figures normal = Play(SPEED::SPEED_FAST, 3);
    ASSERT_FALSE(normal.enemyTurns.empty());
    ASSERT_FALSE(normal.enemyMoves.empty());
    EXPECT_GE(*std::min_element(normal.enemyMoves.begin(), normal.enemyMoves.end()), 0.2 - kFrame / 2);
    const double turn = turntiming::Median(normal.enemyTurns);
    EXPECT_GE(turn, 1.2);
    EXPECT_LE(turn, 3.5);

    const turntiming::Figures slow = Play(SPEED::SPEED_SLOW, 3);
    ASSERT_FALSE(slow.enemyMoves.empty());
    EXPECT_GE(*std::min_element(slow.enemyMoves.begin(), slow.enemyMoves.end()), 0.35 - kFrame / 2);

    const turntiming::Figures brisk = Play(SPEED::SPEED_FAST_3, 3);
    ASSERT_FALSE(brisk.enemyTurns.empty());
    EXPECT_LE(turntiming::Median(brisk.enemyTurns), turn * 0.6);
}

} // namespace
