#pragma once
// The draw pile of one hand: built fresh at the start of every hand from the card templates (the
// 48 cards and as many bonus cards as the option allows) in a plain random order, an order that
// favours the human, or an order that keeps bonus cards out of the computer's hand. The board pops
// cards from its top for the deal and every flip.
#include <glm/vec3.hpp>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "framework/CachedMonoBehaviour.h"
#include "game/rules/Card.h"
#include "game/rules/GameEvents.h"

namespace Pelmora {

class CardDeck : public Tamri::CachedMonoBehaviour {
public:
    using SizeType = Defines::Card::Size::TYPE;

    // True while the top card is shown see-through.
    static inline EventValue<bool> isSeeThroughDeckCard;
    // Cards the last build put into the pile (0 after a clear).
    static int totalCardCount() { return s_totalCardCount; }
    static void totalCardCount(int n) { s_totalCardCount = n; }

    // ---- editor data ----
    SizeType m_eDefaultSize = SizeType::MEDIUM;
    glm::vec3 m_posStackOffset{0.f, 1.f, 0.f};
    CardList m_lstCardPrefabs; // the 48 card templates
    CardList m_lstBonusCardPrefabs; // the bonus-card templates, in editor order
    CardRef m_prefabBombCard; // the bomb placeholder template (a CardBomb)
    CardGuideTemplate m_prefabCardGuide;
    void SetOpenTransform(engine::Transform* t) { m_tranOpenCard = t ? &t->gameObject() : nullptr; }

    // The first k bonus templates, k = min("BONUS_PEE_COUNT", templates); none when k <= 0.
    std::optional<std::vector<const Card*>> bonusCardPrefabs() const;

    void ClearCards();
    // Takes back, for the next build, every card of the earlier builds that can be made over as
    // new (Card::isRenewable: headless cards): each takes a new identity at once (Card::Renew),
    // so every reference of the old hand reads none and its holders let it go; it stays where it
    // lies until the next build puts it on the pile in place of a new copy of its template (one
    // the build leaves out is destroyed at its end). The other cards stay with their holders,
    // which destroy them.
    void RecallCards();
    // The card waits, recalled, for the next build.
    bool isRecalled(const Card* card) const;
    void Shuffle();
    void ShufflePlayerAdvantage(bool bPlayerFirst, float fGrade);
    void ShuffleEnemyDisadvantage(bool bPlayerFirst);
    void Shuffle(const std::vector<const Card*>& lstSequence);

    Card* PopCard();
    Card* PeekCard() const;
    Card* PopCard(const ICard* card);
    Card* PopCard(const CardList* lstExceptionCards);
    Card* CreateBombCard();
    void SeeThrough(bool on);
    engine::Transform* openTransform();
    int remainCardCount() const { return static_cast<int>(m_stackShuffled.size()); }
    glm::vec3 GetCardLocalPosition(int iNo) const;
    // The pile from the bottom to the top (the last entry is popped first).
    const CardList& stack() const { return m_stackShuffled; }

    // ---- pieces of the builds (position 0 of a list is popped first) ----
    using Order = std::vector<const Card*>;
    static constexpr int FIRST_HAND_DEAL[10] = {0, 1, 2, 3, 4, 10, 11, 12, 13, 14};
    static constexpr int SECOND_HAND_DEAL[10] = {5, 6, 7, 8, 9, 15, 16, 17, 18, 19};
    static constexpr int TABLE_AND_FIRST_FLIP[9] = {20, 21, 22, 23, 24, 25, 26, 27, 28};
    static constexpr int REST_OF_PILE = 29;
    // Inserts up to k bonus cards into the positions, each at a random one of them.
    static void InsertCard(Order& list, Order& bonus, std::vector<int> positions, int k);
    // Scatters every remaining bonus card over the positions from `start` to the end.
    static void InsertCard(Order& list, Order& bonus, int start);

private:
    Order Templates() const;
    void PushAll(const Order& order, bool lastOnTop);
    void PushCard(const Card* prefab, const glm::vec3& base);

    engine::Ref<engine::GameObject> m_tranOpenCard;
    CardList m_stackShuffled;
    // The last card built from each template, in the order first built, and where each
    // template's entry is.
    struct Kept {
        const Card* prefab = nullptr;
        CardRef card;
        bool recalled = false;
    };
    std::vector<Kept> m_lstKept;
    std::unordered_map<const Card*, size_t> m_mapKeptIndex;
    static inline int s_totalCardCount = 0;
};

} // namespace Pelmora
