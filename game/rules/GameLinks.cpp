/*
 * Holds the link reads that need a fallback from outside the header, and the reset of the whole
 * link set. A set link decides alone; an empty one falls through to the rules' constants or the
 * framework clock.
 */
#include "game/rules/GameLinks.h"

#include "framework/StaticReset.h"
#include "framework/TimeManager.h"
#include "game/rules/Defines.h"

namespace Pelmora {

namespace {
const Tamri::StaticReset kResetGameLinks("GameLinks", &GameLinks::Reset, Tamri::StaticReset::Stage::GameRules);
} // namespace

float GameLinks::CardMoveFastDuration() {
    return cardMoveFastDuration ? cardMoveFastDuration() : Defines::Time::CARD_MOVE_FAST_DURATION;
}

float GameLinks::CardMoveDuration() {
    return cardMoveDuration ? cardMoveDuration() : Defines::Time::CARD_MOVE_DURATION;
}

void GameLinks::SetTimeScale(float f) {
    if (setTimeScale)
        setTimeScale(f);
    else
        Tamri::TimeManager::SetTimeScale(f);
}

// Clears by hand every link the struct declares, so a link added there needs its line here or it
// outlives a reset.
void GameLinks::Reset() {
    confirmShake = nullptr;
    bonusPeeCount = nullptr;
    openShakeCard = nullptr;
    reqThrowCard = nullptr;
    reqShake = nullptr;
    playerMoney = nullptr;
    enemyMoney = nullptr;
    board = nullptr;
    choiceShake = nullptr;
    reqChongtong = nullptr;
    cardMoveFastDuration = nullptr;
    cardMoveDuration = nullptr;
    setTimeScale = nullptr;
    playTakeSound = nullptr;
    playHitGround = nullptr;
    playHitCard = nullptr;
}

} // namespace Pelmora
