#pragma once
// One player's hand: the cards held in the order received, laid out in a grid, face up for the
// human and face down for the computer. Before each turn it gives every card a hint state and
// the chances of a kiss, a double and a ppeok from the table, the draw pile and both players'
// captured cards.
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/Transform.h"
#include "framework/MonoCoroutine.h"
#include "game/rules/BoardWake.h"
#include "game/rules/Card.h"
#include "game/rules/IPlayBoard.h"

namespace Pelmora {

class CardDeck;
class UserDeck;

// The grid that lays out a hand's container; the screens derive theirs from it.
class CardGrid : public engine::Component {
public:
    virtual glm::vec2 cellSize() const { return m_cellSize; }
    virtual void SetCellSize(glm::vec2 size) { m_cellSize = size; }

private:
    glm::vec2 m_cellSize{0.f};
};

class UserHand : public engine::Component {
public:
    using SizeType = Defines::Card::Size::TYPE;
    static constexpr float HAND_MOVE_DURATION = 0.1f;

    UserHand() { m_lstCards.reserve(10); }

    // ---- editor data ----
    SizeType eType = SizeType::MEDIUM;
    void SetOpen(bool open) { m_bOpen = open; }
    bool isOpen() const { return m_bOpen; }
    void SetContainer(engine::Transform* container, CardGrid* grid);
    void SetTargetMarker(engine::RectTransform* target);
    void SetHomePosition(engine::Transform* home, glm::vec2 offsetHide);

    // ---- queries ----
    int cardCount() const { return static_cast<int>(m_lstCards.size()); }
    const CardList& cards() const { return m_lstCards; }
    bool IsInHand(const Card* card) const;
    // Wakes the board's wait for a card to arrive (IsInHand) when the hand takes one.
    BoardWake& wakeOnCard() { return m_wakeCard; }
    bool isShow() const { return m_bShow; }

    // ---- cards ----
    void RecieveCard(Card* newCard, float duration);
    void AddCard(Card* newCard);
    void ThrowCard(Card* card, engine::Transform* newTransform);
    void SortCards();
    void CheckCards(const CardSpaceList* openSpaces, UserDeck* enemyDeck, UserDeck* userDeck, const CardDeck* cardDeck,
                    const EventOn<Card*>& onClick);
    void ReadyHand(const CardSpaceList* openSpaces, UserDeck* userDeck, UserDeck* enemyDeck, const CardDeck* cardDeck,
                   const EventOn<Card*>& onClick);
    void OnShowCard(Card* card, const EventOn<Card*>& onClick);
    void OnHideCard(Card* card);
    void ClearCards();

    // ---- showing and hiding ----
    void ShowHand();
    void HideHand();
    void MoveHand(engine::Transform* destination, glm::vec3 offset, float duration);
    virtual void RestoreCardSize(float duration);
    void SetCardSize(SizeType type, float duration);
    engine::Routine CoCardSize(glm::vec2 destSize, float duration);

private:
    void TargetToLast();
    // SortCards would move nothing (the `n` cards in sorted order, none for an entry gone).
    bool InSortedOrder(Card* const* sorted, size_t n) const;

    bool m_bOpen = false;
    engine::Ref<engine::GameObject> m_tranHand;
    engine::Ref<CardGrid> m_gridCards;
    BoardWake m_wakeCard;
    engine::Ref<engine::GameObject> m_tranTarget;
    CardList m_lstCards;
    glm::vec2 m_offsetHide{0.f};
    engine::Ref<engine::GameObject> m_tranDefault;
    bool m_bShow = false;
    // OnHideCard as the listener that HideHand broadcasts over the cards, made once.
    const EventOn<CardRef> m_onHideCard{[this](const CardRef& c) { OnHideCard(c.get()); }};
    // The hand's move and its cards' sizing, each under its own runner.
    Tamri::ManagedCoroutine m_coMove, m_coScale;
};

} // namespace Pelmora
