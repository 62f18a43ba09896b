/*
 * Keeps one table pile's card list and steal markers in step with cards that take time to arrive.
 * A thrown card goes through CoThrowCard, which holds it above the pile and then hands it to
 * CoSetCard; only when that last throw ends does SetCard add it to the list. CoMoveSpace empties
 * another pile into this one in the same way, with one throw per card. Cards and piles can be
 * destroyed while a routine waits, so routines and callbacks hold Refs and test them again after
 * each wait.
 */
#include "game/rules/CardOpenSpace.h"

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "framework/EnumerableExtensions.h"
#include "framework/MonoCoroutine.h"
#include "game/rules/UserDeck.h"

namespace Pelmora {

Card* CardOpenSpace::card() const { return m_lstCards.empty() ? nullptr : m_lstCards.front().get(); }

// Entries whose card object is gone are left out as well as bonus cards, so the result can be
// smaller than cards().size().
int CardOpenSpace::cardNoCount() const {
    int n = 0;
    for (const auto& c : m_lstCards)
        if (const Card* x = c.get(); x && !x->isBonusPee()) ++n;
    return n;
}

UserDeck* CardOpenSpace::shitDeck() const { return m_deckShit.get(); }

// With two markers on the pile, the deck that made the ppeok gets 3 and another deck gets 2.
int CardOpenSpace::GetShitScore(const UserDeck* deck) const { return m_iShitCount + (IsSelfShit(deck) ? 1 : 0); }

// The null test on the maker matters: without it a null deck would match a pile that has no maker.
bool CardOpenSpace::IsSelfShit(const UserDeck* deck) const {
    const UserDeck* maker = m_deckShit.get();
    return maker != nullptr && maker == deck;
}

glm::vec3 CardOpenSpace::randomSetRotation() {
    return {0.f, 0.f, engine::Random::Range(MIN_SET_ROTATION, MAX_SET_ROTATION)};
}

void CardOpenSpace::SetThrowPoint(engine::Transform* point) { m_tranThrow = point ? &point->gameObject() : nullptr; }

// The offset to the throw point is measured here once, so SetThrowPoint has to come before this
// call. Without a point the offset stays zero and a thrown card stops right over its place.
void CardOpenSpace::OnStart() {
    if (engine::GameObject* t = m_tranThrow.get()) m_offsetThrow = t->transform().position() - transform().position();
}

void CardOpenSpace::SetCard(Card* card) {
    if (!engine::IsAlive(card)) return;
    m_lstCards.emplace_back(card);
    // The card becomes a sibling of the pile, not its child, and goes last among the siblings; its
    // place on the pile comes from the motion that brought it.
    card->transform().SetParent(transform().parent(), Card::KeepsWorldWhenMoved());
    card->transform().SetAsLastSibling();
}

// Closes the gap after a removal: each remaining card moves to the offset of its new index. With a
// stack offset of (1, 1), taking the bottom of three cards sends the others from steps 1 and 2 to
// steps 0 and 1. The markers stay, so a taker has to read and clear them separately.
void CardOpenSpace::UnsetCard(Card* card, engine::Transform* newParent) {
    for (auto it = m_lstCards.begin(); it != m_lstCards.end(); ++it) {
        if (it->get() == card) {
            m_lstCards.erase(it);
            break;
        }
    }
    if (engine::IsAlive(card) && newParent) card->transform().SetParent(newParent, Card::KeepsWorldWhenMoved());
    const float duration = IPlayBoard::Host().cardMoveFastDuration();
    for (size_t i = 0; i < m_lstCards.size(); ++i)
        if (Card* c = m_lstCards[i].get()) c->MoveFor(&transform(), GetOffset(static_cast<int>(i)), duration);
}

// A marker without a deck raises the count but keeps the maker already noted.
void CardOpenSpace::SetShit(UserDeck* deck) {
    ++m_iShitCount;
    if (deck) m_deckShit = deck;
}

void CardOpenSpace::ClearShit() {
    m_iShitCount = 0;
    m_deckShit = nullptr;
}

// With destroy false the pile only forgets its cards and they live on, as CoMoveSpace needs.
void CardOpenSpace::ClearCards(bool destroy) {
    m_iShitCount = 0;
    m_deckShit = nullptr;
    if (destroy)
        for (auto& c : m_lstCards)
            if (Card* x = c.get()) engine::Destroy(&x->gameObject());
    m_lstCards.clear();
}

void CardOpenSpace::PlayHitSound() {
    if (m_lstCards.size() < 2) {
        IPlayBoard::Host().PlayHitGround();
    } else {
        IPlayBoard::Host().PlayHitCard();
    }
}

// An ordinary function, not a coroutine, which is why the turn and the throw start during the
// call. The target offset comes from the list size before this card is added: on a pile of two it
// lands at step 2.
engine::Routine CardOpenSpace::CoSetCard(Card* card, float duration, bool randomRotate,
                                         std::function<void()> onFinished) {
    CardRef ref(card);
    engine::Ref<CardOpenSpace> self(this);
    if (!ref || !self) return {};
    // The first card on a pile lies straight; only later ones get a random turn.
    const glm::vec3 angles = (!m_lstCards.empty() && randomRotate) ? randomSetRotation() : glm::vec3(0.f);
    ref->RotateFor(angles, duration);
    // onFinished still runs when the pile or card vanished during the throw, so a waiting caller
    // is not left hanging.
    auto onEnd = [self, ref, onFinished = std::move(onFinished)] {
        if (self && ref) self->SetCard(ref.get());
        if (onFinished) onFinished();
    };
    return ref->CoThrowFor(&transform(), GetOffset(), m_eDefaultSIze, duration, engine::Pooled(std::move(onEnd)));
}

engine::Routine CardOpenSpace::CoThrowCard(Card* card, float checkDuration, std::function<void()> onFinished,
                                           float openSpeed) {
    CardRef ref(card);
    engine::Ref<CardOpenSpace> self(this);
    if (!ref || !self) co_return;
    // A throw stopped half-way (a new hand, a reset) must not leave the whole game slowed.
    struct SpeedGuard {
        bool slowed = true;
        ~SpeedGuard() {
            if (slowed) IPlayBoard::Host().SetTimeScale(1.f);
        }
    } guard;
    IPlayBoard::Host().SetTimeScale(openSpeed);
    for (auto r = ref->CoThrowFor(&transform(), GetOffset() + m_offsetThrow, m_eThrowSize,
                                  IPlayBoard::Host().cardMoveDuration());
         r.MoveNext();)
        co_yield nullptr;
    if (ref && !ref->isAnimating()) ref->RotateFor(glm::vec3(READY_SET_ROTATION_X, 0.f, 0.f), checkDuration);
    if (checkDuration > 0.f && !Card::instantMotion)
        for (auto w = Tamri::MonoCoroutine::CoWaitForSeconds(checkDuration); w.MoveNext();) co_yield nullptr;
    // Disarmed because normal speed returns on the next line, before the card drops. Left armed,
    // the guard would set the speed again when the routine ends and could override a change made
    // since.
    guard.slowed = false;
    IPlayBoard::Host().SetTimeScale(1.f);
    // Either object may have gone during the waits above; the routine then ends without calling
    // onFinished.
    if (!self || !ref) co_return;
    for (auto r = self->CoSetCard(ref.get(), IPlayBoard::Host().cardMoveFastDuration(), true, std::move(onFinished));
         r.MoveNext();)
        co_yield nullptr;
}

engine::Routine CardOpenSpace::CoMoveSpace(CardOpenSpace* fromSpace, float moveDuration,
                                           std::function<void()> onFinished) {
    (void)onFinished;
    engine::Ref<CardOpenSpace> self(this);
    engine::Ref<CardOpenSpace> from(fromSpace);
    if (!from || !self) co_return;
    std::vector<std::pair<CardRef, glm::vec3>> moving;
    // Places are worked out up front because the list grows only as throws end. With two cards
    // here and three arriving, they get steps 2, 3 and 4; a destroyed card is skipped without
    // leaving a gap.
    const int base = static_cast<int>(m_lstCards.size());
    int i = 0;
    for (const auto& c : from->m_lstCards) {
        CardRef ref = c;
        if (!ref) continue;
        moving.emplace_back(ref, GetOffset(base + i));
        ++i;
    }
    // Count and maker replace the ones held here, and must be copied before ClearCards resets them
    // on the old pile.
    m_iShitCount = from->m_iShitCount;
    m_deckShit = from->m_deckShit;
    from->ClearCards(false);
    // The throws begin once the old pile has handed over its cards and markers.
    std::vector<engine::Routine> throws;
    for (const auto& [ref, offset] : moving)
        throws.push_back(ref->CoThrowFor(&transform(), offset, m_eDefaultSIze, moveDuration, [self, ref] {
            if (self && ref) self->SetCard(ref.get());
        }));
    for (auto all = Tamri::EnumerableExtensions::CoWaitEnumerators(std::move(throws)); all.MoveNext();)
        co_yield nullptr;
}

// Asking for 0 finds the first empty pile, since cardNo gives 0 for it.
CardOpenSpace* CardOpenSpaceExtension::GetSpace(const CardSpaceList* spaces, int number) {
    if (!spaces) return nullptr;
    for (const auto& s : *spaces)
        if (CardOpenSpace* x = s.get(); x && x->cardNo() == number) return x;
    return nullptr;
}

void CardSelection::Initialize(Card* newCard, std::function<void()> onSelect) {
    m_card = newCard;
    if (engine::ui::Image* img = m_imgCard.get()) img->sprite = newCard ? newCard->picture() : nullptr;
    if (engine::ui::Button* b = m_btnCard.get()) {
        // Slots are reused, so the old listener has to go first or one click would also make an
        // earlier choice.
        b->onClick.RemoveAllListeners();
        if (onSelect) b->onClick.AddListener(std::move(onSelect));
    }
}

} // namespace Pelmora
