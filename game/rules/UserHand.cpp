/*
 * Holds the cards in one player's hand, orders them on screen, works out a hint for each month and
 * moves or resizes the hand. A dealt card flies to the target marker and joins the list through
 * AddCard when it lands; ThrowCard takes it out again. ReadyHand prepares a turn: CheckCards sets
 * clicks and hints, then an open hand is raised and sorted. The marker must stay the last child of
 * the container, because AddCard places new cards just before it and SortCards checks for it
 * there. Movement and size run as separate coroutines, and starting one stops its predecessor.
 */
#include "game/rules/UserHand.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "framework/EventEx.h"
#include "framework/TransformExtension.h"
#include "framework/Vector3Extensions.h"
#include "game/rules/BoardWake.h"
#include "game/rules/CardDeck.h"
#include "game/rules/CardGroup.h"
#include "game/rules/CardOpenSpace.h"
#include "game/rules/UserDeck.h"

namespace Pelmora {

// Null is accepted and clears the container; AddCard then still lists a card but leaves its parent
// alone.
void UserHand::SetContainer(engine::Transform* container, CardGrid* grid) {
    m_tranHand = container ? &container->gameObject() : nullptr;
    m_gridCards = grid;
}

void UserHand::SetTargetMarker(engine::RectTransform* target) {
    m_tranTarget = target ? &target->gameObject() : nullptr;
}

void UserHand::SetHomePosition(engine::Transform* home, glm::vec2 offsetHide) {
    m_tranDefault = home ? &home->gameObject() : nullptr;
    m_offsetHide = offsetHide;
}

bool UserHand::IsInHand(const Card* card) const {
    if (!card) return false;
    return std::any_of(m_lstCards.begin(), m_lstCards.end(), [card](const CardRef& c) { return c.get() == card; });
}

void UserHand::TargetToLast() {
    if (engine::GameObject* t = m_tranTarget.get()) t->transform().SetAsLastSibling();
}

// The card is not in the hand while it flies: the list, the wake and the new parent come with
// AddCard at the end of the move. The callback holds references, so a hand or card destroyed in
// flight is skipped.
void UserHand::RecieveCard(Card* newCard, float duration) {
    if (!engine::IsAlive(newCard)) return;
    if (engine::GameObject* target = m_tranTarget.get()) {
        engine::Ref<UserHand> self(this);
        CardRef card(newCard);
        newCard->MoveFor(&target->transform(), duration, engine::Pooled([self, card] {
            if (self && card) self->AddCard(card.get());
        }));
    }
    // The card is tested again because the move has been started in between. Scaling takes the
    // same duration as the flight, so both end together.
    if (CardRef card(newCard); card) {
        card->ScaleFor(eType, duration);
        card->PlayMoveSound();
    }
}

// The card is listed before the wake, so the waiting board finds it in the hand. Nothing here
// rejects a card that is already listed.
void UserHand::AddCard(Card* newCard) {
    if (!engine::IsAlive(newCard)) return;
    m_lstCards.emplace_back(newCard);
    m_wakeCard.Notify(); // the board's wait for the card goes on
    newCard->isOpened(m_bOpen);
    if (engine::GameObject* container = m_tranHand.get()) {
        engine::Transform& ct = container->transform();
        // Counted before the card is added, so before - 1 is the index of the last child, the
        // marker. With four cards and the marker, before is 5; the new card takes index 4 and the
        // marker moves to 5. An empty container would give -1, hence the max.
        const int before = ct.childCount();
        engine::Transform& t = newCard->transform();
        t.SetParent(&ct, Card::KeepsWorldWhenMoved());
        t.SetLocalPosition(Tamri::Vector3Extensions::NewSetZ(t.localPosition(), 0.f));
        t.SetSiblingIndex(std::max(0, before - 1));
        // Set after the parent change, which may keep the world size and so leave a different
        // local scale.
        t.localScale = glm::vec3(1.f);
    }
}

// The entry leaves the list before the card is tested for being alive. Shake mark, hint and click
// handler belong to the hand and are removed before the card goes to its new parent.
void UserHand::ThrowCard(Card* card, engine::Transform* newTransform) {
    auto it = std::find_if(m_lstCards.begin(), m_lstCards.end(), [card](const CardRef& c) { return c.get() == card; });
    if (it != m_lstCards.end()) m_lstCards.erase(it);
    if (!engine::IsAlive(card)) return;
    card->SetEnemyShake(false);
    card->ShowGuide(false);
    card->SetClickCallback({});
    card->transform().SetParent(newTransform, Card::KeepsWorldWhenMoved());
}

void UserHand::SortCards() {
    // Hands of up to 32 cards are sorted on the stack; only a larger one allocates. The list
    // itself keeps its order, as only the pointers here and the siblings on screen are arranged.
    std::array<Card*, 32> buffer{};
    std::vector<Card*> more;
    Card** sorted = buffer.data();
    if (m_lstCards.size() > buffer.size()) {
        more.resize(m_lstCards.size());
        sorted = more.data();
    }
    const size_t n = m_lstCards.size();
    for (size_t i = 0; i < n; ++i) sorted[i] = m_lstCards[i].get();
    // By ID, cards of one ID in the order received: an insertion sort, stable and without the
    // buffer a library stable sort takes, for the ten or so cards of a hand.
    auto id = [](const Card* c) { return c ? c->ID() : 0; };
    // Larger keys shift right until the place for x is free: 7, 3, 5 becomes 3, 7, 5 and then 3,
    // 5, 7. The strict comparison keeps equal IDs in order, and destroyed cards count as ID 0.
    for (size_t i = 1; i < n; ++i) {
        Card* x = sorted[i];
        const int key = id(x);
        size_t j = i;
        for (; j > 0 && key < id(sorted[j - 1]); --j) sorted[j] = sorted[j - 1];
        sorted[j] = x;
    }
    if (InSortedOrder(sorted, n)) return;
    // Sending the cards to the end one after another leaves them there in sorted order; the marker
    // must follow last.
    for (size_t i = 0; i < n; ++i) {
        if (Card* x = sorted[i]) {
            x->transform().SetAsLastSibling();
            x->UpdateGuideSortOrder();
        }
    }
    TargetToLast();
}

bool UserHand::InSortedOrder(Card* const* sorted, size_t n) const {
    // Sorting would leave every card where it is: they share one parent whose last children are
    // already the cards in sorted order and then the marker. A card with a hint overlay orders it
    // as it moves, so a hand with one sorts as usual.
    const engine::Transform* parent = nullptr;
    size_t live = 0;
    for (size_t i = 0; i < n; ++i) {
        const Card* x = sorted[i];
        if (!x) continue;
        // Returning false costs only a full sort, so doubtful cases end that way.
        if (x->hasGuide()) return false;
        const engine::Transform* p = x->transform().parent();
        if (!p || (parent && p != parent)) return false;
        parent = p;
        ++live;
    }
    if (!parent) return false;
    const engine::GameObject* target = m_tranTarget.get();
    if (target && target->transform().parent() != parent) return false;
    const auto& children = parent->children();
    // The last children must be the live cards plus the marker, if there is one. With three cards,
    // the marker and five children, tail is 4 and j starts at 1: children 1 to 3 are compared with
    // the cards and child 4 with the marker. The size test below keeps the unsigned subtraction
    // from wrapping.
    const size_t tail = live + (target ? 1 : 0);
    if (children.size() < tail) return false;
    size_t j = children.size() - tail;
    for (size_t i = 0; i < n; ++i)
        if (const Card* x = sorted[i]; x && children[j++] != &x->transform()) return false;
    return !target || children[j] == &target->transform();
}

void UserHand::CheckCards(const CardSpaceList* openSpaces, UserDeck* enemyDeck, UserDeck* userDeck,
                          const CardDeck* cardDeck, const EventOn<Card*>& onClick) {
    // The handler captures onClick by reference, so it may be used only during this call. Without
    // a callback the cards' clicks and guides are left alone, but the hints are still computed.
    if (onClick)
        Tamri::EventEx::BroadcastCall(
            m_lstCards, EventOn<CardRef>([this, &onClick](const CardRef& c) { OnShowCard(c.get(), onClick); }));

    // The hand's months in order of first appearance and their card counts (bonus cards are
    // given no hint).
    std::array<int, 13> handCount{};
    // Numbers of ordinary cards index the 13-slot arrays directly, so they must lie between 0 and
    // 12, and at most 12 different ones fit here. A month is appended when its count rises from 0.
    std::array<int, 12> monthOrder{};
    int monthCount = 0;
    for (const auto& c : m_lstCards)
        if (const Card* x = c.get(); x && !Card::IsBonusCard(x->number()))
            if (handCount[static_cast<size_t>(x->number())]++ == 0)
                monthOrder[static_cast<size_t>(monthCount++)] = x->number();

    // g counts the draw pile, o the opponent's hand, and m both, the cards this player cannot see.
    // With g = 20 and o = 10, m is 30 and ratio 2/3, the pile's share of them.
    const int g = cardDeck ? cardDeck->remainCardCount() : 0;
    int o = 0;
    if (enemyDeck)
        if (const UserHand* enemyHand = enemyDeck->hand()) o = enemyHand->cardCount();
    const int m = g + o;
    const float fm = static_cast<float>(m);
    const float ratio = m > 0 ? static_cast<float>(g) / fm : 0.f;

    // The first pile of each month on the table (as CardOpenSpaceExtension::GetSpace finds it) and
    // the months that either player has captured, each in one pass (the captured cards only when
    // a month's hint depends on them).
    std::array<const CardOpenSpace*, 13> pileOfMonth{};
    if (openSpaces)
        for (const auto& sp : *openSpaces)
            if (const CardOpenSpace* x = sp.get()) {
                const int no = x->cardNo();
                if (!Card::IsBonusCard(no) && !pileOfMonth[static_cast<size_t>(no)])
                    pileOfMonth[static_cast<size_t>(no)] = x;
            }
    // Filled at the first question and reused for later months; a hand that never asks skips the
    // scan of both decks.
    std::array<bool, 13> capturedMonth{};
    bool capturedKnown = false;
    auto isCaptured = [&](int month) {
        if (!capturedKnown) {
            capturedKnown = true;
            for (const UserDeck* deck : {userDeck, enemyDeck}) {
                if (!deck) continue;
                for (const auto& g : deck->groups())
                    if (const CardGroup* group = g.get())
                        for (const auto& c : group->cards())
                            if (const Card* x = c.get(); x && !Card::IsBonusCard(x->number()))
                                capturedMonth[static_cast<size_t>(x->number())] = true;
            }
        }
        return capturedMonth[static_cast<size_t>(month)];
    };

    // The defaults, no state and zero chances, also stand for months that are not in the hand.
    struct Hint {
        Card::GUIDE_STATE state = Card::GUIDE_STATE::NONE;
        float kiss = 0.f, dbl = 0.f, ppeok = 0.f;
    };
    std::array<Hint, 13> hints{};
    // h is the month's count in the hand and t its count in the first pile on the table. The
    // counts set below are the month's cards in neither place, four to a month: one in hand and
    // none on the table gives kissN = 3, one and one gives ppeokN = 2, two and one gives doubleN =
    // 1.
    for (int i = 0; i < monthCount; ++i) {
        const int month = monthOrder[static_cast<size_t>(i)];
        const int h = handCount[static_cast<size_t>(month)];
        int t = 0;
        if (const CardOpenSpace* space = pileOfMonth[static_cast<size_t>(month)]) t = space->cardNoCount();

        Card::GUIDE_STATE state = Card::GUIDE_STATE::NONE;
        int kissN = 0, doubleN = 0, ppeokN = 0;
        if (h >= 3) {
            if (t == 0) {
                state = Card::GUIDE_STATE::SHAKE;
                kissN = 1;
            } else {
                state = Card::GUIDE_STATE::BOMB;
            }
        } else if (h == 1) {
            if (t >= 3) {
                state = Card::GUIDE_STATE::FIXED_AVAILABLE;
            } else if (t == 2) {
                state = Card::GUIDE_STATE::AVAILABLE;
                doubleN = 1;
            } else if (t == 1) {
                // With a card of the month already captured, the match gets the fixed state and no
                // ppeok chance.
                if (isCaptured(month)) {
                    state = Card::GUIDE_STATE::FIXED_AVAILABLE;
                } else {
                    state = Card::GUIDE_STATE::AVAILABLE;
                    ppeokN = 2;
                }
            } else {
                state = Card::GUIDE_STATE::NONE;
                kissN = 3;
            }
        } else { // h == 2
            if (t >= 2) {
                state = Card::GUIDE_STATE::BOMB;
            } else if (t == 1) {
                state = Card::GUIDE_STATE::AVAILABLE;
                doubleN = 1;
            } else if (isCaptured(month)) {
                state = Card::GUIDE_STATE::FIXED;
            } else {
                state = Card::GUIDE_STATE::NONE;
                kissN = 2;
            }
        }

        Hint& hint = hints[static_cast<size_t>(month)];
        hint.state = state;
        // With kissN = 3, g = 20 and o = 10 this is 3 / 30 * 2/3, about 0.067. The guards avoid
        // dividing by zero: g of at least 1 also means m of at least 1.
        hint.kiss = m < 1 ? 0.f : static_cast<float>(kissN) / fm * ratio;
        hint.dbl = g < 1 ? 0.f : static_cast<float>(doubleN) / fm * ratio;
        hint.ppeok = g < 1 ? 0.f : static_cast<float>(ppeokN) / fm * ratio;
    }
    // Every card of a month gets its month's hint (cards do not see each other's hints, so one
    // pass over the hand in its order does).
    for (const auto& c : m_lstCards)
        if (Card* x = c.get(); x && !Card::IsBonusCard(x->number())) {
            const Hint& hint = hints[static_cast<size_t>(x->number())];
            x->SetGuideState(hint.state);
            x->SetCombiProp(hint.kiss, hint.dbl, hint.ppeok);
        }
}

void UserHand::ReadyHand(const CardSpaceList* openSpaces, UserDeck* userDeck, UserDeck* enemyDeck,
                         const CardDeck* cardDeck, const EventOn<Card*>& onClick) {
    // CheckCards takes the opponent's deck before the own one, the reverse of this method's order.
    // Both have the same type, so a mix-up would compile and count the wrong hand as the unseen
    // cards.
    CheckCards(openSpaces, enemyDeck, userDeck, cardDeck, onClick);
    if (m_bOpen) {
        ShowHand();
        SortCards();
    }
}

void UserHand::OnShowCard(Card* card, const EventOn<Card*>& onClick) {
    if (!engine::IsAlive(card)) return;
    card->ShowGuide(true);
    card->SetClickCallback(onClick);
}

// Undoes OnShowCard: the empty callback removes the click handler along with the guide.
void UserHand::OnHideCard(Card* card) {
    if (!engine::IsAlive(card)) return;
    card->ShowGuide(false);
    card->SetClickCallback({});
}

// Destroys the card objects themselves, unlike ThrowCard, which passes a card on.
void UserHand::ClearCards() {
    for (auto& c : m_lstCards)
        if (Card* x = c.get()) engine::Destroy(&x->gameObject());
    m_lstCards.clear();
}

// ---------------------------------------------------------------- showing and hiding

void UserHand::ShowHand() {
    // Without a home position nothing happens, and m_bShow keeps its value.
    engine::GameObject* home = m_tranDefault.get();
    if (!home) return;
    m_bShow = true;
    SetCardSize(SizeType::LARGE, HAND_MOVE_DURATION);
    MoveHand(&home->transform(), glm::vec3(0.f), HAND_MOVE_DURATION);
}

void UserHand::HideHand() {
    engine::GameObject* home = m_tranDefault.get();
    if (!home) return;
    m_bShow = false;
    // Runs before the hand starts to move away, so the callback reaches the cards while the hand
    // is still in place.
    Tamri::EventEx::BroadcastCall(m_lstCards, m_onHideCard);
    RestoreCardSize(HAND_MOVE_DURATION);
    MoveHand(&home->transform(), glm::vec3(m_offsetHide, 0.f), HAND_MOVE_DURATION);
}

void UserHand::MoveHand(engine::Transform* destination, glm::vec3 offset, float duration) {
    // The old move is stopped even when the new one completes at once; otherwise it would go on
    // and pull the hand away again.
    m_coMove.StopCoroutine(this);
    if (Card::instantMotion || !isActiveAndEnabled() || isDestroying()) {
        // The move completes now (instant motion, or a hand that runs no frames), as a tween of
        // no duration would complete it.
        if (destination && engine::IsAlive(&destination->gameObject()) && engine::IsAlive(&gameObject()))
            transform().SetPosition(destination->position() + offset);
        return;
    }
    m_coMove.StartCoroutine(this, Tamri::TransformExtension::CoMoveFor(&transform(), destination, duration, offset));
}

// Goes back to the hand's own eType size, which ShowHand replaces with LARGE.
void UserHand::RestoreCardSize(float duration) {
    SetCardSize(eType, duration);
    TargetToLast();
}

void UserHand::SetCardSize(SizeType type, float duration) {
    m_coScale.StopCoroutine(this);
    // The marker's size is handed to GetSize as the current size; it is zero without a marker or
    // its rectangle.
    glm::vec2 current(0.f);
    if (engine::GameObject* t = m_tranTarget.get())
        if (engine::RectTransform* rt = t->rectTransform()) current = rt->sizeDelta;
    const glm::vec2 dest = Defines::Card::Size::GetSize(type, current);
    if (Card::instantMotion || !isActiveAndEnabled() || isDestroying()) {
        // The cards take the size now (instant motion, or a hand that runs no frames).
        if (CardGrid* grid = m_gridCards.get()) grid->SetCellSize(dest);
        return;
    }
    m_coScale.StartCoroutine(this, CoCardSize(dest, duration));
}

// Grows the cells evenly from their size at the first step. From 80 to 120 in 0.2 seconds, after
// 0.05 seconds p is 0.25 and the size 90. A duration of zero is handled first, as it would be a
// divisor below.
engine::Routine UserHand::CoCardSize(glm::vec2 destSize, float duration) {
    engine::Ref<CardGrid> grid = m_gridCards;
    if (!grid) co_return;
    if (duration <= 0.f) {
        grid->SetCellSize(destSize);
        co_return;
    }
    const glm::vec2 start = grid->cellSize();
    const double t0 = engine::Time::time();
    for (;;) {
        // Fetched again for each step, because the grid may be destroyed while the routine is
        // suspended.
        CardGrid* g = grid.get();
        if (!g) co_return;
        const float p = static_cast<float>(std::clamp((engine::Time::time() - t0) / duration, 0.0, 1.0));
        g->SetCellSize(start + (destSize - start) * p);
        if (p >= 1.f) co_return;
        co_yield nullptr;
    }
}

} // namespace Pelmora
