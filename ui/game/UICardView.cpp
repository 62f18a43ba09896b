/*
 * Draws a card as face, back and peek pictures, turns it over, and eases cards into hand and row
 * cells. The rules side drives UICardVisual through the CardVisual overrides: SetAnimatorBool
 * starts a turn, OnUpdate advances it, and EndTurn reports back through Card::FinishOpen. What is
 * visible follows from two values, m_bShownOpen and m_fBackAlpha, so code that changes either must
 * call Apply afterwards. The layouts work in late update through the shared Place and SettleScale,
 * while UIRowTag computes where a row's cards will rest instead of reading where they are now.
 */
#include "ui/game/UICardView.h"

#include <algorithm>
#include <cmath>

#include "engine/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectUtil.h"
#include "game/rules/Defines.h"
#include "ui/game/UiKit.h"

namespace Pelmora {

using engine::ui::Color;

void UICardVisual::Decorate(engine::GameObject& go) {
    go.AddComponent<UICardVisual>();
    go.AddComponent<UICardInput>();
}

void UICardVisual::OnCreate() {
    engine::GameObject* root = UiKit::Stretched(&gameObject(), "Visual");
    m_objRoot = root;
    m_imgPeek = UiKit::Image(root, "Peek", nullptr, glm::vec2(0.f), glm::vec2(0.f), Color::Bytes(250, 246, 232), true);
    m_imgFace = UiKit::Image(root, "Face", nullptr, glm::vec2(0.f), glm::vec2(0.f), Color::White(), true);
    m_imgBack = UiKit::Image(root, "Back", UiKit::CardBack(), glm::vec2(0.f), glm::vec2(0.f), Color::White(), true);
    for (auto* img : {m_imgFace.get(), m_imgBack.get()}) engine::ui::Stretch(*img->rectTransform());
    engine::ui::Stretch(*m_imgPeek->rectTransform(), glm::vec4(-6.f));
    m_imgPeek->gameObject().SetActive(false);
    Apply();
}

// Picks the face picture once. With no Card on the object yet it leaves m_bBound false, so Apply
// and OnUpdate try again later.
void UICardVisual::Bind() {
    if (m_bBound) return;
    const Card* card = gameObject().GetComponent<Card>();
    if (!card) return;
    m_bBound = true;
    // A September animal chosen as double pee keeps its face.
    if (auto* f = m_imgFace.get()) f->sprite = UiKit::CardFace(card->faceID(), card->peeScore());
}

void UICardVisual::Apply() {
    Bind();
    const bool open = m_bShownOpen;
    if (auto* b = m_imgBack.get()) {
        b->gameObject().SetActive(!open);
        b->color = Color(1.f, 1.f, 1.f, m_fBackAlpha);
    }
    // A card seen through (a paid peek) shows its whole face, undimmed, on a plain light backing
    // that tells it from the open cards.
    const bool peek = !open && m_fBackAlpha < 1.f;
    if (auto* b = m_imgBack.get()) b->gameObject().SetActive(!open && !peek);
    if (auto* p = m_imgPeek.get()) p->gameObject().SetActive(peek);
    if (auto* f = m_imgFace.get()) f->gameObject().SetActive(open || peek);
}

// Only the alpha matters here; the three colour parts are dropped.
void UICardVisual::SetBackColor(float, float, float, float a) {
    m_fBackAlpha = std::clamp(a, 0.f, 1.f);
    Apply();
}

void UICardVisual::SetBackShown(bool) {
    // The back follows the face-up state; the end of a turn changes nothing here.
}

void UICardVisual::SetAnimatorEnabled(bool on) {
    CardVisual::SetAnimatorEnabled(on);
    if (!on) m_bTurning = false;
}

void UICardVisual::SetAnimatorBool(int id, bool value) {
    if (id != Defines::Animation::Hash::isOpen()) return;
    Bind();
    m_bTargetOpen = value;
    // OnUpdate carries a turn forward, so a card that is not active and enabled takes its new side
    // at once. A request for the side already shown also ends here, and still runs EndTurn so that
    // FinishOpen is called.
    if (value == m_bShownOpen || Card::instantMotion || !isActiveAndEnabled()) {
        m_bShownOpen = value;
        Apply();
        EndTurn();
        return;
    }
    m_bTurning = true;
    m_fProgress = 0.f;
}

void UICardVisual::EndTurn() {
    // Cleared before FinishOpen, so code reached from there already sees the turn as over.
    m_bTurning = false;
    if (auto* root = m_objRoot.get()) root->transform().localScale = glm::vec3(1.f);
    if (Card* card = gameObject().GetComponent<Card>()) card->FinishOpen();
    else CardVisual::SetAnimatorEnabled(false);
}

void UICardVisual::OnUpdate() {
    // Catches up when the Card was not there yet at OnCreate.
    if (!m_bBound) {
        Bind();
        Apply();
    }
    if (!m_bTurning || !animatorEnabled()) return;
    // At speed 2 a frame of 0.01 s adds 0.01 * 2 / 0.2 = 0.1, so the turn takes ten such frames.
    m_fProgress += static_cast<float>(engine::Time::deltaTime()) * m_fSpeed / TURN_DURATION;
    // The pictures swap at the halfway point, where the card is edge-on and the change is hidden.
    // This test comes before the end test so that one long frame, say from 0.3 to 1.2, still swaps
    // before it finishes.
    if (m_fProgress >= 0.5f && m_bShownOpen != m_bTargetOpen) {
        m_bShownOpen = m_bTargetOpen;
        Apply();
    }
    if (m_fProgress >= 1.f) {
        EndTurn();
        return;
    }
    // The width follows |cos|: 1 at the start, about 0.71 at a quarter, back to 1 at the end. The
    // floor of 0.02 keeps the scale from reaching zero.
    if (auto* root = m_objRoot.get())
        root->transform().localScale =
            glm::vec3(std::max(0.02f, std::fabs(std::cos(m_fProgress * 3.14159265f))), 1.f, 1.f);
}

void UICardInput::OnPointerClick(engine::ui::PointerEventData&) {
    if (Card* card = gameObject().GetComponent<Card>()) card->OnClickCard();
}

namespace {

void Place(engine::Transform& t, glm::vec2 pos, glm::vec2 size, float follow, bool snap) {
    if (auto* rt = dynamic_cast<engine::RectTransform*>(&t)) rt->sizeDelta = size;
    const glm::vec3 now = t.localPosition();
    const glm::vec3 to(pos, 0.f);
    if (snap || Card::instantMotion || follow >= 1.f) {
        t.SetLocalPosition(to);
        return;
    }
    // Makes the easing independent of the frame rate: with follow 0.35, a 1/60 s frame covers 0.35
    // of the way and a 1/30 s frame 1 - 0.65^2 = 0.58, the same as two short ones. Follow values
    // of 1 or more have returned above, so the base stays positive.
    const float k = 1.f - std::pow(1.f - follow, static_cast<float>(engine::Time::deltaTime()) * 60.f);
    glm::vec3 p = now + (to - now) * k;
    // Easing alone would only creep towards the target, so the last half unit is jumped.
    if (glm::length(to - p) < 0.5f) p = to;
    t.SetLocalPosition(p);
}

// A card laid into a cell is sized by the cell: the scale it brought along from where it came
// (a hand, a pile, the draw pile) goes back to 1 once it has landed.
void SettleScale(engine::Transform& t, bool snap) {
    if (t.localScale == glm::vec3(1.f)) return;
    const Card* c = t.gameObject().GetComponent<Card>();
    // A child without a Card, such as the next-card marker, has no move to wait for and is reset
    // at once.
    if (!c || snap || Card::instantMotion || !c->isMoving()) t.localScale = glm::vec3(1.f);
}

} // namespace

void UIHandGrid::Layout(bool snap) {
    const glm::vec2 cell = cellSize();
    if (cell.x <= 0.f || cell.y <= 0.f) return;
    const auto& children = transform().children();
    const int n = static_cast<int>(children.size());
    const float step = cell.x + m_fSpacing;
    for (int i = 0; i < n; ++i) {
        // Centres the row on x = 0: three cells of 50 with spacing 4 land at -54, 0 and 54, two at
        // -27 and 27.
        const float x = (static_cast<float>(i) - static_cast<float>(n - 1) * 0.5f) * step;
        Place(*children[i], glm::vec2(x, 0.f), cell, m_fFollow, snap);
        SettleScale(*children[i], snap);
    }
}

float UICardRow::StepFor(int n) const {
    float step = m_cellSize.x * m_fStep;
    // With the default sizes the wanted step is 54 * 0.55 = 29.7. Twelve cards keep it, as (400 -
    // 54) / 11 = 31.5 is more, but thirteen shrink it to 346 / 12 = 28.8. The lower bound of 2
    // keeps the limit positive when the row is hardly wider than a card.
    if (n > 1) step = std::min(step, std::max(2.f, (m_fMaxWidth - m_cellSize.x) / static_cast<float>(n - 1)));
    return step;
}

void UICardRow::Layout(bool snap) {
    const auto& children = transform().children();
    const int n = static_cast<int>(children.size());
    if (n == 0) return;
    const float step = StepFor(n);
    for (int i = 0; i < n; ++i) {
        engine::Transform& t = *children[i];
        Place(t, glm::vec2(m_cellSize.x * 0.5f + step * static_cast<float>(i), 0.f), m_cellSize, 0.35f, snap);
        SettleScale(t, snap);
    }
}

float UICardRow::cardsRight() const {
    const auto& children = transform().children();
    const int n = static_cast<int>(children.size());
    int last = -1;
    for (int i = 0; i < n; ++i)
        if (children[i]->gameObject().GetComponent<Card>() && !children[i]->gameObject().isDestroying()) last = i;
    if (last < 0) return 0.f;
    // The step uses the full child count because Layout gives non-cards and dying cards a slot
    // too. With defaults, three children and the last one a card, the edge is 54 + 2 * 29.7 =
    // 113.4.
    return m_cellSize.x + StepFor(n) * static_cast<float>(last);
}

void UIRowTag::Place() {
    UICardRow* row = m_row.get();
    engine::RectTransform* rt = gameObject().rectTransform();
    if (!row || !rt) return;
    glm::vec3 corners[4];
    rt->GetWorldCorners(corners);
    const glm::vec3 size = corners[2] - corners[0];
    // Gaps are in canvas units: the root canvas's scale gives them in world units.
    engine::Transform& rowT = row->transform();
    engine::Transform* canvas = rowT.root();
    const float canvasUnit =
        glm::length(canvas->TransformPoint(glm::vec3(1.f, 0.f, 0.f)) - canvas->TransformPoint(glm::vec3(0.f)));
    const float gap = m_fGap * canvasUnit;
    const float half = row->m_cellSize.y * 0.5f;
    glm::vec3 lowerLeft;
    if (m_ePlace == PLACE::AFTER_LAST) {
        lowerLeft = rowT.TransformPoint(glm::vec3(row->cardsRight(), -half, 0.f));
        lowerLeft.x += gap;
    } else {
        lowerLeft = rowT.TransformPoint(glm::vec3(0.f, -half, 0.f));
        // Lowers the tag by its own height as well, so its top edge sits one gap under the cards.
        lowerLeft.y -= gap + size.y;
        for (const auto& before : m_lstBefore) {
            const engine::GameObject* b = before.get();
            const engine::RectTransform* brt = b ? b->rectTransform() : nullptr;
            // Hidden tags take no room, so the visible ones close up.
            if (!brt || !b->activeInHierarchy()) continue;
            glm::vec3 bc[4];
            brt->GetWorldCorners(bc);
            lowerLeft.x += (bc[2].x - bc[0].x) + gap;
        }
    }
    // Moves by the offset between the wanted and present lower-left corners, which works whatever
    // the tag's pivot is.
    rt->SetPosition(rt->position() + (lowerLeft - corners[0]));
}

} // namespace Pelmora
