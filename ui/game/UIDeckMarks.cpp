/*
 * Keeps the marks and badges of a player's captured cards in step with what one calculator has
 * made. Each component subscribes to the shared Calculator::onChangedCombiInfos in OnStart, then
 * calls its own handler once to pick up the current state, and unsubscribes when destroyed. The
 * handler goes through Lookup, which drops events of other calculators, and shows or hides the
 * mark or badge from the result. Placing beside a card is left to a routine that first yields
 * once. The calculator and the combination must be set before OnStart, or the component never
 * subscribes.
 */
#include "ui/game/UIDeckMarks.h"

#include "game/rules/CardGroup.h"
#include "ui/game/UICardView.h"

namespace Pelmora {

using Tamri::EventEx::Bind;

namespace {

// The calculator's made combination of that name, when the event is about this calculator.
bool Lookup(Calculator* own, const CombinationPtr& combi, Calculator* calculator, CombiInfoPtr* found) {
    if (!engine::IsAlive(own) || !combi || calculator != own) return false;
    *found = own->GetCombiInfo(combi->name());
    return true;
}

// The card rectangle's corners in world space: bottom-left, top-left, top-right, bottom-right.
bool CardCorners(Card* card, glm::vec3 out[4]) {
    if (!engine::IsAlive(card)) return false;
    engine::RectTransform* rt = card->rectTransform();
    if (!rt) rt = card->gameObject().rectTransform();
    if (!rt) return false;
    rt->GetWorldCorners(out);
    return true;
}

} // namespace

// ---------------------------------------------------------------- held-combination mark (the bak mark)

void UIHeldCombiMark::OnStart() {
    // Combinations made before the subscription raise no event here, so the handler is called by
    // hand. It gets a null card, so a combination mark is shown but not moved.
    if (!m_calculator || !m_combiToCheck) return;
    Calculator::onChangedCombiInfos.Add(Bind<&UIHeldCombiMark::OnChangedCombiInfos>(this));
    Calculator* c = m_calculator.get();
    OnChangedCombiInfos(c, &c->combiInfos(), nullptr);
}

void UIHeldCombiMark::OnDestroyed() {
    // The event is static and outlives this component, so a binding left in it would point at a
    // destroyed object.
    Calculator::onChangedCombiInfos.Delete(Bind<&UIHeldCombiMark::OnChangedCombiInfos>(this));
}

void UIHeldCombiMark::ShowMark(bool bShow) {
    engine::GameObject* o = m_objMark.get();
    if (!o) return;
    // Read before SetActive, since afterwards a newly shown mark could not be told from one that
    // was already visible.
    const bool appears = bShow && !o->activeSelf();
    o->SetActive(bShow);
    // What is kept beside a row takes its place now rather than from the next frame on.
    if (appears)
        for (UIRowTag* tag : o->GetComponentsInChildren<UIRowTag>()) tag->Place();
}

void UIHeldCombiMark::OnChangedCombiInfos(Calculator* calculator, const CombiList*, Card* card) {
    CombiInfoPtr info;
    if (!Lookup(m_calculator.get(), m_combiToCheck, calculator, &info)) return;
    ShowMark(info != nullptr);
    OnMarkUpdated(info, card);
}

// Empty by default: a bak mark needs nothing beyond being shown or hidden.
void UIHeldCombiMark::OnMarkUpdated(const CombiInfoPtr&, Card*) {}

// ---------------------------------------------------------------- card counter

engine::RectTransform* UICardCounter::rectTransform() {
    if (!m_rectTransform) {
        m_rectTransform = gameObject().rectTransform();
        // With this pivot, SetPosition puts the badge's bottom-right corner on the given point. It
        // is set once, when the rectangle is first found.
        if (m_rectTransform) m_rectTransform->pivot = glm::vec2(1.f, 0.f);
    }
    return m_rectTransform;
}

void UICardCounter::OnStart() {
    // The badge starts hidden, and the handler shows it once there is a number to display. The
    // subscription does not depend on the object being active.
    gameObject().SetActive(false);
    if (!m_calculator || !m_combiToCheck) return;
    Calculator::onChangedCombiInfos.Add(Bind<&UICardCounter::OnChangedCombiInfos>(this));
    Calculator* c = m_calculator.get();
    OnChangedCombiInfos(c, &c->combiInfos(), nullptr);
}

void UICardCounter::OnDestroyed() {
    Calculator::onChangedCombiInfos.Delete(Bind<&UICardCounter::OnChangedCombiInfos>(this));
}

void UICardCounter::OnChangedCombiInfos(Calculator* calculator, const CombiList*, Card* card) {
    CombiInfoPtr info;
    if (!Lookup(m_calculator.get(), m_combiToCheck, calculator, &info)) return;
    // The cast of a null info is null too, so one test covers both a combination that is not held
    // and one that keeps no card count.
    auto* counted = dynamic_cast<CombiCountInfo*>(info.get());
    if (!counted || !counted->cards()) {
        gameObject().SetActive(false);
        return;
    }
    const CardList& cards = *counted->cards();
    // Without an event card, as in the call from OnStart, the badge goes to the last counted card.
    Card* target = card ? card : (cards.empty() ? nullptr : cards.back().get());
    int number = 0;
    bool scores = false;
    // A score wins over a count: with score 2 and six cards the badge reads 2. With score 0, three
    // cards outside a pee group read 3, and a single card hides the badge.
    if (counted->score() > 0) {
        number = counted->score();
        scores = true;
    } else if (counted->cardCount() >= 2) {
        const CardGroup* group = calculator->group();
        number = group && group->IsGroupType(Card::TYPE::PEE_A) ? CombiCount::GetPeeScore(&cards)
                                                                : static_cast<int>(cards.size());
    } else {
        gameObject().SetActive(false);
        return;
    }
    gameObject().SetActive(true);
    // A badge kept beside a row takes its place now: its own late update places it only from
    // the next frame, and this frame would show it where it last was (or was made).
    if (UIRowTag* tag = gameObject().GetComponent<UIRowTag>()) tag->Place();
    const auto& sprite = scores ? m_spriteGetScore : m_spriteNoScore;
    if (engine::ui::Image* bg = m_imgBackground.get()) {
        // Without a sprite the background is tinted instead: white behind black text when scoring,
        // black behind white text when not.
        if (sprite) bg->sprite = sprite;
        else bg->color = scores ? engine::ui::Color::White() : engine::ui::Color::Black();
    }
    if (engine::ui::Text* t = m_txtCounter.get()) {
        t->text = std::to_string(number);
        t->color = scores ? engine::ui::Color::Black() : engine::ui::Color::White();
    }
    if (target) StartRoutine(CoSetPosition(CardRef(target)));
}

engine::Routine UICardCounter::CoSetPosition(CardRef target) {
    if (!target) co_return;
    // Waits before measuring, so that a card that has just joined its group can be laid out first.
    // The card may be gone by then, which CardCorners checks again.
    co_yield nullptr;
    glm::vec3 corners[4];
    if (!CardCorners(target.get(), corners)) co_return;
    if (engine::RectTransform* rt = rectTransform()) rt->SetPosition(corners[3]);
}

// ---------------------------------------------------------------- combination mark

engine::RectTransform* UICombiMark::rectTransform() {
    if (!m_rectTransform && m_objMark) {
        m_rectTransform = m_objMark->rectTransform();
        // The pivot is the middle of the left edge, so CoSetPosition puts that point on the card's
        // bottom-left corner.
        if (m_rectTransform) m_rectTransform->pivot = glm::vec2(0.f, 0.5f);
    }
    return m_rectTransform;
}

void UICombiMark::OnMarkUpdated(const CombiInfoPtr& info, Card* card) {
    // A change caused by a card outside the combination leaves the mark where it is.
    if (info && card && CardExtension::IsCardContains(info->cards(), card)) StartRoutine(CoSetPosition(CardRef(card)));
}

engine::Routine UICombiMark::CoSetPosition(CardRef target) {
    if (!target) co_return;
    co_yield nullptr;
    glm::vec3 corners[4];
    if (!CardCorners(target.get(), corners)) co_return;
    if (engine::RectTransform* rt = rectTransform()) rt->SetPosition(corners[0]);
}

} // namespace Pelmora
