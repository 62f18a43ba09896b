#pragma once
// A Calculator watches one captured-card group of one player and keeps the combinations its
// cards make: its own combinations (the group's cards alone) and its opponent-related ones
// (penalties and one-card-short warnings, which also look at the opposing deck). Whenever a card
// enters or leaves its group, or the opposing group's calculator changes, it re-checks and tells
// the owning deck and the screens. CalculatorDeck keeps a deck's round combination (chongtong).
// Both hold their made combinations and points the same way (CombiHolder).
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <vector>

#include "data/ChildMaker.h"
#include "engine/Component.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "game/rules/Combination.h"
#include "game/rules/GameEvents.h"

namespace Pelmora {

class CardGroup;
class UserDeck;

// Made combinations and the sum of their points, as both calculators hold them.
class CombiHolder : public engine::Component {
public:
    virtual int score() const { return m_iScore; }
    virtual const CombiList& combiInfos() const { return m_lstCombiInfos; }
    // The product of the held penalties' multipliers; 1 without any.
    virtual int64_t bakMultiplier() const;
    // Score 0 and the held list emptied.
    virtual void ClearCombies();
    // The first held combination of that name, or none.
    virtual CombiInfoPtr GetCombiInfo(const std::string& szName) const;
    // The same without taking a reference to it.
    const CombiInfo* FindCombiInfo(const std::string& szName) const;

protected:
    int m_iScore = 0;
    CombiList m_lstCombiInfos;
};

class Calculator : public CombiHolder {
public:
    // Declared for the screens; never raised.
    static inline EventType<Calculator*> onClear;
    // The calculator's held combinations were rebuilt or cleared (the card that caused it, or
    // none for a removal, an opponent's change or a clear).
    static inline EventType<Calculator*, const CombiList*, Card*> onChangedCombiInfos;
    // A check found a combination whose name the calculator did not hold.
    static inline EventType<Calculator*, CombiInfoPtr> onAddNewCombi;
    // This calculator's held combinations were rebuilt (not on a clear).
    EventType<Calculator*> onUpdatedCombiInfo;

    // ---- editor data ----
    CombinationList m_lstCombinations;
    CombinationList m_lstEnemyRelatedCombinations;
    void SetEnemy(CardGroup* enemyGroup, UserDeck* enemyDeck);
    void SetGroup(CardGroup* group);

    // Also empties the own and opponent results and raises onChangedCombiInfos.
    void ClearCombies() override;

    CardGroup* group() const;
    CardGroup* enemyGroup() const;
    UserDeck* enemyDeck() const;
    const CardList* cards() const;

    std::optional<CombiList> CheckCombinations(const CombinationList* combinations, const CardList* cards,
                                               Card* newCard, UserDeck* enemyDeck);
    static bool RefreshCombiInfos(std::optional<CombiList>& stored, std::optional<CombiList>&& newList);
    void UpdateCombiInfos(Card* newCard);
    void OnAddCard(CardGroup* newGroup, Card* newCard);
    void OnDelCard(CardGroup* newGroup, Card* newCard);
    void OnChangedCombiInfos(Calculator* newCalculator, const CombiList* newCombiInfos, Card* newCard);

protected:
    void OnStart() override;
    void OnDestroyed() override;

private:
    engine::Ref<CardGroup> m_enemyGroup;
    engine::Ref<UserDeck> m_enemyDeck;
    engine::Ref<CardGroup> m_group;
    // The addresses m_group and m_enemyGroup were set with, compared before the references are read.
    const CardGroup* m_groupAddress = nullptr;
    const CardGroup* m_enemyGroupAddress = nullptr;
    std::optional<CombiList> m_lstCombiBySelf;
    std::optional<CombiList> m_lstCombiByEnemy;
    bool m_bSubscribed = false;
    // The group whose card events this calculator listens to (its group when it started, or the
    // one SetGroup gave it since).
    engine::Ref<CardGroup> m_listened;
    void Listen(CardGroup* group);
    // A spare list the re-checks build into (kept between checks so they do not allocate), and
    // whether a check is building in it.
    CombiList m_lstSpare;
    bool m_bChecking = false;

    // The check: appends the made combinations to `out`, announcing those not held yet.
    void CheckInto(const CombinationList& combinations, const CardList* cards, UserDeck* enemyDeck, CombiList& out);
    // CheckCombinations and RefreshCombiInfos in one: the new list is built in the spare list and
    // swapped in only when it differs from the stored one.
    bool Recheck(const CombinationList* combinations, const CardList* cards, UserDeck* enemyDeck,
                 std::optional<CombiList>& stored);
    static bool SameInfos(const CombiList& stored, const CombiList& newList);
};

// Its bakMultiplier is over its own list (the deck's penalty product does not include it); its
// ClearCombies raises nothing.
class CalculatorDeck : public CombiHolder {
public:
    std::shared_ptr<CombiRound> m_combiRound;

    // Clears, then lets the round combination check the board; true when it found one.
    bool OnStartRound(IPlayBoard* board);
    // Adds the round combination's points and the combination itself; false without one.
    bool ApplyRoundCombiInfo();
};

// One row of the deck-detail panel: the row's text, the child maker whose image template makes one
// card image per card, and the grid that lays the images out (narrowed past m_iLimitCardCount).
struct CalculatorText {
    engine::Ref<engine::ui::Text> m_txtDescription;
    engine::Ref<Tamri::ChildMaker> m_childMaker;
    engine::Ref<engine::ui::GridLayout> m_gridLayout;
    int m_iLimitCardCount = 0;
    glm::vec2 m_vecLimitGridSpacing{0.f};

    void Initialize(const Calculator* calculator) const;
    // The row's text: "- 3점 (홍단, 고도리)", empty without points or named combinations.
    static std::string GetDescription(const Calculator* calculator);
};

} // namespace Pelmora
