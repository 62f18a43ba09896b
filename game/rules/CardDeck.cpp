/*
 * Builds the draw pile of a hand and gives out its cards. Each build clears the pile, puts the
 * card templates in some order and passes that list to PushAll, which makes the cards through
 * PushCard and leaves the one to be popped first at the back of m_stackShuffled. Cards of earlier
 * hands are reused when RecallCards runs before the build: PushCard takes them up by template and
 * PushAll destroys those left over. A popped card leaves the pile but stays a child of the deck
 * until the caller moves it.
 */
#include "game/rules/CardDeck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "framework/CollectionExtensions.h"
#include "framework/EnumerableExtensions.h"
#include "game/rules/CardGroup.h"
#include "game/rules/IPlayBoard.h"

namespace Pelmora {

using Tamri::ListExtensions;

namespace {
// random(x .. y), both included.
int RandomInclusive(int x, int y) {
    // An empty range gives its lower end; otherwise the bound is raised by one because Range
    // leaves its upper end out.
    if (y < x) return x;
    return engine::Random::Range(x, y + 1);
}
// Takes the card at `i` out of the stack: the cards above it stay in their old order, empty
// entries above it are dropped.
Card* TakeOut(CardList& stack, size_t i) {
    // With a stack of A, B, C, none, D and i = 1, B is returned and A, C, D remain, D still on
    // top.
    Card* taken = stack[i].get();
    CardList above(stack.begin() + static_cast<std::ptrdiff_t>(i) + 1, stack.end());
    stack.resize(i);
    for (auto& a : above)
        if (a) stack.push_back(a);
    return taken;
}

} // namespace

std::optional<std::vector<const Card*>> CardDeck::bonusCardPrefabs() const {
    const int k = std::min(IPlayBoard::Host().bonusCardCount(), static_cast<int>(m_lstBonusCardPrefabs.size()));
    if (k <= 0) return std::nullopt;
    std::vector<const Card*> out;
    for (int i = 0; i < k; ++i) out.push_back(m_lstBonusCardPrefabs[static_cast<size_t>(i)].get());
    return out;
}

CardDeck::Order CardDeck::Templates() const {
    Order out;
    out.reserve(m_lstCardPrefabs.size() + 3);
    for (const auto& c : m_lstCardPrefabs) out.push_back(c.get());
    return out;
}

// Each bonus card is appended and then trades places with the card at the drawn position. With 48
// cards and position 3, the bonus card lands at 3 and the card from there moves to 48; the others
// stay put. The loop ends early when bonus cards or positions run out.
void CardDeck::InsertCard(Order& list, Order& bonus, std::vector<int> positions, int k) {
    for (int i = 0; i < k && !bonus.empty() && !positions.empty(); ++i) {
        list.push_back(ListExtensions::PopAt(bonus));
        const int pos = ListExtensions::PopAt(positions);
        const int last = static_cast<int>(list.size()) - 1;
        if (pos < 0 || pos > last) continue;
        ListExtensions::Swap(list, pos, last);
    }
}

void CardDeck::InsertCard(Order& list, Order& bonus, int start) {
    while (!bonus.empty()) {
        list.push_back(ListExtensions::PopAt(bonus));
        const int last = static_cast<int>(list.size()) - 1;
        // The range includes the last place, so the card may stay where it was appended.
        ListExtensions::Swap(list, RandomInclusive(std::min(start, last), last), last);
    }
}

void CardDeck::ClearCards() {
    // Recalled cards are passed over here: Renew gave them a new identity, so the pile's old
    // references read none. RecallCards therefore has to run before the build, while these cards
    // still live.
    for (auto& c : m_stackShuffled)
        if (Card* x = c.get()) engine::Destroy(&x->gameObject());
    m_stackShuffled.clear();
    s_totalCardCount = 0;
    isSeeThroughDeckCard.value(false);
}

void CardDeck::RecallCards() {
    for (Kept& k : m_lstKept) {
        k.recalled = false;
        Card* c = k.card.get();
        if (c && c->prefab() == k.prefab && c->Renew()) {
            k.card = c; // under its new identity
            k.recalled = true;
        } else {
            // Only lets the card go without destroying it; PushCard will build a new one for this
            // template.
            k.card = nullptr;
        }
    }
}

bool CardDeck::isRecalled(const Card* card) const {
    if (!card) return false;
    const auto it = m_mapKeptIndex.find(card->prefab());
    if (it == m_mapKeptIndex.end()) return false;
    const Kept& k = m_lstKept[it->second];
    // A template may have several living cards while its entry knows only the last one built,
    // hence the pointer comparison.
    return k.recalled && k.card.get() == card;
}

void CardDeck::PushCard(const Card* prefab, const glm::vec3& base) {
    if (!prefab) return;
    auto [it, added] = m_mapKeptIndex.try_emplace(prefab, m_lstKept.size());
    if (added) m_lstKept.push_back({prefab, {}, false});
    Kept& kept = m_lstKept[it->second];
    Card* card = nullptr;
    if (kept.recalled) {
        // Cleared on first use, so a template listed twice in one order gets a new copy the second
        // time.
        kept.recalled = false;
        // A card with a hint overlay is built new, so that the template adds it.
        if (!m_prefabCardGuide) card = kept.card.get();
        if (card) {
            // The last child of the pile, as a new copy would be.
            engine::Transform& t = card->transform();
            if (t.parent() != &transform()) t.SetParent(&transform(), false);
            else t.SetAsLastSibling();
        } else if (Card* unused = kept.card.get()) {
            // A living card gets here only when a hint template is set; the new copy takes over
            // its entry below.
            engine::Destroy(&unused->gameObject());
        }
    }
    if (!card) {
        card = Card::Instantiate(prefab, &transform());
        if (!card) return;
        card->AddGuide(m_prefabCardGuide);
        kept.card = card;
    }
    m_stackShuffled.emplace_back(card);
    card->ScaleFor(m_eDefaultSize, 0.f);
    // The card is already counted, so with the default offset (0, 1, 0) the bottom card lies at
    // base + (0, 1, 0) and the third at base + (0, 3, 0).
    card->transform().SetLocalPosition(base + m_posStackOffset * static_cast<float>(m_stackShuffled.size()));
}

void CardDeck::PushAll(const Order& order, bool lastOnTop) {
    // GetCardLocalPosition of each card, with the pile's own place read once.
    const glm::vec3 base = transform().localPosition();
    // The last card pushed is popped first. Pushing the order backwards makes its entry 0 the top
    // card, so the arranged builds can treat a list index as the pop position.
    if (lastOnTop) {
        for (const Card* c : order) PushCard(c, base);
    } else {
        for (auto e = ListExtensions::GetReverseEnumerator(order); e.MoveNext();) PushCard(e.Current(), base);
    }
    // Recalled cards this build left out go.
    for (Kept& k : m_lstKept)
        if (k.recalled) {
            k.recalled = false;
            if (Card* c = k.card.get()) engine::Destroy(&c->gameObject());
            k.card = nullptr;
        }
    s_totalCardCount = static_cast<int>(m_stackShuffled.size());
}

void CardDeck::Shuffle() {
    ClearCards();
    Order list = Templates();
    if (auto bonus = bonusCardPrefabs()) list.insert(list.end(), bonus->begin(), bonus->end());
    PushAll(Tamri::EnumerableExtensions::Shuffle(list).ToList(), true);
}

void CardDeck::ShufflePlayerAdvantage(bool bPlayerFirst, float fGrade) {
    ClearCards();
    Order list = Tamri::EnumerableExtensions::Shuffle(Templates()).ToList();
    Order bonus;
    if (auto b = bonusCardPrefabs()) bonus = *b;
    const int n = static_cast<int>(bonus.size());
    if (n > 0) {
        const float t = std::clamp(fGrade, 0.f, 1.f);
        // With 3 bonus cards and grade 0.5, a = ceil(1.5) = 2. If the human starts, c = 1: 1 to 3
        // cards are drawn for the human's hand, then again 1 to 3 for the table and first flip,
        // limited by the cards left. Otherwise 2 to 3 go to the second hand.
        int a = static_cast<int>(std::ceil(static_cast<float>(n) * t));
        if (bPlayerFirst) {
            const int c = std::clamp(static_cast<int>(std::ceil(static_cast<float>(a) * 0.5f)), 0, n);
            InsertCard(list, bonus, std::vector<int>(std::begin(FIRST_HAND_DEAL), std::end(FIRST_HAND_DEAL)),
                       RandomInclusive(c, n));
            InsertCard(list, bonus, std::vector<int>(std::begin(TABLE_AND_FIRST_FLIP), std::end(TABLE_AND_FIRST_FLIP)),
                       RandomInclusive(c, n));
        } else {
            a = std::clamp(a, 0, n);
            InsertCard(list, bonus, std::vector<int>(std::begin(SECOND_HAND_DEAL), std::end(SECOND_HAND_DEAL)),
                       RandomInclusive(a, n));
        }
        InsertCard(list, bonus, REST_OF_PILE);
    }
    PushAll(list, false);
}

// Shuffles everything, then trades the bonus cards in the computer's ten deal positions for
// ordinary cards further down. The computer has the second-hand positions when the human starts.
void CardDeck::ShuffleEnemyDisadvantage(bool bPlayerFirst) {
    ClearCards();
    Order list = Templates();
    if (auto bonus = bonusCardPrefabs()) list.insert(list.end(), bonus->begin(), bonus->end());
    list = Tamri::EnumerableExtensions::Shuffle(list).ToList();
    const int N = static_cast<int>(list.size());
    int B = 0;
    for (const Card* c : list)
        if (c && c->isBonusPee()) ++B;
    const int L = N - B;
    const int* deal = bPlayerFirst ? SECOND_HAND_DEAL : FIRST_HAND_DEAL;
    auto isBonus = [&](int i) { return list[static_cast<size_t>(i)] && list[static_cast<size_t>(i)]->isBonusPee(); };
    int cursor = REST_OF_PILE;
    for (int k = 0; k < 10; ++k) {
        const int p = deal[k];
        if (p >= N || !isBonus(p)) continue;
        // The random step spreads the moved bonus cards out. The cap at L leaves the search the
        // last B positions, and since one bonus card lies at p, they cannot all hold bonus cards.
        // With 51 cards, 3 of them bonus, L is 48 and positions 48 to 50 remain.
        cursor = std::min(L, cursor + RandomInclusive(0, 4));
        while (cursor < N) {
            if (cursor != p && !isBonus(cursor)) {
                ListExtensions::Swap(list, p, cursor);
                ++cursor;
                break;
            }
            // Moves on by 1 to 5 positions without passing L, and one by one from L on, so that
            // none of the last positions is skipped.
            const int room = std::min(5, L - cursor);
            if (room >= 1) cursor += RandomInclusive(0, room - 1);
            ++cursor;
        }
    }
    PushAll(list, false);
}

void CardDeck::Shuffle(const std::vector<const Card*>& lstSequence) {
    ClearCards();
    Order list = Templates();
    // All bonus templates take part here, whatever number the option allows.
    for (const auto& b : m_lstBonusCardPrefabs) list.push_back(b.get());
    list = Tamri::EnumerableExtensions::Shuffle(list).ToList();
    auto namedInSequence = [&](const Card* c) {
        if (!c) return false;
        return std::any_of(lstSequence.begin(), lstSequence.end(),
                           [&](const Card* s) { return s && s->ID() == c->ID(); });
    };
    for (size_t i = 0; i < lstSequence.size() && i < list.size(); ++i) {
        const Card* wanted = lstSequence[i];
        if (!wanted) {
            // A free position whose random card is named in the sequence sends that card to the
            // end of the list, where its own entry can still find it.
            if (namedInSequence(list[i])) {
                const Card* moved = list[i];
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                list.push_back(moved);
            }
            continue;
        }
        auto it = std::find_if(list.begin(), list.end(), [&](const Card* c) { return c && c->ID() == wanted->ID(); });
        if (it == list.end()) continue;
        const Card* found = *it;
        list.erase(it);
        // Moving a card up from further down shifts those between by one and leaves the positions
        // before i alone.
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), found);
    }
    PushAll(list, false);
}

// Null for an empty pile, and also when the top card was destroyed elsewhere; its entry is removed
// all the same.
Card* CardDeck::PopCard() {
    if (m_stackShuffled.empty()) return nullptr;
    isSeeThroughDeckCard.value(false);
    CardRef top = m_stackShuffled.back();
    m_stackShuffled.pop_back();
    return top.get();
}

Card* CardDeck::PeekCard() const { return m_stackShuffled.empty() ? nullptr : m_stackShuffled.back().get(); }

Card* CardDeck::PopCard(const ICard* card) {
    if (!card) return nullptr;
    size_t i = m_stackShuffled.size();
    for (auto e = ListExtensions::GetReverseEnumerator(m_stackShuffled); e.MoveNext();) {
        --i;
        const Card* x = e.Current().get();
        // TakeOut changes the vector being walked, so the loop must end with it.
        if (x && x->ID() == card->ID()) return TakeOut(m_stackShuffled, i);
    }
    return nullptr;
}

Card* CardDeck::PopCard(const CardList* lstExceptionCards) {
    if (!lstExceptionCards || lstExceptionCards->empty()) return PopCard();
    size_t i = m_stackShuffled.size();
    for (auto e = ListExtensions::GetReverseEnumerator(m_stackShuffled); e.MoveNext();) {
        --i;
        Card* x = e.Current().get();
        if (x && !CardExtension::IsCardContains(lstExceptionCards, x)) return TakeOut(m_stackShuffled, i);
    }
    return nullptr;
}

// The bomb card enters neither the pile nor m_lstKept, so ClearCards and RecallCards do not reach
// it.
Card* CardDeck::CreateBombCard() {
    const Card* prefab = m_prefabBombCard.get();
    if (!prefab) return nullptr;
    return Card::Instantiate(prefab, &transform());
}

void CardDeck::SeeThrough(bool on) {
    // The card changes before the flag, so the flag's listeners find the top card already
    // repainted.
    if (Card* top = PeekCard()) top->SeeThrough(on);
    isSeeThroughDeckCard.value(on);
}

engine::Transform* CardDeck::openTransform() {
    if (engine::GameObject* t = m_tranOpenCard.get()) return &t->transform();
    return &transform();
}

// iNo counts from 1 for the bottom card, as in PushCard; 0 gives the deck's own place.
glm::vec3 CardDeck::GetCardLocalPosition(int iNo) const {
    return transform().localPosition() + m_posStackOffset * static_cast<float>(iNo);
}

} // namespace Pelmora
