#pragma once
// The board as the rules core sees it: the round and the two sides, and everything the cards,
// piles, hands and scoring ask of the game above them (the house-rule options, the requests of a
// tap or a first-round combination, the play speed's move times, the time scale and the card
// sounds). The game's board implements it and is the current board while it exists; tests use a
// fake board. Without a board, Host() answers with the rules' own defaults, so the rules core also
// runs alone in tests, tools and benchmarks.
//
//     IPlayBoard::Host().PlayTakeSound();
//     if (IPlayBoard* board = IPlayBoard::current()) board->roundNo();
#include <memory>
#include <vector>

#include "engine/Object.h"
#include "game/rules/Defines.h"
#include "game/rules/GameEvents.h"

namespace Pelmora {

class Card;
class CardOpenSpace;
using CardSpaceList = std::vector<engine::Ref<CardOpenSpace>>;
class CombiInfo;
class UserDeck;
class UserHand;

class IPlayBoard {
public:
    virtual ~IPlayBoard() = default;

    // The current board, none without one.
    static IPlayBoard* current() noexcept { return s_current; }
    // Makes the board current (none: no board). The board calls it when it starts and ends.
    static void SetCurrent(IPlayBoard* board) noexcept { s_current = board; }
    // The current board, or the board-less host: options at their defaults, requests dropped,
    // the move times of Defines::Time, the time scale set on the clock, no sounds.
    static IPlayBoard& Host();

    // ---- the round ----
    virtual int roundNo() const = 0;
    virtual bool isPlayerFirst() const = 0;
    virtual UserHand* playerHand() const = 0;
    virtual UserHand* enemyHand() const = 0;
    virtual UserDeck* playerDeck() const = 0;
    virtual UserDeck* enemyDeck() const = 0;
    // The table piles in list order (entries may be none).
    virtual const CardSpaceList& openSpaces() const = 0;

    // ---- the house-rule options ----
    virtual bool isConfirmShake() const { return Defines::Option::CONFIRM_SHAKE; }
    virtual int bonusCardCount() const { return Defines::Option::BONUS_CARD_COUNT; }
    virtual bool isOpenShakeCard() const { return Defines::Option::OPEN_SHAKE_CARD; }
    // The two sides' money (none without a game flow).
    virtual ObEncLong* playerMoney() const { return nullptr; }
    virtual ObEncLong* enemyMoney() const { return nullptr; }

    // ---- requests to the game flow ----
    // A tapped card is thrown, or shaken without asking.
    virtual void RequestThrowCard(Card* /*card*/) {}
    virtual void RequestShake(Card* /*card*/) {}
    // A tapped card could be shaken: the player is asked.
    virtual void RequestShakeChoice(Card* /*card*/) {}
    // A first-round combination ends the hand (the human wins or loses).
    virtual void RequestChongtong(std::shared_ptr<CombiInfo> /*combination*/, bool /*playerWin*/) {}

    // ---- play speed, time and sound ----
    virtual float cardMoveFastDuration() const { return Defines::Time::CARD_MOVE_FAST_DURATION; }
    virtual float cardMoveDuration() const { return Defines::Time::CARD_MOVE_DURATION; }
    // The game's time scale (default: the clock's, TimeManager::SetTimeScale).
    virtual void SetTimeScale(float scale);
    virtual void PlayThrowFromHand() {}
    virtual void PlayHitGround() {}
    virtual void PlayHitCard() {}
    virtual void PlayTakeSound() {}

private:
    static inline IPlayBoard* s_current = nullptr;
};

} // namespace Pelmora
