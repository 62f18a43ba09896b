#pragma once
// The card table that runs one hand of two-player Go-Stop between the human and the computer.
// It owns the draw pile, the table piles, both hands and both captured-card areas, and runs the
// hand as a chain of routines: shuffle, deal, opening of the table cards, gathering, then rounds
// of turns until a stop, a draw or an instant result. Its state lives largely in statics so the
// screens and the game flow observe and answer it without holding the instance.
//
// Every step of the flow is asked of PlayManager through its static requests; the local flow
// answers at once by calling back in here. Questions go out as static events with a callback;
// the required ones (go/stop, chongtong, card choice, card type, shake alert, draw) wait until
// their callback runs.
//
// A new hand (StartPlay), a board reset (ClearPlayBoard) or the board's destruction stops every
// routine of the hand before any card is destroyed, and callbacks handed out for an old hand do
// nothing once a new one has begun.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "framework/ObservableTypes.h"
#include "framework/StaticMonoBehaviour.h"
#include "game/PlaySpeed.h"
#include "game/rules/BoardWake.h"
#include "game/rules/Card.h"
#include "game/rules/CardDeck.h"
#include "game/rules/CardOpenSpace.h"
#include "game/rules/Combination.h"
#include "game/rules/GameEvents.h"
#include "game/rules/IPlayBoard.h"
#include "game/rules/ResultInfo.h"
#include "game/rules/UserDeck.h"
#include "game/rules/UserHand.h"

namespace Pelmora {

// The short card effects the board plays (the effect player of the screens draws them).
enum class CardEffectType : int { LANDING = 0, KISS = 1, DOUBLE = 2, SHIT = 3, GET_SELF_SHIT = 4 };

class PlayBoard : public Tamri::StaticMonoBehaviour<PlayBoard>, public IPlayBoard {
public:
    enum class STATUS : int {
        NONE = 0,
        DISTRIBUTE = 1,
        START_ROUND = 2,
        PLAYER_TURN = 3,
        ENEMY_TURN = 4,
        WIN = 5,
        LOSE = 6,
        DRAW = 7
    };

    // A player's hand and captured-card area.
    struct CardPlayer {
        engine::Ref<UserHand> m_hand;
        engine::Ref<UserDeck> m_deck;

        UserHand* hand() const { return m_hand.get(); }
        UserDeck* deck() const { return m_deck.get(); }
        bool isPlayer() const { return m_deck ? m_deck->isPlayer() : false; }
        bool isAutoPlay() const;
        void Initialize();
        void ProcessTurn(const CardSpaceList* spaces, const CardDeck* cardDeck, const EventOn<Card*>& onClick);
        bool operator==(const CardPlayer& o) const { return m_hand == o.m_hand && m_deck == o.m_deck; }
    };

    // Plays a short card effect and gives its routine (editor data: the screens' effect player).
    using CardEffectPlayer = std::function<engine::Routine(Card*, CardEffectType, float)>;

    PlayBoard() = default;

    // ---- scene parts (editor data) ----
    engine::Ref<CardDeck> m_cardDeck;
    CardPlayer m_enemy;
    CardPlayer m_player;
    CardSpaceList m_lstCardSpaces;
    int m_iStartDeliverAmount = 5;
    int m_iStartOpenCardAmount = 8;
    CardEffectPlayer m_cardEffectManager;

    // ---- statics ----
    static inline EventValue<STATUS> currentStatus{STATUS::NONE};
    static inline CardPlayer s_currentPlayer;
    static inline ObEncInt s_iNagariCount{0};
    static inline ObEncInt s_iSuperBet{0};
    static inline int s_iLastWinScore = 0;
    static inline EventValue<bool> isSeeThroughEnemyCards{false};
    static inline bool s_bWaitingCardChoice = false;
    static inline CardList s_lstCardsToTake;
    static inline BoardWake s_wakeCardChoice; // wakes the take's wait for the card choice
    static inline Tamri::ObEncBool s_bAutoPlay{false};
    static constexpr const char* PREFS_KEY_PLAY_SPEED = "PREFS_KEY_PLAY_SPEED";
    static inline PlaySpeed currentSpeed{};
    static inline bool s_bSpeedLoaded = false;
    // Tests: builds the draw pile instead of the shuffle choice (a stacked deck for one case).
    static inline std::function<void(CardDeck&)> shuffleOverride;

    // ---- events ----
    static inline EventType<> onStartPlay;
    static inline EventType<EventOn<>> onPlayScreenEffects;
    static inline EventType<CardList> onAskCardChoice;
    static inline EventType<Card*> onChoiceCardType;
    static inline EventType<Card*> onChoiceShake;
    static inline EventType<UserHand*, Card*> onAlertShake;
    static inline EventType<UserDeck*, UserDeck*, EventOn<>, EventOn<>> onChoiceGoStop;
    static inline EventType<int> onGo;
    static inline EventType<> onStop;
    static inline EventType<CombiInfoPtr, bool, EventOn<bool>> onChongtong;
    static inline EventType<EventOn<>> onDraw;
    static inline EventType<int64_t, EventOn<>> onFirstShit;
    static inline EventType<int64_t, EventOn<>> onThreeShit;
    static inline EventType<> onCleanBoard;
    static inline EventType<ResultInfo> onPlayerWin;
    static inline EventType<ResultInfo> onPlayerLose;
    static inline EventType<SPEED> onPlaySpeedIndex;

    // ---- queries ----
    const CardPlayer& player() const { return m_player; }
    const CardPlayer& enemy() const { return m_enemy; }
    UserDeck* playerDeck() const override { return m_player.deck(); }
    UserDeck* enemyDeck() const override { return m_enemy.deck(); }
    UserHand* playerHand() const override { return m_player.hand(); }
    UserHand* enemyHand() const override { return m_enemy.hand(); }
    const CardSpaceList& openSpaces() const override { return m_lstCardSpaces; }
    bool isPlayerFirst() const override { return m_bPlayerFirst; }
    int roundNo() const override { return m_iRoundNo; }

    // ---- what the rules core asks of the game (IPlayBoard) ----
    bool isConfirmShake() const override;
    int bonusCardCount() const override;
    bool isOpenShakeCard() const override;
    ObEncLong* playerMoney() const override;
    ObEncLong* enemyMoney() const override;
    void RequestThrowCard(Card* card) override;
    void RequestShake(Card* card) override;
    // Asks the player, when the card may be thrown now (onChoiceShake).
    void RequestShakeChoice(Card* card) override;
    void RequestChongtong(std::shared_ptr<CombiInfo> combination, bool playerWin) override;
    // The current play speed's move times.
    float cardMoveFastDuration() const override;
    float cardMoveDuration() const override;
    // The card sounds, on the game's sound manager when there is one.
    void PlayThrowFromHand() override;
    void PlayHitGround() override;
    void PlayHitCard() override;
    void PlayTakeSound() override;
    CardDeck* cardDeck() const { return m_cardDeck.get(); }
    static const CardPlayer& currentPlayer() { return s_currentPlayer; }
    static bool isPlaying();
    static bool isFinishPlay();
    bool isCleanBoard() const;
    int GetCardNoCountInUserDeck(int month) const;
    CardOpenSpace* GetEmtpySpace(bool bIncludeTemporary = true) const;
    CardOpenSpace* GetSpace(int iNumber, bool bEmpty = false) const;
    static ObEncInt& nagariCount() { return s_iNagariCount; }
    static ObEncInt& superBetMultiplier() { return s_iSuperBet; }
    static Tamri::ObEncBool& isAutoPlay() { return s_bAutoPlay; }
    static bool isNagari() { return s_iNagariCount.Value() > 0; }
    static bool isSuperBet() { return s_iSuperBet.Value() > 1; }
    static int CalcNagariMultiplier(int nagariCount);
    static int nagariMultiplier();
    static int totalBetMultiplier();
    static bool isBigWin();
    static std::string GetBetMultiDescription();
    static int64_t CalcStopScore();
    static int64_t CalcStopScore(const UserDeck* winner);
    bool isWaitingTurn() const { return m_bWaitingTurn; }
    bool isWaitingConfirm() const { return m_bWaitingConfirm; }
    bool isWaitingScreenEffects() const { return m_bWaitingScreenEffects; }
    // Number of hands begun on this board (every callback handed out belongs to one of them).
    uint64_t handSerial() const { return m_iHandSerial; }
    // Whether a throw (or, with bShake, a shake) of this card would be accepted now: the board
    // waits for the current player's throw, none has begun in this step, and the card is in the
    // current player's hand; a shake only in the human's turn.
    bool CanAcceptThrow(const Card* card, bool bShake) const;
    // A shake was recorded in the current throw step.
    void MarkShakeAccepted() { m_bShakeAccepted = true; }

    // ---- play speed ----
    static SPEED playSpeedIndex();
    static void playSpeedIndex(SPEED value);
    static void InitPlaySpeed();
    static const PlaySpeed& speed();

    // ---- commands ----
    void StartPlay(bool bNagari, int iSuperBet);
    void ShuffleDeck(int iPlayerLevel, bool bSuperBet);
    void StartRound();
    void NextTurn();
    void ProcessTurn();
    void ThrowCard(Card* card);
    Card* PopCard();
    Card* PopBombCard();
    void ClearSpaces();
    static void ClearPlayBoard();
    static void SetAutoPlay(bool value);
    void SeeThroughEnemyCards();
    void SeeThroughDeckCard();
    void OnFinishedScreenEffects();

    // ---- go/stop, chongtong, draw and ppeok results ----
    void YellStop();
    void StopPlayerWin(const ResultInfo& resultInfo, bool bCallResult = true);
    void StopPlayerLose(const ResultInfo& resultInfo, bool bCallResult = true);
    static void ReqChongtong(CombiInfoPtr combination, bool bPlayerWin);
    static void OnConfirmChongtongWin(bool bStop);
    static void OnConfirmChongtongLose(bool bStop);
    void StopChongtong();
    void GoChongtong();
    void DrawGame();
    void OnConfirmDraw();
    void FirstShit(int64_t money);
    void ThreeShit(int64_t money);
    void OnConfirmFirstShit();
    void OnConfirmThreeShit();

    // ---- the card choice of a take ----
    static void OnSelectCards(const CardList* cards);
    static void OnSelectCard(Card* card, bool bFinish);
    static void OnSelectCard(Card* card) { OnSelectCard(card, true); }
    static void ClearSelectCard();
    void ProcessCardChoice(Card* card, const CardList* pileCards);

    // The computer's (and auto play's) card choice.
    static Card* ChoiceThowCard(UserHand* hand, UserDeck* deck, const CardSpaceList* spaces);

    // Puts every static back to its start state (Tamri::ResetAll).
    static void ResetStatics();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    friend class PlayBoardTestAccess;
    void OnConfigLoaded();
    void CollectSpaces();
    void InitializeTurn();
    void StartTurn(CardPlayer& player);
    void StopHandRoutines();
    bool Alive(uint64_t serial) const { return m_iHandSerial == serial && !isDestroying(); }
    // A callback that runs `f` only while the board and the hand it was made for exist.
    EventOn<> Guard(void (PlayBoard::*f)());

    // ---- routines ----
    engine::Routine CoDistributeCard(uint64_t gen);
    engine::Routine CoDistributeRound(uint64_t gen, std::vector<UserHand*> order, int amount);
    engine::Routine CoDistributeToUser(uint64_t gen, engine::Ref<UserHand> hand, int amount);
    engine::Routine CoOpenStartCard(uint64_t gen);
    engine::Routine CoMergeCard(uint64_t gen, engine::Ref<UserDeck> userDeck);
    // The last pile below `end` that the merge has work on (a bonus card on top, or a month an
    // earlier pile holds too); kNoPile when there is none.
    static constexpr size_t kNoPile = static_cast<size_t>(-1);
    size_t PileToMerge(size_t end) const;
    engine::Routine CoWaitThrow(uint64_t gen);
    engine::Routine CoScreenEffects(uint64_t gen);
    engine::Routine CoThrowTurn(uint64_t gen, engine::Ref<UserDeck> area, CardRef card);
    engine::Routine CoOpenCard(uint64_t gen, CardRef card, engine::Transform* destination, float openDuration,
                               float checkDuration, float openSpeed);
    engine::Routine CoThrowCard(uint64_t gen, CardRef card, engine::Ref<CardOpenSpace> pile, float openDuration,
                                float landDuration, bool slow);
    engine::Routine CoSetCard(uint64_t gen, CardRef card, engine::Ref<CardOpenSpace> pile, float duration,
                              float landDuration);
    engine::Routine CoPlayCardEffect(CardRef card, CardEffectType type, float duration);
    engine::Routine CoProcessKissDoubleShit(uint64_t gen, engine::Ref<UserDeck> area, CardRef card, CardList* thrown);
    engine::Routine CoTakeCards(uint64_t gen, engine::Ref<UserDeck> area, CardList thrown);
    engine::Routine CoTakeCard(uint64_t gen, engine::Ref<UserDeck> area, CardRef card);
    engine::Routine CoStealPee(uint64_t gen, engine::Ref<UserDeck> area, int value);
    engine::Routine CoReceiveCards(uint64_t gen, engine::Ref<UserDeck> area, CardList cards);
    engine::Routine CoCheckGoStop(uint64_t gen, engine::Ref<UserDeck> area);
    engine::Routine CoYellStop(uint64_t gen);
    engine::Routine CoKeepGoChongtong(uint64_t gen);

    bool m_bPlayerFirst = true;
    int m_iRoundNo = 0;
    bool m_bWaitingTurn = false;
    bool m_bWaitingScreenEffects = false;
    bool m_bWaitingConfirm = false;
    bool m_bThrowAccepted = false;
    bool m_bShakeAccepted = false;
    bool m_bSubscribed = false;
    uint64_t m_iHandSerial = 0;
    // Wake the routines that wait for the throw turn, the screen effects and a confirmation.
    BoardWake m_wakeTurn, m_wakeScreenEffects, m_wakeConfirm;
};

} // namespace Pelmora
