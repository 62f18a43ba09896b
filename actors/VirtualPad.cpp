/*
 * Turns pointer presses and drags into a stick input: both run through ApplyPointer, which maps
 * the position into the touch area, and SetInput stores the result and moves the stick image.
 */
#include "actors/VirtualPad.h"

#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectUtil.h"

namespace Tamri {

void VirtualPad::OnStart() {
    if (!m_tranTouchArea) {
        if (auto* image = gameObject().GetComponent<engine::ui::Image>()) m_tranTouchArea = &image->gameObject();
    }
    // Read once, so a later change of the area's size is not followed; until then the size is zero
    // and ApplyPointer ignores the pointer.
    if (engine::GameObject* area = m_tranTouchArea.get())
        if (engine::RectTransform* rt = area->rectTransform()) m_vecTouchAreaSize = rt->sizeDelta;
}

void VirtualPad::OnPointerDown(engine::ui::PointerEventData& e) { ApplyPointer(e); }
void VirtualPad::OnDrag(engine::ui::PointerEventData& e) { ApplyPointer(e); }
void VirtualPad::OnPointerUp(engine::ui::PointerEventData&) { SetInput({0.f, 0.f}); }

void VirtualPad::ApplyPointer(const engine::ui::PointerEventData& e) {
    engine::GameObject* area = m_tranTouchArea.get();
    engine::RectTransform* rt = area ? area->rectTransform() : nullptr;
    if (!rt) return;
    // An area without an extent cannot map the pointer; the input stays as it is.
    if (!(m_vecTouchAreaSize.x != 0.f) || !(m_vecTouchAreaSize.y != 0.f)) return;
    const auto local = engine::ui::ScreenToLocal(*rt, e.position);
    if (!local) return;
    // Maps 0..size to -1..1: in an area 200 wide, a local x of 150 gives 2 * 150 / 200 - 1 = 0.5.
    SetInput({2.f * local->x / m_vecTouchAreaSize.x - 1.f, 2.f * local->y / m_vecTouchAreaSize.y - 1.f});
}

void VirtualPad::SetInput(glm::vec2 posInput) {
    // Only vectors longer than 1 are shortened, so (1, 1) becomes about (0.71, 0.71) and a zero
    // vector is never normalized.
    if (glm::length(posInput) > 1.f) posInput = glm::normalize(posInput);
    m_vecInput = {posInput.x, posInput.y, 0.f};
    if (engine::GameObject* stick = m_tranStick.get())
        if (engine::RectTransform* rt = stick->rectTransform())
            rt->anchoredPosition = {m_vecTouchAreaSize.x / 3.f * posInput.x, m_vecTouchAreaSize.y / 3.f * posInput.y};
}

} // namespace Tamri
