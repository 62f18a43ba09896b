#pragma once
// One player's captured-card area and score sheet: the captured-card groups with one calculator
// each, the round calculator, and the running counts (combination score, go calls, shakes, bombs,
// ppeoks, the score at the last go, the shaken months, whether the player must choose go or
// stop), turned into the settlement numbers: the total score and the go, shake/bomb and penalty
// multipliers. PlayerDeck is the human's side, EnemyDeck the computer's.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "game/rules/BoardWake.h"
#include "game/rules/Calculator.h"
#include "game/rules/Card.h"
#include "game/rules/GameEvents.h"

namespace Pelmora {

class CardGroup;
class UserHand;
class IPlayBoard;

class UserDeck : public engine::Component {
public:
    // A card received by CoRecvCard has settled in its group.
    static inline EventType<UserDeck*> onRecvCard;

    // ---- the side ----
    virtual bool isPlayer() const = 0;
    virtual ObEncLong* money() const = 0;
    virtual UserHand* hand() const = 0;
    virtual UserDeck* enemyDeck() const = 0;

    // ---- counts ----
    ObEncInt& score() { return m_iScore; }
    const ObEncInt& score() const { return m_iScore; }
    ObEncInt& goCount() { return m_iGoCount; }
    const ObEncInt& goCount() const { return m_iGoCount; }
    ObEncInt& shakeTotalCount() { return m_iTotalShakeCount; }
    const ObEncInt& shakeTotalCount() const { return m_iTotalShakeCount; }
    ObEncInt& shitCount() { return m_iShitCount; }
    const ObEncInt& shitCount() const { return m_iShitCount; }
    int shakeCount() const { return m_iShakeCount; }
    int bombCount() const { return m_iBombCount; }
    int goScore() const { return m_iGoScore; }
    bool isWaitGoStop() const { return m_bWaitGoStop; }
    // Wakes the board's go/stop wait (isWaitGoStop) when the deck plays on.
    BoardWake& wakeOnGo() { return m_wakeGoStop; }
    // Combination score plus one point per go.
    int totalScore() const;
    // Score 7 or more and above the score at the last go.
    bool isEnoughScore() const;
    int64_t scoreMultiplierGo() const { return CalcGoMultiplier(m_iGoCount.Value()); }
    int64_t scoreMultiplierShake() const { return CalcShakeMultiplier(m_iTotalShakeCount.Value()); }
    // The penalty this deck pays when it loses: the product of its calculators' penalties.
    int64_t bakMultiplier() const;

    // ---- queries ----
    const std::vector<engine::Ref<CardGroup>>& groups() const;
    const std::vector<engine::Ref<Calculator>>& calculators() const;
    CalculatorDeck* roundCalculator() const;
    int GetCardNoCount(int number) const;
    bool IsCardContains(const ICard* card) const;
    CardGroup* GetGroup(Card::TYPE type) const;
    Calculator* GetCalculator(Card::TYPE type) const;
    bool IsShakedNumber(int number) const;
    const std::vector<int>& shakedNumbers() const { return m_lstShakedNumber; }
    CombiInfoPtr GetCombiInfo(const std::string& szName) const;
    // GetCombiInfo without taking a reference to the combination.
    const CombiInfo* FindCombiInfo(const std::string& szName) const;
    CombiList GetCombiInfos() const;
    const CombiList* GetDeckCombiInfos() const;
    CardGroup* GetGroupOfCombi(const ICombination* combination) const;
    CardList GetPeeCards(int peeScore) const;

    // ---- settlement ----
    // 1 up to two go calls, then 2 to the power (go - 2).
    static int64_t CalcGoMultiplier(int goCount);
    // 2 to the power of shakes plus bombs; 1 without any.
    static int64_t CalcShakeMultiplier(int shakeCount);
    // The numbers of userDeck winning against otherDeck: score and multiplier (0 and 0 when
    // either is missing).
    static void CalcScore(const UserDeck* userDeck, const UserDeck* otherDeck, int& iScore, int64_t& iMultiply);
    static int64_t CalcScore(const UserDeck* userDeck, const UserDeck* otherDeck);

    // ---- changes ----
    void InitDeck();
    void Initialize(int64_t money);
    void ClearCards();
    // Throws the card to the group of its type and raises onRecvCard once it has settled there.
    // The throw begins inside the call; the routine waits for the rest and is empty when the
    // card settled at once.
    engine::Routine CoRecvCard(Card* newCard, float duration);
    void UpdateScore();
    // Runs the round combination; true when it found one (the deck then waits for go or stop).
    bool CheckRound(IPlayBoard* board);
    bool CheckGoStop();
    void GoGame(bool bChongTong);
    void StopGame(bool bChongTong);
    void Shake(int number);
    void Bomb();
    void RefreshTotalShake();
    // Collects the groups and calculators in the deck's object and its children again and listens
    // to the calculators (the first-run step does this; scene builders call it after adding parts).
    void CollectParts();

protected:
    void OnStart() override;
    void OnDestroyed() override;
    // The first-run step: collects the groups and calculators and listens to them.
    virtual void OnFirstRun();

private:
    static engine::Routine CoFinishRecv(engine::Ref<UserDeck> self, engine::Routine move);
    void EnsureCollected() const;
    // The first held combination of that name: the calculators' in order, then the round's.
    const CombiInfoPtr* FindHeld(const std::string& szName) const;
    void OnCalculatorUpdated(Calculator* calculator);

    mutable std::vector<engine::Ref<CardGroup>> m_lstGroups;
    mutable engine::Ref<CalculatorDeck> m_calcDeck;
    mutable std::vector<engine::Ref<Calculator>> m_lstCalculators;
    mutable bool m_bCollected = false;
    bool m_bListening = false;
    ObEncInt m_iScore;
    ObEncInt m_iGoCount;
    ObEncInt m_iTotalShakeCount;
    int m_iShakeCount = 0;
    int m_iBombCount = 0;
    ObEncInt m_iShitCount;
    int m_iGoScore = 0;
    bool m_bWaitGoStop = false;
    BoardWake m_wakeGoStop;
    std::vector<int> m_lstShakedNumber;
};

class PlayerDeck : public UserDeck {
public:
    bool isPlayer() const override { return true; }
    ObEncLong* money() const override;
    UserHand* hand() const override;
    UserDeck* enemyDeck() const override;
};

class EnemyDeck : public UserDeck {
public:
    bool isPlayer() const override { return false; }
    ObEncLong* money() const override;
    UserHand* hand() const override;
    UserDeck* enemyDeck() const override;
};

// The texts of the deck-detail panel.
struct UserDeckExtensions {
    UserDeckExtensions() = delete;
    static std::string GetDeckCombiDescription(const UserDeck* deck);
    static std::string GetExtraCombiDescription(const UserDeck* deck);
    static std::string GetBakDescription(const UserDeck* deck, bool bEnemyStoppable);
};

} // namespace Pelmora
