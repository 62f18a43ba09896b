#pragma once
// An on-screen stick: a press or drag in the touch area becomes an input vector within the unit
// circle (x and y in -1..1 across the area when its pivot is at its lower-left corner; z is
// always 0), and the stick image follows it by at most a third of the area's size. A release
// puts both back to zero.
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/EventSystem.h"

namespace Tamri {

class VirtualPad : public engine::Component,
                   public engine::ui::IPointerDownHandler,
                   public engine::ui::IDragHandler,
                   public engine::ui::IPointerUpHandler {
public:
    VirtualPad() = default;

    // Scene set-up: the touch area's rectangle (empty: the image's rectangle on this object,
    // taken when the pad first runs) and the stick image's rectangle (may be empty).
    engine::Ref<engine::GameObject> m_tranTouchArea;
    engine::Ref<engine::GameObject> m_tranStick;

    const glm::vec3& input() const noexcept { return m_vecInput; }
    const glm::vec2& touchAreaSize() const noexcept { return m_vecTouchAreaSize; }
    void SetInput(glm::vec2 posInput);

    void OnDrag(engine::ui::PointerEventData& e) override;
    void OnPointerUp(engine::ui::PointerEventData& e) override;
    void OnPointerDown(engine::ui::PointerEventData& e) override;

protected:
    void OnStart() override;

private:
    void ApplyPointer(const engine::ui::PointerEventData& e);

    glm::vec2 m_vecTouchAreaSize{0.f};
    glm::vec3 m_vecInput{0.f};
};

} // namespace Tamri
