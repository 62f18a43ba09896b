#pragma once
// The local game with the computer opponent: the concrete flow manager. Every Proc… calls its
// Recv… at once, so each request of the flow front is answered synchronously. It runs the ready
// step (bankruptcy, super bet, interstitial, review, prize entry), the start of play, go, the
// settlement of a stopped hand, the first-round and third ppeok payments, the finish step with
// level-up, the computer's choices and the opponent's money per level.
#include <cstdint>
#include <memory>

#include "game/PlayManager.h"
#include "game/rules/RandomBaseMoney.h"

namespace Pelmora {

class UserDeck;

class AIPlayManager : public PlayManager {
public:
    AIPlayManager() = default;

    int m_iDefaultMoneyMultiplier = 100;
    // Editor lists: levels 2 up to the table's last, and past the table. None: not set.
    std::shared_ptr<RandomBaseMoney> m_randBaseMoney;
    std::shared_ptr<RandomBaseMoney> m_randBaseMoneyOverLevel;

    void ProcFinishGame() override { RecvFinishGame(); }
    void RecvFinishGame() override;
    void ProcReadyGame() override { RecvReadyGame(); }
    void RecvReadyGame() override;
    void ProcStartPlay(bool bNagari, int iSuperBet) override { RecvStartPlay(bNagari, iSuperBet); }
    void RecvStartPlay(bool bNagari, int iSuperBet) override;
    void ProcGoPlay() override { RecvGoPlay(); }
    void RecvGoPlay() override;
    void ProcStopPlay(bool bYell) override { RecvStopPlay(bYell); }
    void RecvStopPlay(bool bYell) override;
    void ProcStartRound() override { RecvStartRound(); }
    void RecvStartRound() override;
    void ProcThrowCard(const ICard* card) override { RecvThrowCard(card); }
    void RecvThrowCard(const ICard* card) override;
    void ProcNextTurn() override { RecvNextTurn(); }
    void RecvNextTurn() override;
    void ProcProcessTurn() override { RecvProcessTurn(); }
    void RecvProcessTurn() override;
    void ProcShake(const ICard* card) override { RecvShake(card); }
    void RecvShake(const ICard* card) override;
    void ProcSelectCardType(const ICard* card) override { RecvSelectCardType(card); }
    void RecvSelectCardType(const ICard* card) override;
    void ProcFirstShit() override { RecvFirstShit(); }
    void RecvFirstShit() override;
    void ProcThreeShit() override { RecvThreeShit(); }
    void RecvThreeShit() override;
    int64_t GetBaseMoney(LevelPtr newLevel) override;

    void LevelUp(LevelPtr newLevel, int64_t newEnemyMoney, EventOn<> onConfirm);
    int64_t iRandBaseMoneyMultiplier();

    // The settlement's numbers for a winner and a loser (also used by the headless checks).
    struct Settlement {
        int score = 0;
        int64_t multiplier = 0; // the winner's multiplier x the hand's total bet multiplier
        int64_t total = 0; // score x multiplier, saturated
        int64_t bet = 0;
        int64_t amount = 0; // min(bet x total, loser's money), never negative
        int64_t uncapped = 0; // bet x total
    };
    static Settlement CalcSettlement(const UserDeck* winner, const UserDeck* loser, int64_t loserMoney);
    // The same for a given score and winner's multiplier (a third ppeok: 7 and 1).
    static Settlement CalcSettlement(int score, int64_t mult, int64_t loserMoney);

    // The level and the record's bests to their boards, while signed in. Each board keeps the
    // better entry and writes nothing for one that is not better, so only a best that never
    // reached its board (a run that ended while the cloud folder was gone or the disk full)
    // changes it.
    static void SubmitBoards();

protected:
    // Besides the flow front's own work: the boards are brought up to the record each time the
    // data is loaded signed in, and at a sign-in after the load.
    void OnAwake() override;
    void OnQuit() override;

private:
    // After a settlement: the super-bet history records the hand, then the record and the
    // history are stored.
    void FinishSettlement(bool playerWin);
    void OnDataLoaded();

    int m_signedInSubscription = 0; // on the games service of serial m_subscribedService
    int m_subscribedService = 0;
};

} // namespace Pelmora
