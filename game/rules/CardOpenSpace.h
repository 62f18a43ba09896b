#pragma once
// One pile on the table: the cards of one month (or, while gathering, whatever was put there),
// laid slightly offset and turned, with the steal markers a kiss, a double, a ppeok or a bonus
// card leaves on it and the player who made the ppeok there.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "framework/CachedMonoBehaviour.h"
#include "game/rules/Card.h"
#include "game/rules/IPlayBoard.h"

namespace Pelmora {

class UserDeck;

class CardOpenSpace : public Tamri::CachedMonoBehaviour {
public:
    using SizeType = Defines::Card::Size::TYPE;

    static constexpr float READY_SET_ROTATION_X = -5.f;
    static constexpr float MIN_SET_ROTATION = -6.f;
    static constexpr float MAX_SET_ROTATION = 6.f;

    CardOpenSpace() = default;
    explicit CardOpenSpace(bool temporary) : m_bTemporarySpace(temporary) {}

    // ---- queries ----
    const CardList& cards() const { return m_lstCards; }
    Card* card() const; // the bottom card
    bool isEmpty() const { return m_lstCards.empty(); }
    // Month of the bottom card, 0 when empty (asked for every pile on every lookup, so inline).
    int cardNo() const {
        if (m_lstCards.empty()) return 0;
        const Card* c = m_lstCards.front().get();
        return c ? c->number() : 0;
    }
    int cardNoCount() const; // cards that are not bonus cards
    int shitCount() const { return m_iShitCount; }
    bool isShit() const { return m_iShitCount > 0; }
    bool isTemporarySpace() const { return m_bTemporarySpace; }
    void isTemporarySpace(bool v) { m_bTemporarySpace = v; }
    UserDeck* shitDeck() const;
    // The pee the taker steals when taking this pile: markers, plus 1 for the ppeok's maker.
    int GetShitScore(const UserDeck* deck) const;
    bool IsSelfShit(const UserDeck* deck) const;
    glm::vec3 GetOffset(int stackCount) const {
        return {m_posStackOffset.x * stackCount, m_posStackOffset.y * stackCount, 0.f};
    }
    glm::vec3 GetOffset() const { return GetOffset(static_cast<int>(m_lstCards.size())); }
    static glm::vec3 randomSetRotation();
    void SetThrowPoint(engine::Transform* point);
    void stackOffset(glm::vec2 offset) { m_posStackOffset = offset; }

    // ---- changes ----
    void SetCard(Card* card);
    void UnsetCard(Card* card, engine::Transform* newParent);
    void SetShit(UserDeck* deck);
    void ClearShit();
    void ClearCards(bool destroy);
    void PlayHitSound();

    // ---- routines ----
    // Lays the card on the pile (SetCard at the end of its throw, then onFinished). The throw
    // begins inside the call; the routine waits for its end and is empty when it ended at once.
    engine::Routine CoSetCard(Card* card, float duration, bool randomRotate, std::function<void()> onFinished = {});
    engine::Routine CoThrowCard(Card* card, float checkDuration, std::function<void()> onFinished = {},
                                float openSpeed = 1.f);
    engine::Routine CoMoveSpace(CardOpenSpace* fromSpace, float moveDuration, std::function<void()> onFinished = {});

protected:
    void OnStart() override;

private:
    SizeType m_eDefaultSIze = SizeType::MEDIUM;
    glm::vec2 m_posStackOffset{1.f, 1.f};
    SizeType m_eThrowSize = SizeType::X_LARGE;
    engine::Ref<engine::GameObject> m_tranThrow;
    bool m_bTemporarySpace = false;
    glm::vec3 m_offsetThrow{0.f};
    CardList m_lstCards;
    int m_iShitCount = 0;
    engine::Ref<UserDeck> m_deckShit;
};

struct CardOpenSpaceExtension {
    CardOpenSpaceExtension() = delete;
    // The first existing pile whose bottom card has that month; none otherwise.
    static CardOpenSpace* GetSpace(const CardSpaceList* spaces, int number);
};

// The answers of CardOpenSpaceExtension::GetSpace for every number, found in one pass over the
// piles at the first lookup, for a run of lookups while no pile changes.
class CardSpaceIndex {
public:
    explicit CardSpaceIndex(const CardSpaceList* spaces) : m_spaces(spaces) {}
    CardOpenSpace* GetSpace(int number) {
        if (number < 0 || number >= kNumbers) return CardOpenSpaceExtension::GetSpace(m_spaces, number);
        if (!m_built) Build();
        return m_found[static_cast<size_t>(number)];
    }

private:
    void Build() {
        m_built = true;
        if (!m_spaces) return;
        for (const auto& s : *m_spaces)
            if (CardOpenSpace* x = s.get()) {
                const int no = x->cardNo();
                if (no >= 0 && no < kNumbers && !m_found[static_cast<size_t>(no)]) m_found[static_cast<size_t>(no)] = x;
            }
    }

    static constexpr int kNumbers = Defines::Card::Number::BOMB + 1; // every number a card has
    const CardSpaceList* m_spaces;
    bool m_built = false;
    std::array<CardOpenSpace*, kNumbers> m_found{};
};

// One slot of the card-choice popups: an image that shows one card's picture and a button that
// may choose it. Copies refer to the same scene objects.
struct CardSelection {
    engine::Ref<engine::ui::Image> m_imgCard;
    engine::Ref<engine::ui::Button> m_btnCard;
    CardRef m_card;
    Card* card() const { return m_card.get(); }
    // Shows the card (no picture for none) and binds the button's click to onSelect alone (to
    // nothing without one).
    void Initialize(Card* newCard, std::function<void()> onSelect);
};

// A stored test arrangement; nothing in the game reads it.
struct CardSet {
    std::vector<const Card*> m_lstPlayerCards, m_lstEnemyCards, m_lstTestOpenCards;
    const std::vector<const Card*>& playerCards() const { return m_lstPlayerCards; }
    const std::vector<const Card*>& enemyCards() const { return m_lstEnemyCards; }
    const std::vector<const Card*>& openCards() const { return m_lstTestOpenCards; }
};

} // namespace Pelmora
