/*
 * Turns a drag into at most one swipe event, picked by the larger axis of the movement since the
 * press; beginning a new drag arms it again.
 */
#include "ui/framework/UIGestureMenu.h"

#include <cmath>

#include "engine/ui/Screen.h"

namespace Tamri {

void UIGestureMenu::OnDrag(engine::ui::PointerEventData& e) {
    if (m_bEventInvoked) return;
    const glm::vec2 d = e.position - e.pressPosition;
    const float h = static_cast<float>(engine::ui::Screen::height());
    if (h <= 0.f) return;
    const float sign = m_bInverse ? -1.f : 1.f;
    engine::ui::Event<>* fire = nullptr;
    if (std::fabs(d.y) > std::fabs(d.x)) {
        // At height 1000, threshold 0.1 and m_bInverse set, a movement of +150 in y gives -0.15
        // and fires m_eventDown.
        const float a = sign * d.y / h;
        if (a > m_fThreshold) fire = &m_eventUp;
        else if (a < -m_fThreshold) fire = &m_eventDown;
    } else {
        // Horizontal swipes are measured against the screen height as well.
        const float a = sign * d.x / h;
        if (a > m_fThreshold) fire = &m_eventRight;
        else if (a < -m_fThreshold) fire = &m_eventLeft;
    }
    if (!fire) return;
    m_bEventInvoked = true;
    fire->Invoke();
}

} // namespace Tamri
