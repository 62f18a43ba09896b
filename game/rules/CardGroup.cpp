/*
 * Keeps the cards lying in one place of the table and offers the searches that work on any card
 * list. A card enters through SetCard, directly or at the end of the flight CoSetCard starts, and
 * leaves through UnsetCard; both update the list and the parent first and then call the group's
 * own event followed by the static one shared by all groups. The searches skip references whose
 * card is gone, except that GetCards passes them to its check as null.
 */
#include "game/rules/CardGroup.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "framework/StaticReset.h"

namespace Pelmora {

namespace {
// The static events outlive every group, so their listeners are dropped at the game rules stage of
// the reset.
const Tamri::StaticReset kResetCardGroup(
    "CardGroup",
    [] {
    CardGroup::onAddCard.DeleteAll();
    CardGroup::onDelCard.DeleteAll();
    },
    Tamri::StaticReset::Stage::GameRules);
} // namespace

bool CardGroup::IsGroupType(Card::TYPE newType) const {
    return std::find(m_lstCardType.begin(), m_lstCardType.end(), newType) != m_lstCardType.end();
}

int CardGroup::GetCardNoCount(int number) const { return CardExtension::GetCardNoCount(&m_lstCards, number); }

void CardGroup::SetNextCardMarker(engine::Transform* marker) {
    // Held by reference: once the marker is destroyed it reads none, and CoSetCard aims at the
    // group itself.
    m_tranNextCard = marker ? &marker->gameObject() : nullptr;
}

void CardGroup::SetCard(Card* card) {
    if (!engine::IsAlive(card)) return;
    m_lstCards.emplace_back(card);
    card->transform().SetParent(&transform(), Card::KeepsWorldWhenMoved());
    card->transform().SetAsLastSibling();
    // Set after SetParent, which may rewrite the local scale when it keeps the card's place on
    // screen.
    card->transform().localScale = glm::vec3(1.f);
    // The marker goes behind the new card again, so it stays the last child and marks where the
    // next one lands.
    if (engine::GameObject* next = m_tranNextCard.get()) next->transform().SetAsLastSibling();
    onAddCardHere.Call(this, card);
    onAddCard.Call(this, card);
}

engine::Routine CardGroup::CoSetCard(Card* card, float duration) {
    // Card and group are held by references because either may be destroyed during the flight; the
    // callback then does nothing.
    CardRef ref(card);
    engine::Ref<CardGroup> self(this);
    if (!ref || !self) return {};
    engine::Transform* target = m_tranNextCard ? &m_tranNextCard->transform() : &transform();
    ref->RotateFor(glm::vec3(0.f), duration);
    // The card joins the list only when the throw ends. Under instant motion that happens inside
    // this call and the returned routine is empty.
    return ref->CoThrowFor(target, m_eDefaultSIze, duration, engine::Pooled([self, ref] {
                               if (self && ref) self->SetCard(ref.get());
                           }));
}

void CardGroup::UnsetCard(Card* card, engine::Transform* newParent) {
    for (auto it = m_lstCards.begin(); it != m_lstCards.end(); ++it) {
        if (it->get() == card) {
            m_lstCards.erase(it);
            break;
        }
    }
    // Without a new parent the card stays a child of the group, though no longer in its list.
    if (engine::IsAlive(card) && newParent) card->transform().SetParent(newParent, Card::KeepsWorldWhenMoved());
    onDelCardHere.Call(this, card);
    onDelCard.Call(this, card);
}

// Destroys the cards without calling the removal events.
void CardGroup::ClearCards() {
    for (auto& c : m_lstCards)
        if (Card* card = c.get()) engine::Destroy(&card->gameObject());
    m_lstCards.clear();
}

// ---------------------------------------------------------------- CardExtension

Card* CardExtension::GetCard(const CardList* cards, const ICard* card) {
    if (!cards || !card) return nullptr;
    const int id = card->ID();
    for (const auto& c : *cards)
        if (Card* x = c.get(); x && x->ID() == id) return x;
    return nullptr;
}

int CardExtension::GetCardNoCount(const CardList* cards, int number) {
    if (!cards) return 0;
    int n = 0;
    for (const auto& c : *cards)
        if (Card* x = c.get(); x && x->number() == number) ++n;
    return n;
}

std::optional<CardList> CardExtension::GetCardNoList(const CardList* cards, int number) {
    // No list gives no value, while a list without a match gives an empty one.
    if (!cards) return std::nullopt;
    CardList out;
    for (const auto& c : *cards)
        if (Card* x = c.get(); x && x->number() == number) out.push_back(c);
    return out;
}

std::optional<CardList> CardExtension::GetCards(const CardList* cards, const CheckCard& check) {
    if (!cards) return std::nullopt;
    CardList out;
    for (const auto& c : *cards)
        if (check && check(c.get())) out.push_back(c);
    return out;
}

CardNumberMap CardExtension::ArrangeCardNumber(const CardList* cards, const std::function<void(Card*)>& onCard) {
    CardNumberMap out;
    if (!cards) return out;
    for (const auto& c : *cards) {
        Card* x = c.get();
        if (!x) continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == x->number(); });
        if (it == out.end()) {
            out.emplace_back(x->number(), CardList{});
            // Adding an entry may move the vector's storage, so the iterator is taken anew. Months
            // stand in order of first appearance: cards of months 3, 7, 3 give 3 with two cards,
            // then 7 with one.
            it = std::prev(out.end());
        }
        it->second.push_back(c);
        if (onCard) onCard(x);
    }
    return out;
}

// Picks the cards that pay for a steal, looking from the end of the list. Two cards worth 1
// against a steal of 2: no exact match, the second pass takes one and leaves r = 1, the third
// takes the other. A single card worth 2 against a steal of 1 is taken whole by the third pass. A
// list worth less than the steal is taken entirely.
CardList CardExtension::GetPeeCard(const CardList* cards, int peeScore) {
    CardList out;
    if (!cards || cards->empty() || peeScore <= 0) return out;
    // First pass: one card worth exactly the steal.
    for (auto it = cards->rbegin(); it != cards->rend(); ++it) {
        Card* x = it->get();
        if (x && x->peeScore() == peeScore) {
            out.push_back(*it);
            return out;
        }
    }
    std::vector<const Card*> taken;
    auto isTaken = [&](const Card* x) { return std::find(taken.begin(), taken.end(), x) != taken.end(); };
    int r = peeScore;
    // Second pass: cards worth less than what is still to take.
    for (auto it = cards->rbegin(); it != cards->rend() && r > 0; ++it) {
        Card* x = it->get();
        if (x && x->peeScore() < r) {
            out.push_back(*it);
            // Remembered so that the third pass does not take the same card twice.
            taken.push_back(x);
            r -= x->peeScore();
        }
    }
    // Third pass: whatever is left, until the steal is covered or the list is exhausted.
    for (auto it = cards->rbegin(); it != cards->rend() && r > 0; ++it) {
        Card* x = it->get();
        if (x && !isTaken(x)) {
            out.push_back(*it);
            taken.push_back(x);
            r -= x->peeScore();
        }
    }
    return out;
}

void CardExtension::SetGuideState(const CardList* cards, Card::GUIDE_STATE state, float kiss, float dbl, float ppeok) {
    if (!cards) return;
    for (const auto& c : *cards) {
        if (Card* x = c.get()) {
            x->SetGuideState(state);
            x->SetCombiProp(kiss, dbl, ppeok);
        }
    }
}

} // namespace Pelmora
