/*
 * Passes each pointer notification on to the event of the same kind. UIPointerEvent does nothing
 * else with it, while UIButtonEvent lets Button handle it first. Both share Raise, so an unbound
 * event costs only a test.
 */
#include "ui/framework/UIPointerEvent.h"

namespace Tamri {

namespace {
void Raise(const PointerEvent& e) {
    if (e) e->Invoke();
}
} // namespace

void UIPointerEvent::OnPointerDown(engine::ui::PointerEventData&) { Raise(m_onPointerDown); }
void UIPointerEvent::OnPointerUp(engine::ui::PointerEventData&) { Raise(m_onPointerUp); }
void UIPointerEvent::OnPointerEnter(engine::ui::PointerEventData&) { Raise(m_onPointerEnter); }
void UIPointerEvent::OnPointerExit(engine::ui::PointerEventData&) { Raise(m_onPointerExit); }

void UIButtonEvent::OnPointerDown(engine::ui::PointerEventData& e) {
    // This override replaces the button's handler, so without the base call the button would not
    // react to the press itself.
    Button::OnPointerDown(e);
    Raise(m_onPointerDown);
}
void UIButtonEvent::OnPointerUp(engine::ui::PointerEventData& e) {
    Button::OnPointerUp(e);
    Raise(m_onPointerUp);
}
void UIButtonEvent::OnPointerEnter(engine::ui::PointerEventData& e) {
    Button::OnPointerEnter(e);
    Raise(m_onPointerEnter);
}
void UIButtonEvent::OnPointerExit(engine::ui::PointerEventData& e) {
    Button::OnPointerExit(e);
    Raise(m_onPointerExit);
}

} // namespace Tamri
