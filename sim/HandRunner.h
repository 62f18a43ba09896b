#pragma once
// Plays whole hands without a screen through the real scene and board, the human on auto play
// and every question answered by the headless answerer, and checks hand by hand that every card
// of the draw pile is in exactly one place, that money never goes negative, and that each
// settlement moved exactly what the settlement rule gives.
//
// The run plays on a simulation profile of its own (a fresh "hands-sim" folder inside the data
// folder that is kept in memory and never reaches the disk, the preference store in memory too),
// so it never touches the player's progress or waits on the disk, and the same seed always plays
// the same hands.
#include <cstdint>
#include <string>

#include "game/PlaySpeed.h"

namespace Pelmora {

struct HandRunOptions {
    int hands = 1;
    uint64_t seed = 1;
    double dt = 1.0 / 60.0; // fixed frame time
    SPEED speed = SPEED::SPEED_FAST_3; // the fastest preset
    int64_t maxFramesPerHand = 200000; // a hand that takes longer fails the run
    bool instantMotion = true; // card moves end at once
    // When no routine polls, the next frame lasts until the earliest due wait or tween, so a hand
    // costs its steps rather than its seconds (the summary is the same either way).
    bool skipIdleTime = true;
};

struct HandRunSummary {
    bool ok = false;
    std::string error; // the first failed check
    int hands = 0;
    int wins = 0;
    int losses = 0;
    int draws = 0;
    int64_t playerMoney = 0;
    int64_t enemyMoney = 0;
    int level = 0;
    int levelUps = 0;
    int bankruptcies = 0;
    int64_t frames = 0;
    // One line: hands, wins, losses, draws, money, levels.
    std::string ToText() const;
};

class HandRunner {
public:
    // Needs the settings loaded and the data folder set; resets every static state before and
    // after (Tamri::ResetAll).
    static HandRunSummary Run(const HandRunOptions& options);
};

} // namespace Pelmora
