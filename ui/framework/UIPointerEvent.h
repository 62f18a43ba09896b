#pragma once
// Pointer notifications of the UI toolkit as events the scene binds to.
//
// UIPointerEvent: any object that takes pointer hits; UIButtonEvent: a button that keeps its own
// states and click and raises the four events after them; ScreenLook: a drag pad that scales the
// pointer movement by a sensitivity (nothing consumes the value in this build).
// An event that is none (not bound) is skipped.
#include <memory>

#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/ui/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"

namespace Tamri {

using PointerEvent = std::shared_ptr<engine::ui::Event<>>;

class UIPointerEvent : public engine::Component,
                       public engine::ui::IPointerDownHandler,
                       public engine::ui::IPointerUpHandler,
                       public engine::ui::IPointerEnterHandler,
                       public engine::ui::IPointerExitHandler {
public:
    const PointerEvent& onPointerDown() const { return m_onPointerDown; }
    void onPointerDown(PointerEvent e) { m_onPointerDown = std::move(e); }
    const PointerEvent& onPointerUp() const { return m_onPointerUp; }
    void onPointerUp(PointerEvent e) { m_onPointerUp = std::move(e); }
    const PointerEvent& onPointerEnter() const { return m_onPointerEnter; }
    void onPointerEnter(PointerEvent e) { m_onPointerEnter = std::move(e); }
    const PointerEvent& onPointerExit() const { return m_onPointerExit; }
    void onPointerExit(PointerEvent e) { m_onPointerExit = std::move(e); }

    void OnPointerDown(engine::ui::PointerEventData& e) override;
    void OnPointerUp(engine::ui::PointerEventData& e) override;
    void OnPointerEnter(engine::ui::PointerEventData& e) override;
    void OnPointerExit(engine::ui::PointerEventData& e) override;

private:
    PointerEvent m_onPointerDown, m_onPointerUp, m_onPointerEnter, m_onPointerExit;
};

class UIButtonEvent : public engine::ui::Button {
public:
    const PointerEvent& onPointerDown() const { return m_onPointerDown; }
    void onPointerDown(PointerEvent e) { m_onPointerDown = std::move(e); }
    const PointerEvent& onPointerUp() const { return m_onPointerUp; }
    void onPointerUp(PointerEvent e) { m_onPointerUp = std::move(e); }
    const PointerEvent& onPointerEnter() const { return m_onPointerEnter; }
    void onPointerEnter(PointerEvent e) { m_onPointerEnter = std::move(e); }
    const PointerEvent& onPointerExit() const { return m_onPointerExit; }
    void onPointerExit(PointerEvent e) { m_onPointerExit = std::move(e); }

    void OnPointerDown(engine::ui::PointerEventData& e) override;
    void OnPointerUp(engine::ui::PointerEventData& e) override;
    void OnPointerEnter(engine::ui::PointerEventData& e) override;
    void OnPointerExit(engine::ui::PointerEventData& e) override;

private:
    PointerEvent m_onPointerDown, m_onPointerUp, m_onPointerEnter, m_onPointerExit;
};

class ScreenLook : public engine::Component,
                   public engine::ui::IDragHandler,
                   public engine::ui::IPointerUpHandler,
                   public engine::ui::IPointerDownHandler {
public:
    glm::vec2 Sensitivity{1.f, 1.f};

    glm::vec2 ApplySensitivity(glm::vec2 input) const { return input * Sensitivity; }
    void SetInput(glm::vec2 input) { m_lookInput = ApplySensitivity(input); }
    // The look input worked out last.
    glm::vec2 lookInput() const { return m_lookInput; }

    void OnDrag(engine::ui::PointerEventData& e) override { SetInput(e.delta); }
    void OnPointerUp(engine::ui::PointerEventData&) override { SetInput(glm::vec2(0.f)); }
    void OnPointerDown(engine::ui::PointerEventData& e) override { SetInput(e.delta); }

private:
    glm::vec2 m_lookInput{0.f};
};

} // namespace Tamri
