#pragma once
// What the rules core asks of the board, the game-flow front, the time manager and the card
// sounds. Those live above the rules core and fill these links in when they start (the board
// implements IPlayBoard); every link has a safe default, so cards, piles, hands and scoring also
// run alone in tests, tools and benchmarks.
#include <functional>
#include <memory>
#include <vector>
#include "engine/Object.h"
#include "game/rules/GameEvents.h"

namespace Pelmora {

class Card;
class CardOpenSpace;
using CardSpaceList = std::vector<engine::Ref<CardOpenSpace>>;
class CombiInfo;
class UserDeck;
class UserHand;

// The board as the rules core sees it (the round checks and the decks' sides).
class IPlayBoard {
public:
    virtual ~IPlayBoard() = default;
    virtual int roundNo() const = 0;
    virtual bool isPlayerFirst() const = 0;
    virtual UserHand* playerHand() const = 0;
    virtual UserHand* enemyHand() const = 0;
    virtual UserDeck* playerDeck() const = 0;
    virtual UserDeck* enemyDeck() const = 0;
    // The table piles in list order (entries may be none).
    virtual const CardSpaceList& openSpaces() const = 0;
};

struct GameLinks {
    GameLinks() = delete;

    // ---- the game-flow front (PlayManager) ----
    static inline std::function<bool()> confirmShake;      // option "CONFIRM_SHAKE"; unset: on
    static inline std::function<int()> bonusPeeCount;      // option "BONUS_PEE_COUNT"; unset: 3
    static inline std::function<bool()> openShakeCard;     // option "OPEN_SHAKE_CARD"; unset: off
    static inline std::function<void(Card*)> reqThrowCard; // PlayManager::ReqThrowCard
    static inline std::function<void(Card*)> reqShake;     // PlayManager::ReqShake
    static inline std::function<ObEncLong*()> playerMoney; // PlayManager::playerMoney
    static inline std::function<ObEncLong*()> enemyMoney;  // PlayManager::enemyMoney

    // ---- the board (PlayBoard) ----
    static inline std::function<IPlayBoard*()> board;      // the current board, none without one
    static inline std::function<void(Card*)> choiceShake;  // raises PlayBoard::onChoiceShake
    // PlayBoard::ReqChongtong (combination, the human wins).
    static inline std::function<void(std::shared_ptr<CombiInfo>, bool)> reqChongtong;
    // The current play speed's cardMoveFastDuration; unset: Defines::Time::CARD_MOVE_FAST_DURATION.
    static inline std::function<float()> cardMoveFastDuration;
    // The current play speed's cardMoveDuration; unset: Defines::Time::CARD_MOVE_DURATION.
    static inline std::function<float()> cardMoveDuration;

    // ---- time and sound ----
    static inline std::function<void(float)> setTimeScale; // unset: TimeManager::SetTimeScale
    static inline std::function<void()> playTakeSound;     // the take-card sound
    static inline std::function<void()> playHitGround;     // a card hits the empty table
    static inline std::function<void()> playHitCard;       // a card hits a card

    // Reads with the defaults above.
    static bool IsConfirmShake() { return confirmShake ? confirmShake() : true; }
    static int BonusPeeCount() { return bonusPeeCount ? bonusPeeCount() : 3; }
    static bool IsOpenShakeCard() { return openShakeCard ? openShakeCard() : false; }
    static IPlayBoard* CurrentBoard() { return board ? board() : nullptr; }
    static float CardMoveFastDuration();
    static float CardMoveDuration();
    static void SetTimeScale(float f);

    // Forgets every link (tests).
    static void Reset();
};

} // namespace Pelmora
