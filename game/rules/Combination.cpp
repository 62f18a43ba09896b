/*
 * Turns lists of captured, held or table cards into scoring answers. Each rule object is bound by
 * name to one of its checks through BindTest; a query runs that check, which leaves its result in
 * the object's fields, and Info then builds the answer from those fields, so the check has to come
 * first. Answers are shared and not changed once handed out, which lets a rule return its last one
 * while it still matches. CombiGroup asks its rules in order, and CombiBak looks up what the
 * opposing deck has already scored.
 */
#include "game/rules/Combination.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "game/rules/CardGroup.h"
#include "game/rules/CardOpenSpace.h"
#include "game/rules/Defines.h"
#include "game/rules/Saturate.h"
#include "game/rules/UserDeck.h"
#include "game/rules/UserHand.h"

namespace Pelmora {

// ---------------------------------------------------------------- CombiInfo family

bool CombiCountInfo::Equals(const CombiInfo* other) const {
    // The form is tested before the cast, which is valid only for a count answer. The cards
    // themselves and the remaining count are not compared, so answers that differ only in those
    // are equal.
    if (!other || FormOf(*other) != Form::COUNT) return false;
    const auto* o = static_cast<const CombiCountInfo*>(other);
    return m_szName == o->m_szName && m_iScore == o->m_iScore && m_iCardCount == o->m_iCardCount;
}

// Unlike the count form, the remaining count takes part here, so a bak whose distance to escape
// has changed is a different answer.
bool CombiBakInfo::Equals(const CombiInfo* other) const {
    if (!other || FormOf(*other) != Form::BAK) return false;
    const auto* o = static_cast<const CombiBakInfo*>(other);
    return m_szName == o->m_szName && m_iScore == o->m_iScore && m_iRemainCount == o->m_iRemainCount;
}

// The combination passed in supplies the Equals, so its form decides which fields are compared.
bool CombiInfoExtension::IsContainEqualInfo(const CombiList* infos, const CombiInfo* combination) {
    if (!infos || !combination) return false;
    for (const auto& e : *infos)
        if (combination->Equals(e.get())) return true;
    return false;
}

// Hands out its own share of the answer, which stays valid after the list changes.
CombiInfoPtr CombiInfoExtension::GetInfo(const CombiList* infos, const ICombination* combination) {
    if (!combination) return nullptr;
    const CombiInfoPtr* e = FindNamed(infos, combination->name());
    return e ? *e : nullptr;
}

// Gives the address of the list's own entry and takes no share in it, so the result may be used
// only until the list changes.
const CombiInfoPtr* CombiInfoExtension::FindNamed(const CombiList* infos, const std::string& name) {
    if (!infos) return nullptr;
    for (const auto& e : *infos)
        if (e && e->name() == name) return &e;
    return nullptr;
}

// Entries that are not baks are passed over. Baks of 2 and 4 give 8; a missing list or one without
// baks gives 1, so the result can be multiplied in without a test.
int64_t CombiInfoExtension::GetBakMultiplier(const CombiList* infos) {
    int64_t product = 1;
    if (!infos) return product;
    for (const auto& e : *infos)
        if (const CombiBakInfo* bak = e ? e->AsBak() : nullptr) product = Saturate::Mul(product, bak->bakMultiplier());
    return product;
}

// A bak named A with multiplier 2 reads "A(2배)".
std::string CombiInfoExtension::GetDescription(const CombiBakInfo* info) {
    if (!info) return {};
    return Defines::Text::Format("{0}({1}배)", {info->name(), std::to_string(info->bakMultiplier())});
}

// ---------------------------------------------------------------- CombiCount

namespace {
// Points `slot` at a list equal to `cards` (none for none). A held list of the same cards is
// kept: the lists are never changed once shared, so the answers made of it stay as they were.
void ShareCards(CombiInfo::SharedCards& slot, const CardList* cards) {
    if (!cards) {
        slot.reset();
        return;
    }
    // Compares the cards, not the addresses, so an unchanged set keeps its list object.
    // CombiWarning relies on this to tell by pointer whether anything changed.
    if (slot && *slot == *cards) return;
    // A new list is made rather than the old one refilled, because earlier answers may still point
    // at the old one.
    slot = std::make_shared<const CardList>(*cards);
}
} // namespace

namespace {
// A check's cards and its answer in one block: the answer points at the cards beside it without
// owning them, and whoever holds either keeps the block. Every card that enters or leaves a counted
// group makes one, so a block nobody holds any more is kept for the next answer (its list keeps its
// room) instead of being freed; a held block is never touched.
struct CountAnswer {
    CardList cards;
    // Optional so that a kept block can drop its answer while its card list stays ready for reuse.
    std::optional<CombiCountInfo> info;
};

// Blocks of one size kept on a free list and handed out again (the answers' shared counts).
template<class T> struct KeptAlloc {
    using value_type = T;
    KeptAlloc() = default;
    // shared_ptr converts the allocator to one for its own control block type, which needs this
    // constructor.
    template<class U> KeptAlloc(const KeptAlloc<U>&) noexcept {}
    // Each T has its own list, so every block on it fits one T. Nothing here locks, so answers
    // have to be made and let go on one thread.
    static inline void* s_free = nullptr;
    T* allocate(std::size_t n) {
        if (n == 1 && s_free) {
            // A free block stores the address of the next free one in its first bytes; taking a
            // block moves the head on to that address.
            void* p = s_free;
            s_free = *static_cast<void**>(p);
            return static_cast<T*>(p);
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        // Only single objects with room for the link are kept; anything else goes back to the
        // heap.
        if (n == 1 && sizeof(T) >= sizeof(void*)) {
            *reinterpret_cast<void**>(p) = s_free;
            s_free = p;
            return;
        }
        ::operator delete(p);
    }
    // All copies share the same free list, so memory taken through one may be returned through
    // another.
    template<class U> bool operator==(const KeptAlloc<U>&) const noexcept { return true; }
};

// The blocks nobody holds. Never destroyed: answers held by static rules data are let go at exit.
std::vector<CountAnswer*>& FreeAnswers() {
    static auto* kept = new std::vector<CountAnswer*>();
    return *kept;
}

// Runs when the last holder lets go. The answer is dropped before the cards it points at, and
// clear() releases the card references but keeps the list's memory for the next assign.
struct KeepAnswer {
    void operator()(CountAnswer* a) const noexcept {
        a->info.reset();
        a->cards.clear();
        FreeAnswers().push_back(a);
    }
};
} // namespace

// Score and remaining count must be set before this call, since they are copied into the answer
// here. Without cards both members are emptied, and Info then builds an answer that has no list.
void CombiCount::Answer(const CardList* cards) {
    if (!cards) {
        m_lstCards.reset();
        m_lastInfo.reset();
        return;
    }
    std::vector<CountAnswer*>& kept = FreeAnswers();
    CountAnswer* a = nullptr;
    if (kept.empty()) {
        a = new CountAnswer();
    } else {
        // The previous answer is still held by the members at this point, so its block cannot be
        // the one taken and refilled here.
        a = kept.back();
        kept.pop_back();
    }
    a->cards.assign(cards->begin(), cards->end());
    // The list pointer is built on an empty owner, so it points at the cards without counting as a
    // holder. A counted pointer would make the block hold itself and it would never come back to
    // the free list.
    a->info.emplace(name(), m_iScore, CombiInfo::SharedCards(CombiInfo::SharedCards(), &a->cards), m_iRemainCount);
    std::shared_ptr<CountAnswer> block(a, KeepAnswer{}, KeptAlloc<CountAnswer>{});
    // Both members point into the one block and share its count, so holding either the list or the
    // answer keeps both alive.
    m_lstCards = CombiInfo::SharedCards(block, &block->cards);
    m_lastInfo = CombiInfoPtr(block, &*block->info);
}

// After Answer has run with cards, everything matches and the answer made there is returned. A new
// one is built when the score, the remaining count or the list differs, such as after a check
// without cards. The result is never null, even at score 0.
CombiInfoPtr CombiCount::Info() {
    const auto* last = static_cast<const CombiCountInfo*>(m_lastInfo.get());
    if (!last || last->score() != m_iScore || last->remainCount() != m_iRemainCount ||
        last->cards() != m_lstCards.get())
        m_lastInfo = std::make_shared<CombiCountInfo>(name(), m_iScore, m_lstCards, m_iRemainCount);
    return m_lastInfo;
}

CombiInfoPtr CombiCount::GetCombiInfo(const CardList* cards, UserDeck*) {
    if (m_onCardList) m_onCardList(cards);
    return Info();
}

// An unknown name returns false and leaves an earlier binding in place. The callbacks capture
// this, so a bound rule must not be copied or moved: the copy's callback would still work on the
// original object.
bool CombiCount::BindTest(const std::string& testName) {
    if (testName == "CheckScore") {
        m_onCardList = [this](const CardList* l) { CheckScore(l); };
        return true;
    }
    if (testName == "CheckPeeScore") {
        m_onCardList = [this](const CardList* l) { CheckPeeScore(l); };
        return true;
    }
    return false;
}

// Reaching the required count is worth 1 and each further card adds 1. With a required count of 5,
// three cards give score 0 and 2 remaining, five give 1, and seven give 3.
void CombiCount::CheckScore(const CardList* cards) {
    m_iScore = 0;
    const int k = m_iCardCount;
    if (!cards) {
        m_iRemainCount = std::max(0, k);
        Answer(nullptr);
        return;
    }
    const int n = static_cast<int>(cards->size());
    m_iScore = std::max(0, n - k + 1);
    m_iRemainCount = std::max(0, k - n);
    Answer(cards);
}

// The same sum as CheckScore, made on pee value instead of the number of cards: with a required
// count of 10, a value of 12 scores 3. A missing list counts as value 0.
void CombiCount::CheckPeeScore(const CardList* cards) {
    const int v = GetPeeScore(cards);
    const int k = m_iCardCount;
    m_iScore = std::max(0, v - k + 1);
    m_iRemainCount = std::max(0, k - v);
    Answer(cards);
}

// CheckPeeScore and CheckPeeBak both measure with this, so a card worth more than one pee weighs
// the same in both.
int CombiCount::GetPeeScore(const CardList* cards) {
    if (!cards) return 0;
    int v = 0;
    for (const auto& c : *cards)
        if (const Card* x = c.get()) v += x->peeScore();
    return v;
}

// ---------------------------------------------------------------- CombiGwang

CombiInfoPtr CombiGwang::Info() {
    // Null, not a zero score, so that a CombiGroup goes on to its next rule.
    if (!m_bMade) return nullptr;
    return std::make_shared<CombiInfo>(name(), m_iScore);
}

CombiInfoPtr CombiGwang::GetCombiInfo(const CardList* cards, UserDeck*) {
    if (m_onCardList) m_onCardList(cards);
    return Info();
}

bool CombiGwang::BindTest(const std::string& testName) {
    if (testName == "Check5Gwang") m_onCardList = [this](const CardList* l) { Check5Gwang(l); };
    else if (testName == "Check4Gwang") m_onCardList = [this](const CardList* l) { Check4Gwang(l); };
    else if (testName == "CheckB3Gwang") m_onCardList = [this](const CardList* l) { CheckB3Gwang(l); };
    else if (testName == "Check3Gwang") m_onCardList = [this](const CardList* l) { Check3Gwang(l); };
    else return false;
    return true;
}

// These three sizes exclude each other, so a list can pass only one of them; a missing list passes
// none.
void CombiGwang::Check5Gwang(const CardList* cards) { m_bMade = cards && cards->size() > 4; }
void CombiGwang::Check4Gwang(const CardList* cards) { m_bMade = cards && cards->size() == 4; }
void CombiGwang::Check3Gwang(const CardList* cards) { m_bMade = cards && cards->size() == 3; }

// Three cards with month 12 among them pass this check and Check3Gwang too. In a CombiGroup this
// rule therefore has to stand before the plain three, or it would never be the one that answers.
void CombiGwang::CheckB3Gwang(const CardList* cards) {
    m_bMade = false;
    if (!cards || cards->size() != 3) return;
    m_bMade = std::any_of(cards->begin(), cards->end(), [](const CardRef& c) { return c && c->number() == 12; });
}

// ---------------------------------------------------------------- CombiCards

CombiInfoPtr CombiCards::Info() {
    // A finished set wins over a warning. The warning is given the set's own cards, not the
    // captured ones, so it shows what is being collected.
    if (m_bMade) return std::make_shared<CombiInfo>(name(), m_iScore);
    if (m_bWarning && m_combiWarning) return m_combiWarning->GetCombiInfo(&m_lstCheckIDs, nullptr);
    return nullptr;
}

CombiInfoPtr CombiCards::GetCombiInfo(const CardList* cards, UserDeck* enemyDeck) {
    if (m_onCardListEnemy) m_onCardListEnemy(cards, enemyDeck);
    return Info();
}

bool CombiCards::BindTest(const std::string& testName) {
    if (testName != "CheckCards") return false;
    m_onCardListEnemy = [this](const CardList* l, UserDeck* d) { CheckCards(l, d); };
    return true;
}

// Leaves one of three results: made, one card short, or nothing. Both flags are cleared first, so
// an early return reports nothing rather than the last result.
void CombiCards::CheckCards(const CardList* cards, UserDeck* enemyDeck) {
    m_bMade = false;
    m_bWarning = false;
    if (m_lstCheckIDs.empty()) return;
    const int setSize = static_cast<int>(m_lstCheckIDs.size());
    // A made set has no gap and a warning exactly one, so a very short list is dropped unread; for
    // a set of three that is the empty list.
    if (!cards || static_cast<int>(cards->size()) < setSize - 2) return;
    int missing = 0;
    const Card* firstMissing = nullptr;
    constexpr size_t kMaxSet = 8;
    if (m_lstCheckIDs.size() <= kMaxSet) {
        // One pass over the cards, each card's ID read once and marked against every card of the
        // set it equals; it ends once every card of the set is found.
        std::array<const Card*, kMaxSet> set{};
        std::array<int, kMaxSet> ids{};
        const size_t n = m_lstCheckIDs.size();
        // One bit for each set card that still exists; a missing entry gets no bit and so is not
        // counted as a gap.
        uint32_t wanted = 0;
        for (size_t j = 0; j < n; ++j)
            if (const Card* id = m_lstCheckIDs[j].get()) {
                set[j] = id;
                ids[j] = id->ID();
                wanted |= 1u << j;
            }
        uint32_t found = 0;
        for (const auto& c : *cards) {
            if (found == wanted) break;
            const Card* x = c.get();
            if (!x) continue;
            const int id = x->ID();
            // The wanted bit is tested as well because an unused slot keeps ID 0, which a card
            // with ID 0 would otherwise match. The loop does not stop at a hit, so an ID listed
            // twice in the set is marked in both places.
            for (size_t j = 0; j < n; ++j)
                if (ids[j] == id && (wanted >> j & 1u)) found |= 1u << j;
        }
        // For three set cards wanted is 7. If the first and third were found, found is 5 and the
        // bits left over are 2, so missing becomes 1 and firstMissing is the second card.
        for (size_t j = 0; j < n; ++j)
            if ((wanted & ~found) >> j & 1u && missing++ == 0) firstMissing = set[j];
    } else {
        // A larger set does not fit the fixed arrays, so each of its cards is looked up in the
        // list separately, with the same outcome.
        for (const auto& t : m_lstCheckIDs) {
            const Card* id = t.get();
            if (id && !CardExtension::IsCardContains(cards, id) && missing++ == 0) firstMissing = id;
        }
    }
    if (missing == 0) {
        m_bMade = true;
        return;
    }
    // One card short and still to be had: only known when the opposing deck is given.
    if (missing == 1 && enemyDeck && !enemyDeck->IsCardContains(firstMissing)) m_bWarning = true;
}

// ---------------------------------------------------------------- CombiGroup

CombiInfoPtr CombiGroup::GetCombiInfo(const CardList* cards, UserDeck* enemyDeck) {
    // The order of the checkers is their priority: the first answer ends the search and later
    // rules are not run. A count or warning rule always answers, so a rule placed after one is
    // never reached.
    m_combiMaden = nullptr;
    for (const auto& c : m_lstCheckers) {
        if (!c) continue;
        if (CombiInfoPtr info = c->GetCombiInfo(cards, enemyDeck)) {
            m_combiMaden = info;
            return info;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- CombiBak

CombiInfoPtr CombiBak::Info() {
    if (!m_bMade) return nullptr;
    // The answers are never changed once made, so the last one serves while it still matches.
    const auto* last = static_cast<const CombiBakInfo*>(m_lastInfo.get());
    if (!last || last->bakMultiplier() != m_iBakMultiplier || last->remainCount() != m_iRemainCount)
        m_lastInfo = std::make_shared<CombiBakInfo>(name(), m_iBakMultiplier, std::nullopt, m_iRemainCount);
    return m_lastInfo;
}

CombiInfoPtr CombiBak::GetCombiInfo(const CardList* cards, UserDeck* enemyDeck) {
    if (m_onCardListEnemy) m_onCardListEnemy(cards, enemyDeck);
    return Info();
}

// As with the count rules, the callback holds this object's address, and an unknown name keeps the
// earlier binding.
bool CombiBak::BindTest(const std::string& testName) {
    if (testName == "CheckBak") m_onCardListEnemy = [this](const CardList* l, UserDeck* d) { CheckBak(l, d); };
    else if (testName == "CheckPeeBak")
        m_onCardListEnemy = [this](const CardList* l, UserDeck* d) { CheckPeeBak(l, d); };
    else return false;
    return true;
}

// Needs both sides: no card of the kind here and a scored combination on the opposing deck. A
// missing list counts as empty, unlike in CheckPeeBak. The remaining count is 1 because a single
// card ends this bak.
void CombiBak::CheckBak(const CardList* cards, UserDeck* enemyDeck) {
    m_bMade = (!cards || cards->empty()) && CheckCombination(&m_lstEnemyCombination, enemyDeck);
    m_iRemainCount = 1;
}

// The value must lie from 1 up to one below the minimum, so having no pee at all is not a bak. The
// remaining count is set even when the bak is not made; two below the minimum leaves 2.
void CombiBak::CheckPeeBak(const CardList* cards, UserDeck* enemyDeck) {
    m_bMade = false;
    m_iRemainCount = 0;
    if (!cards) return;
    const int v = CombiCount::GetPeeScore(cards);
    m_iRemainCount = std::max(0, PEE_BAK_MIN_SCORE - v);
    m_bMade = v >= 1 && v < PEE_BAK_MIN_SCORE && CheckCombination(&m_lstEnemyCombination, enemyDeck);
}

// One scored combination from the list is enough. The score test is needed because a count rule
// answers with score 0 while it is still short, so finding an entry does not mean it was made.
bool CombiBak::CheckCombination(const CombinationList* combinations, const UserDeck* deck) {
    if (!combinations || !deck) return false;
    for (const auto& c : *combinations) {
        if (!c) continue;
        const CombiInfo* info = deck->FindCombiInfo(c->name());
        if (info && info->score() > 0) return true;
    }
    return false;
}

// ---------------------------------------------------------------- CombiRound

CombiInfoPtr CombiRound::Info() {
    // The stored list doubles as the made flag; the checks empty it before they look.
    if (!m_lstCards) return nullptr;
    return std::make_shared<CombiInfo>(name(), m_iScore, m_lstCards);
}

bool CombiRound::BindTest(const std::string& testName) {
    if (testName == "CheckChongtong") m_onStartRound = [this](IPlayBoard* b) { CheckChongtong(b); };
    else if (testName == "CheckChongtongEnemy") m_onStartRound = [this](IPlayBoard* b) { CheckChongtongEnemy(b); };
    else return false;
    return true;
}

CombiInfoPtr CombiRound::OnStartRound(IPlayBoard* board) {
    if (m_onStartRound) m_onStartRound(board);
    return Info();
}

// Looks only in round 1, and in the hand before the table. The list has to be stored before the
// request, since Info builds the answer from it.
void CombiRound::CheckChongtong(IPlayBoard* board) {
    m_lstCards.reset();
    if (!board || board->roundNo() != 1) return;
    m_lstCards = GetChongtong(board->playerHand());
    // Four of a month on the table belong to whoever goes first. CheckChongtongEnemy turns back in
    // exactly this case, so the two checks never both claim the same pile.
    if (!m_lstCards && board->isPlayerFirst()) m_lstCards = GetChongtong(&board->openSpaces());
    if (m_lstCards) board->RequestChongtong(Info(), true);
}

void CombiRound::CheckChongtongEnemy(IPlayBoard* board) {
    m_lstCards.reset();
    if (!board || board->roundNo() != 1 || board->isPlayerFirst()) return;
    m_lstCards = GetChongtong(&board->openSpaces());
    // The false marks the claim as the opponent's, where CheckChongtong passes true.
    if (m_lstCards) board->RequestChongtong(Info(), false);
}

std::optional<CardList> CombiRound::GetChongtong(const UserHand* hand) {
    if (!hand) return std::nullopt;
    // The first card that makes four of its month answers with those four, in hand order. A hand
    // holds a handful of cards, so counting back beats building a list per month.
    const CardList& cards = hand->cards();
    const auto sameMonth = [](const CardRef& c, int month) {
        const Card* y = c.get();
        return y && y->number() == month;
    };
    for (size_t i = 0; i < cards.size(); ++i) {
        const Card* x = cards[i].get();
        if (!x) continue;
        const int month = x->number();
        int count = 1;
        for (size_t j = 0; j < i; ++j)
            if (sameMonth(cards[j], month)) ++count;
        // The count includes this card and those before it. For months 3, 5, 3, 3, 5, 3 it first
        // reaches 4 at the last card, and the cards at 0, 2, 3 and 5 are returned. Since the
        // search ends at the first four, the result never holds more.
        if (count < 4) continue;
        CardList out;
        out.reserve(static_cast<size_t>(count));
        for (size_t j = 0; j <= i; ++j)
            if (sameMonth(cards[j], month)) out.push_back(cards[j]);
        return out;
    }
    return std::nullopt;
}

// Bonus cards do not help to reach four, but the answer is the whole pile, including any that lie
// on it.
std::optional<CardList> CombiRound::GetChongtong(const CardSpaceList* spaces) {
    if (!spaces) return std::nullopt;
    for (const auto& s : *spaces)
        if (const CardOpenSpace* x = s.get(); x && x->cardNoCount() > 3) return x->cards();
    return std::nullopt;
}

// ---------------------------------------------------------------- CombiWarning

CombiInfoPtr CombiWarning::Info() { return std::make_shared<CombiInfo>(name(), 0); }

// The score is always 0, so CheckCombination never takes a warning for a made combination.
CombiInfoPtr CombiWarning::GetCombiInfo(const CardList* cards, UserDeck*) {
    // Needed for a first call without cards: the list is then null before and after, and the
    // comparison alone would leave no answer to return.
    const bool had = m_lastInfo != nullptr;
    // Holding the old list keeps its memory in use, so a new list cannot get the same address and
    // pass for unchanged.
    const CombiInfo::SharedCards before = m_lstCards;
    ShareCards(m_lstCards, cards);
    if (!had || m_lstCards != before) m_lastInfo = std::make_shared<CombiInfo>(name(), 0, m_lstCards);
    return m_lastInfo;
}

} // namespace Pelmora
