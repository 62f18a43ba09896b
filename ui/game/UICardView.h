#pragma once
// How a card shows on screen: its face and back pictures with the turning animation (the card's
// CardVisual), the tap that reaches Card::OnClickCard through the toolkit's pointer routing, and
// the two layouts that place the cards of a hand and of a captured-card group.
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "game/rules/Card.h"
#include "game/rules/UserHand.h"

namespace Pelmora {

class UICardVisual : public CardVisual {
public:
    // Seconds of game time a turn takes at turning speed 1.
    static constexpr float TURN_DURATION = 0.2f;

    bool hasBack() const override { return true; }
    void SetBackColor(float r, float g, float b, float a) override;
    void SetBackShown(bool shown) override;
    void SetAnimatorEnabled(bool on) override;
    void SetAnimatorSpeed(float speed) override { m_fSpeed = speed > 0.f ? speed : 1.f; }
    void SetAnimatorBool(int id, bool value) override;

    bool isFaceShown() const { return m_bShownOpen; }
    bool isTurning() const { return m_bTurning; }
    // A face-down card shown through (a paid peek): its face on a plain backing.
    bool isPeekShown() const { return !m_bShownOpen && m_fBackAlpha < 1.f; }
    engine::ui::Image* face() const { return m_imgFace.get(); }
    engine::ui::Image* back() const { return m_imgBack.get(); }

    // Adds the pictures and the tap to a new card object (Card::onDecorate).
    static void Decorate(engine::GameObject& go);

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void Bind();
    void Apply();
    void EndTurn();

    engine::Ref<engine::GameObject> m_objRoot;
    engine::Ref<engine::ui::Image> m_imgFace;
    engine::Ref<engine::ui::Image> m_imgBack;
    engine::Ref<engine::ui::Image> m_imgPeek;
    bool m_bBound = false;
    bool m_bShownOpen = false;
    bool m_bTargetOpen = false;
    bool m_bTurning = false;
    float m_fProgress = 0.f;
    float m_fSpeed = 1.f;
    float m_fBackAlpha = 1.f;
};

// Turns a tap on the card's pictures into the card's click.
class UICardInput : public engine::Component, public engine::ui::IPointerClickHandler {
public:
    void OnPointerClick(engine::ui::PointerEventData& e) override;
};

// The hand's grid: its children (the cards and the next-card marker) in one centred row of cells.
class UIHandGrid : public CardGrid {
public:
    float m_fSpacing = 4.f;
    // Pulls the children to their cells (1: snap; below, a share of the way per frame at 60 fps).
    float m_fFollow = 0.35f;
    // Places every child now.
    void Layout(bool snap);

protected:
    void OnLateUpdate() override { Layout(false); }
};

// A captured-card group's row: its children side by side from the left, overlapping more as the
// row fills so it never grows beyond m_fMaxWidth. Every card is drawn at the row's one cell size:
// whatever scale a card brought along is eased back to 1.
class UICardRow : public engine::Component {
public:
    glm::vec2 m_cellSize{54.f, 86.f};
    float m_fMaxWidth = 400.f;
    float m_fStep = 0.55f; // share of a card's width between neighbours when there is room
    void Layout(bool snap);
    // The row's own x (local units) of the right edge of its last card, where it will rest; the
    // left edge when it holds no card.
    float cardsRight() const;

protected:
    void OnLateUpdate() override { Layout(false); }

private:
    float StepFor(int children) const;
};

// Keeps a small tag (a count badge, a combination mark) beside a captured-card row, where it
// covers no card: after the row's last card (bottom-aligned), or under the row's left end. Tags
// under one row that show at once stand side by side, in the order of m_lstBefore.
class UIRowTag : public engine::Component {
public:
    enum class PLACE { AFTER_LAST, BELOW };
    engine::Ref<UICardRow> m_row;
    PLACE m_ePlace = PLACE::AFTER_LAST;
    float m_fGap = 3.f; // canvas units between the tag and the cards (or the tag before it)
    std::vector<engine::Ref<engine::GameObject>> m_lstBefore;
    void Place();

protected:
    void OnLateUpdate() override { Place(); }
};

} // namespace Pelmora
