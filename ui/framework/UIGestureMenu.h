#pragma once
// A swipe detector with up, down, left and right events (one per drag), and an invisible
// pointer target.
#include "engine/Component.h"
#include "engine/ui/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace Tamri {

class UIGestureMenu : public engine::Component,
                      public engine::ui::IPointerDownHandler,
                      public engine::ui::IPointerUpHandler,
                      public engine::ui::IPointerClickHandler,
                      public engine::ui::IBeginDragHandler,
                      public engine::ui::IDragHandler {
public:
    float m_fThreshold = 0.1f;
    bool m_bInverse = true;
    engine::ui::Event<> m_eventBtnDown, m_eventBtnClick, m_eventUp, m_eventDown, m_eventLeft, m_eventRight;
    bool m_bEventInvoked = false;

    void OnPointerDown(engine::ui::PointerEventData&) override { m_eventBtnDown.Invoke(); }
    void OnPointerUp(engine::ui::PointerEventData&) override {}
    void OnPointerClick(engine::ui::PointerEventData&) override { m_eventBtnClick.Invoke(); }
    void OnBeginDrag(engine::ui::PointerEventData&) override { m_bEventInvoked = false; }
    void OnDrag(engine::ui::PointerEventData& e) override;
};

// Draws nothing but still takes pointer hits.
class UIGraphic : public engine::ui::Graphic {
public:
    void SetVerticesDirty() override {}
    void SetMaterialDirty() override {}
    void OnPopulateMesh(engine::ui::VertexHelper& vh) override { vh.Clear(); }
};

} // namespace Tamri
