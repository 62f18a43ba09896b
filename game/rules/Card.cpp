/*
 * Creates cards from templates, restores used ones for another hand, and drives their face, guide,
 * clicks and motion. State set on a card is stored in m_hand and passed on to the visual or guide
 * if there is one, so a card without them works the same. Clicks go to the stored callback or to
 * the board host, depending on the guide state. Move, scale and rotation each have their own
 * runner, and the end of a move wakes the routine that CoThrowFor returned. Renew accepts only
 * cards for which isRenewable holds.
 */
#include "game/rules/Card.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"
#include "framework/TransformExtension.h"
#include "game/rules/BoardWake.h"
#include "game/rules/IPlayBoard.h"

namespace Pelmora {

namespace {
// These hooks are static and would stay set across games; a remaining onDecorate would also make
// isRenewable refuse every card.
const Tamri::StaticReset kResetCard(
    "Card",
    [] {
    Card::onDecorate = nullptr;
    Card::onPicture = nullptr;
    },
    Tamri::StaticReset::Stage::GameRules);
} // namespace

Card::Card(int number, TYPE type, int peeScore, std::string face)
    : m_iNumber(number), m_eType(type), m_eFaceType(type), m_iPeeScore(peeScore), m_szFace(std::move(face)) {}

Card::~Card() = default;

// Sets both types alike, while SetType later changes only m_eType; calling this again therefore
// undoes a choice made during play.
void Card::SetData(int number, TYPE type, int peeScore, std::string face) {
    m_iNumber = number;
    m_eType = m_eFaceType = type;
    m_iPeeScore = peeScore;
    m_szFace = std::move(face);
}

namespace {
// "Card_" and the id with at least four digits, as printf's "Card_%04d" writes it (made for each
// of the fifty cards of every hand, so without the formatter).
std::string CardObjectName(int id) {
    // The sign counts towards the width in printf: -5 becomes "-005", where the padding below
    // would give "00-5".
    if (id < 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "Card_%04d", id);
        return buf;
    }
    std::string digits = std::to_string(id);
    // 7 becomes "0007"; an id of four or more digits stays as it is.
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return "Card_" + digits;
}
} // namespace

// Returns null without a template or when the object could not be created, so the caller has to
// check.
Card* Card::Instantiate(const Card* prefab, engine::Transform* parent) {
    if (!prefab) return nullptr;
    std::string name = CardObjectName(prefab->ID());
    engine::GameObject* go = parent ? engine::GameObject::Create(std::move(name), parent, true)
                                    : engine::GameObject::Create(std::move(name), true);
    if (!go) return nullptr;
    if (auto* from = prefab->rectTransform() ? prefab->rectTransform() : prefab->gameObject().rectTransform())
        if (auto* to = go->rectTransform()) to->sizeDelta = from->sizeDelta;
    // Decorated before the card component is added, so a CardVisual put on by the hook is there
    // when OnCreate looks for it.
    if (onDecorate) onDecorate(*go);
    Card* card = prefab->isBombCard() ? static_cast<Card*>(go->AddComponent<CardBomb>()) : go->AddComponent<Card>();
    card->SetData(prefab->m_iNumber, prefab->m_eType, prefab->m_iPeeScore, prefab->m_szFace);
    // Remembered so that Renew can restore the card from the same template, which it reads through
    // a const pointer.
    card->m_prefab = const_cast<Card*>(prefab);
    return card;
}

// Accepts only a bare, active card: its sole component is the card itself, with no children,
// guide, visual or running motion. Renew resets just the card's data, hand state and transform, so
// anything more would be carried into the next hand.
bool Card::isRenewable() const {
    if (onDecorate || !m_prefab || !isCreated() || !enabled() || isDestroying()) return false;
    const engine::GameObject& go = gameObject();
    if (go.isDestroying() || !go.activeSelf() || go.components().size() != 1 || transform().childCount() != 0)
        return false;
    if (m_uiGuide || m_animator) return false;
    // A runner does not exist until the first motion of its kind.
    const auto running = [](const std::optional<Tamri::ManagedCoroutine>& r) { return r && r->isRunning(); };
    return !running(m_coMove) && !running(m_coScale) && !running(m_coRotate);
}

// On false the card is unchanged and the caller needs a new one. On true it has its template's
// data and size, but keeps its parent and position.
bool Card::Renew() {
    const Card* from = m_prefab.get();
    if (!from || !isRenewable()) return false;
    // Routines of the last hand must end before the card takes on its new identity.
    StopAllRoutines();
    engine::RenewIdentity(&gameObject());
    // Compared first so that an unchanged card skips copying its face string; a type chosen with
    // SetType shows up as a difference and is put back.
    if (from->m_iNumber != m_iNumber || from->m_eType != m_eType || from->m_iPeeScore != m_iPeeScore ||
        from->m_szFace != m_szFace)
        SetData(from->m_iNumber, from->m_eType, from->m_iPeeScore, from->m_szFace);
    m_hand = {};
    engine::Transform& t = transform();
    t.SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    t.localScale = glm::vec3(1.f);
    if (m_rectTransform) {
        // The rectangle of a new object, sized as its template (the caller places it).
        engine::RectTransform& rt = *m_rectTransform;
        rt.anchorMin = rt.anchorMax = rt.pivot = glm::vec2(0.5f);
        const engine::RectTransform* size =
            from->rectTransform() ? from->rectTransform() : from->gameObject().rectTransform();
        rt.sizeDelta = size ? size->sizeDelta.value() : glm::vec2(100.f);
    }
    return true;
}

// ---------------------------------------------------------------- lifecycle

void Card::OnCreate() {
    m_rectTransform = gameObject().rectTransform();
    m_animator = gameObject().GetComponent<CardVisual>();
}

void Card::OnStart() {
    ShowGuide(false);
    // isOpened ignores a value equal to the current one, so the visual gets its starting side
    // here.
    ApplyOpen();
    if (auto* g = m_uiGuide.get()) g->SetState(m_hand.m_eGuideState);
    // A closure rather than a bound member: Renew gives the card a new identity, which a bound
    // member would read as the card's end, and the card keeps its updater through it.
    m_hand.m_bSeeThrough.SetUpdater(EventOn<>([this] { ApplySeeThrough(); }), true);
}

void Card::OnDestroyed() { m_hand.m_bSeeThrough.DelUpdater(); }

void Card::SeeThrough(bool on) { m_hand.m_bSeeThrough.value(on); }

// ---------------------------------------------------------------- face and back

bool Card::isAnimating() const {
    const CardVisual* v = m_animator.get();
    return v != nullptr && v->animatorEnabled();
}

void Card::isOpened(bool value) {
    if (value == m_hand.m_isOpened) return;
    m_hand.m_isOpened = value;
    ApplyOpen();
}

void Card::ApplyOpen() {
    CardVisual* v = m_animator.get();
    if (!v) return;
    // FinishOpen switches the animator off, so it has to be enabled again before each turn. A
    // speed of zero or less falls back to 1, as the turn would otherwise not run forward.
    v->SetAnimatorEnabled(true);
    v->SetAnimatorSpeed(openSpeed > 0.f ? openSpeed : 1.f);
    v->SetAnimatorBool(Defines::Animation::Hash::isOpen(), m_hand.m_isOpened);
}

void Card::FinishOpen() {
    if (CardVisual* v = m_animator.get()) {
        // The animator goes off first, so that it cannot write over the rotation set below.
        v->SetAnimatorEnabled(false);
        v->SetBackShown(false);
    }
    transform().SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
}

void Card::ApplySeeThrough() {
    CardVisual* v = m_animator.get();
    if (!v || !v->hasBack()) return;
    v->SetBackColor(1.f, 1.f, 1.f, m_hand.m_bSeeThrough.value() ? 0.5f : 1.f);
}

// ---------------------------------------------------------------- type and hints

bool Card::CheckGroup() {
    m_hand.m_bTypeSelecting = IsTypeSelectable(this);
    return m_hand.m_bTypeSelecting;
}

void Card::SetType(TYPE newType) {
    // Cleared before the signal, so the waiting routine finds the choice made. Notify does not run
    // that routine itself, so the type set afterwards is in place when it goes on.
    m_hand.m_bTypeSelecting = false;
    m_hand.m_wakeType.Notify(); // the board's wait for the choice goes on
    m_eType = newType;
}

CardGuide* Card::guide() const { return m_uiGuide.get(); }

void Card::SetGuideState(GUIDE_STATE state) {
    if (state == m_hand.m_eGuideState) return;
    m_hand.m_eGuideState = state;
    if (auto* g = m_uiGuide.get()) g->SetState(state);
}

void Card::AddGuide(const CardGuideTemplate& guideTemplate) {
    // A card gets one guide at most, and bonus pees get none. A card with a guide no longer counts
    // as renewable.
    if (m_uiGuide || isBonusPee() || !guideTemplate) return;
    m_uiGuide = guideTemplate(*this);
}

void Card::ShowGuide(bool show) {
    if (auto* g = m_uiGuide.get()) g->ShowGuide(show);
}

void Card::SetEnemyShake(bool shake) {
    if (auto* g = m_uiGuide.get()) g->SetEnemyShake(shake);
}

void Card::SetCombiProp(float kiss, float dbl, float ppeok) {
    if (auto* g = m_uiGuide.get()) g->SetCombiProp(kiss, dbl, ppeok);
}

engine::Routine Card::CoSortOrder() {
    co_yield nullptr; // after this frame's layout
    // Fetched after the wait, because the guide or the parent may have changed meanwhile.
    CardGuide* g = m_uiGuide.get();
    engine::Transform* parent = transform().parent();
    // Earlier siblings get the higher order: among five children, index 0 gives 5 and index 4
    // gives 1.
    if (g && parent) g->SetSortOrder(parent->childCount() - transform().GetSiblingIndex());
}

void Card::UpdateGuideSortOrder() {
    if (!m_uiGuide) return; // nothing to order (a guide is only ever added before the card is dealt)
    // A card that is inactive or being destroyed cannot be relied on to run a routine, so its
    // order is set at once from the present layout.
    if (isActiveAndEnabled() && !isDestroying()) {
        StartRoutine(CoSortOrder());
        return;
    }
    CardGuide* g = m_uiGuide.get();
    engine::Transform* parent = transform().parent();
    if (g && parent) g->SetSortOrder(parent->childCount() - transform().GetSiblingIndex());
}

void Card::SetClickCallback(const EventOn<Card*>& onClick) { m_hand.m_onClickCard.Set(onClick); }

void Card::PlayMoveSound() { IPlayBoard::Host().PlayTakeSound(); }

void Card::OnClickCard() {
    // In the shake state the click callback is not called; the host either takes this card as the
    // awaited choice or is asked to begin a shake.
    if (m_hand.m_eGuideState != GUIDE_STATE::SHAKE) {
        m_hand.m_onClickCard.Call(this);
        return;
    }
    IPlayBoard& host = IPlayBoard::Host();
    if (host.isConfirmShake()) host.RequestShakeChoice(this);
    else host.RequestShake(this);
}

// Bypasses both the guide state and the click callback, so SetClickCallback has no effect on
// clicks here.
void CardBomb::OnClickCard() { IPlayBoard::Host().RequestThrowCard(this); }

// ---------------------------------------------------------------- motion

bool Card::EndsMotionAtOnce() const { return instantMotion || !isActiveAndEnabled() || isDestroying(); }

void Card::StartMotion(std::optional<Tamri::ManagedCoroutine>& runner, engine::Routine tween,
                       std::function<void()> onFinished) {
    Tamri::EventEx::On<> done;
    // Wrapped only when set; otherwise the runner receives an empty handler instead of one around
    // an empty function.
    if (onFinished) done = Tamri::EventEx::On<>(std::move(onFinished));
    if (!runner) runner.emplace();
    runner->StartCoroutine(this, std::move(tween), std::move(done));
}

void Card::StopMotion(std::optional<Tamri::ManagedCoroutine>& runner) {
    if (runner) runner->StopCoroutine(this);
}

void Card::MoveFor(engine::Transform* destination, float duration, std::function<void()> onFinished) {
    MoveFor(destination, glm::vec3(0.f), duration, std::move(onFinished));
}

void Card::MoveFor(engine::Transform* destination, glm::vec3 offset, float duration, std::function<void()> onFinished) {
    StopMotion(m_coMove); // the running move ends, with its callback
    // Here the callback runs before MoveFor returns, so callers must be ready for it during the
    // call. Waiting for a tween instead could leave an inactive card's callback uncalled.
    if (EndsMotionAtOnce()) {
        // The end state at once, as a tween of no duration sets it; a destination that is gone
        // leaves the card where it is.
        if (destination && engine::IsAlive(&destination->gameObject()) && engine::IsAlive(&gameObject()))
            transform().SetPosition(destination->position() + offset);
        if (onFinished) onFinished();
        return;
    }
    // Its end signals whoever waits for the card to stop moving (CoThrowFor).
    StartMotion(m_coMove, Tamri::TransformExtension::CoMoveFor(&transform(), destination, duration, offset),
                [self = CardRef(this), onFinished = std::move(onFinished)] {
        // Reached through a reference because the card may be gone when the move ends; onFinished
        // is called even then.
        if (Card* c = self.get()) c->m_hand.m_wakeMove.Notify();
        if (onFinished) onFinished();
    });
}

// The factor is the final scale on all axes, not a multiple of the current one.
void Card::ScaleFor(float factor, float duration) {
    StopMotion(m_coScale);
    if (EndsMotionAtOnce()) {
        if (engine::IsAlive(&gameObject())) transform().localScale = glm::vec3(factor);
        return;
    }
    StartMotion(m_coScale, Tamri::TransformExtension::CoScaleFor(&transform(), factor, duration), {});
}

void Card::ScaleFor(SizeType size, float duration) {
    // The factor is worked out from the card's own rectangle, so without one the size stays
    // unchanged.
    if (!m_rectTransform) return;
    ScaleFor(Defines::Card::Size::GetScale(size, m_rectTransform->rect().w), duration);
}

void Card::RotateFor(glm::vec3 euler, float duration) {
    StopMotion(m_coRotate);
    if (EndsMotionAtOnce()) {
        if (engine::IsAlive(&gameObject())) transform().SetLocalEulerAngles(euler);
        return;
    }
    StartMotion(m_coRotate, Tamri::TransformExtension::CoRotateFor(&transform(), euler, duration), {});
}

void Card::ThrowFor(engine::Transform* destination, glm::vec3 offset, SizeType size, float duration,
                    std::function<void()> onFinished) {
    // Move and scale run side by side for the same duration, but onFinished belongs to the move
    // alone.
    MoveFor(destination, offset, duration, std::move(onFinished));
    ScaleFor(size, duration);
}

engine::Routine Card::CoThrowFor(engine::Transform* destination, SizeType size, float duration,
                                 std::function<void()> onFinished) {
    return CoThrowFor(destination, glm::vec3(0.f), size, duration, std::move(onFinished));
}

// Not a coroutine itself: the throw starts during this call, even if the returned routine is never
// stepped. That routine only waits for the move, not for the scaling.
engine::Routine Card::CoThrowFor(engine::Transform* destination, glm::vec3 offset, SizeType size, float duration,
                                 std::function<void()> onFinished) {
    // Going through a reference turns a destination that no longer exists into null before its
    // transform is read.
    engine::Ref<engine::GameObject> dest(destination ? &destination->gameObject() : nullptr);
    MoveFor(dest ? &dest->transform() : nullptr, offset, duration, std::move(onFinished));
    ScaleFor(size, duration);
    if (!isMoving()) return {}; // ended at once: nothing to wait for
    return CoWaitMove(CardRef(this));
}

// Takes the reference by value, since the routine outlives the call, and tests it at each step so
// that a destroyed card ends the wait. A new move started meanwhile keeps it waiting.
engine::Routine Card::CoWaitMove(CardRef self) {
    while (self && self->isMoving()) co_yield self->m_hand.m_wakeMove.WaitYield(); // the move's end signals
}

} // namespace Pelmora
