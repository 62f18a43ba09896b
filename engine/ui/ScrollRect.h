#pragma once
// A scroll view: the content rectangle moves inside a viewport by dragging, the mouse wheel and
// code. Put a RectMask on the viewport to clip the content. The content should be a child of the
// viewport (its anchoredPosition is what moves). Movement runs on real time.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Rect.h"
#include <glm/glm.hpp>

namespace engine::ui {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<GameObject> content;
    Ref<GameObject> viewport; // none: this object
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f; // seconds to come back
    bool inertia = true;
    float decelerationRate = 0.135f; // velocity left after one second
    float scrollSensitivity = 30.f; // pixels per wheel step
    Event<glm::vec2> onValueChanged; // the normalised position

    glm::vec2 velocity() const { return m_velocity; }
    void SetVelocity(glm::vec2 v) { m_velocity = v; }
    void StopMovement() { m_velocity = glm::vec2(0.f); }
    bool isDragging() const { return m_dragging; }

    // 0 at the left / bottom end, 1 at the right / top end of the content.
    glm::vec2 normalizedPosition();
    void SetNormalizedPosition(glm::vec2 p);
    float horizontalNormalizedPosition() { return normalizedPosition().x; }
    float verticalNormalizedPosition() { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPositionAxis(v, 0); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPositionAxis(v, 1); }
    void SetNormalizedPositionAxis(float v, int axis);

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;

protected:
    void OnDisabled() override;
    void OnLateUpdate() override;

private:
    RectTransform* Content() const;
    RectTransform* View() const;
    // Content bounds and view bounds in the viewport's local space.
    bool Bounds(Rect& content, Rect& view) const;
    glm::vec2 CalculateOffset(glm::vec2 delta) const;
    void SetContentAnchoredPosition(glm::vec2 p);
    void Notify();

    glm::vec2 m_velocity{0.f};
    bool m_dragging = false;
    glm::vec2 m_pointerStart{0.f};
    glm::vec2 m_contentStart{0.f};
    glm::vec2 m_prevPosition{0.f};
    glm::vec2 m_lastNotified{0.f};
    bool m_seen = false; // the first position is only recorded
};

} // namespace engine::ui
