#pragma once
// The captured cards of some card types (the brights, the animals, the ribbons, the pee) inside
// one player's captured-card area, and the card queries that hands, piles, decks and
// combinations share. A card entering or leaving a group raises onAddCard / onDelCard, which
// drive all scoring.
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "framework/CachedMonoBehaviour.h"
#include "game/rules/Card.h"
#include "game/rules/GameEvents.h"

namespace Pelmora {

class CardGroup : public Tamri::CachedMonoBehaviour {
public:
    using SizeType = Defines::Card::Size::TYPE;

    static inline EventType<CardGroup*, Card*> onAddCard;
    static inline EventType<CardGroup*, Card*> onDelCard;
    // The same two changes of this group only, raised just before the shared ones: a calculator
    // listens to its own group here instead of hearing every group's cards.
    EventType<CardGroup*, Card*> onAddCardHere;
    EventType<CardGroup*, Card*> onDelCardHere;

    CardGroup() = default;
    explicit CardGroup(std::vector<Card::TYPE> types) : m_lstCardType(std::move(types)) {}

    const CardList& cards() const { return m_lstCards; }
    int cardCount() const { return static_cast<int>(m_lstCards.size()); }
    bool isEmpty() const { return m_lstCards.empty(); }
    // The first collected type, PEE_A when the group lists none.
    Card::TYPE cardType() const { return m_lstCardType.empty() ? Card::TYPE::PEE_A : m_lstCardType.front(); }
    bool IsGroupType(Card::TYPE newType) const;
    int GetCardNoCount(int number) const;
    const std::vector<Card::TYPE>& cardTypes() const { return m_lstCardType; }
    void SetCardTypes(std::vector<Card::TYPE> types) { m_lstCardType = std::move(types); }
    void SetNextCardMarker(engine::Transform* marker);
    SizeType defaultSize() const { return m_eDefaultSIze; }
    void defaultSize(SizeType s) { m_eDefaultSIze = s; }

    // Appends the card as the group's last child and raises onAddCard (none: nothing).
    void SetCard(Card* card);
    // Throws the card to the group and then SetCard. The throw begins inside the call; the
    // routine waits for its end and is empty when it ended at once.
    engine::Routine CoSetCard(Card* card, float duration);
    // Removes the card (under newParent when both exist) and raises onDelCard, also when the
    // card was not in the group.
    void UnsetCard(Card* card, engine::Transform* newParent);
    // Destroys every card object and empties the list; raises nothing.
    void ClearCards();

private:
    std::vector<Card::TYPE> m_lstCardType;
    SizeType m_eDefaultSIze = SizeType::MEDIUM;
    engine::Ref<engine::GameObject> m_tranNextCard;
    CardList m_lstCards;
};

// Month-ordered lists of cards, in order of first appearance.
using CardNumberMap = std::vector<std::pair<int, CardList>>;

struct CardExtension {
    CardExtension() = delete;
    using CheckCard = std::function<bool(Card*)>;

    // The first existing card with the same ID; none for a missing list or card.
    static Card* GetCard(const CardList* cards, const ICard* card);
    static bool IsCardContains(const CardList* cards, const ICard* card) { return GetCard(cards, card) != nullptr; }
    // Existing cards of that month; 0 for a missing list.
    static int GetCardNoCount(const CardList* cards, int number);
    // A new list of the existing cards of that month; none for a missing list.
    static std::optional<CardList> GetCardNoList(const CardList* cards, int number);
    // A new list of the cards the check accepts; none for a missing list.
    static std::optional<CardList> GetCards(const CardList* cards, const CheckCard& check);
    // The existing cards filed by month in list order; onCard is called for each as it is filed.
    static CardNumberMap ArrangeCardNumber(const CardList* cards, const std::function<void(Card*)>& onCard = {});
    // The pee cards a steal of `peeScore` takes from the list (most recent first).
    static CardList GetPeeCard(const CardList* cards, int peeScore);
    // The hint state and the three chances on every existing card.
    static void SetGuideState(const CardList* cards, Card::GUIDE_STATE state, float kiss, float dbl, float ppeok);
};

} // namespace Pelmora
