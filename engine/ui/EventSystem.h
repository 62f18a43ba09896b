#pragma once
// Pointer and selection events of the UI.
//
// The EventSystem component (one per scene; the most recently enabled one works) reads the
// frame's pointer events from engine::Input in the order they happened (the platform pump and
// tests feed Input the same way), hit-tests the canvases (UISystem::Raycast: the topmost graphic,
// see Canvas.h) and sends notifications to components that implement the handler interfaces
// below, next to engine::Component:
//
//   class Card : public engine::Component, public ui::IPointerClickHandler { ... };
//
// Routing (per pointer, the left mouse button or a touch):
//   enter / exit   to every object on the path from the hit object up to the first ancestor it
//                  shares with the previously hovered one (exits first, deepest first).
//   down           to the first object from the hit object upwards with an IPointerDownHandler;
//                  that object (or the first with an IPointerClickHandler) is the pressed one.
//   drag           the first object upwards with an IDragHandler gets InitializePotentialDrag at
//                  the press, BeginDrag once the pointer moved pixelDragThreshold (10) pixels from
//                  the press position, Drag on every move, EndDrag at the release. When another
//                  object than the pressed one takes the drag, the pressed one gets up and no click.
//   up, click      up to the pressed object; click when the release hits the same object (its
//                  click handler) and no other object took a drag.
//   scroll         the wheel, to the first IScrollHandler upwards from the hit object.
//   select         a press deselects the selected object unless the press lands on it; input
//                  fields select themselves. The selected object gets UpdateSelected every frame.
// Handlers run on the main thread during the EventSystem's update. Positions are screen pixels,
// origin bottom-left, y up.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/ui/Canvas.h"
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace engine::ui {

struct BaseEventData {
    bool used = false;
    void Use() { used = true; }
};

struct PointerEventData : BaseEventData {
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };
    InputButton button = InputButton::Left;
    int pointerId = -1; // -1 the mouse
    glm::vec2 position{0.f};
    glm::vec2 delta{0.f}; // since the previous position
    glm::vec2 pressPosition{0.f};
    glm::vec2 scrollDelta{0.f};
    double clickTime = 0; // unscaled time of the last press
    int clickCount = 0; // presses on the same object in quick succession
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    // Objects involved (valid during a notification).
    GameObject* pointerEnter = nullptr;
    GameObject* pointerPress = nullptr;
    GameObject* rawPointerPress = nullptr;
    GameObject* pointerDrag = nullptr;
    GameObject* lastPress = nullptr;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<GameObject*> hovered;

    bool IsPointerMoving() const { return delta != glm::vec2(0.f); }
    bool IsScrolling() const { return scrollDelta != glm::vec2(0.f); }
};

class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IDropHandler {
public:
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& e) = 0;
};
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& e) = 0;
};
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect(BaseEventData& e) = 0;
};
class IDeselectHandler {
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect(BaseEventData& e) = 0;
};
class IUpdateSelectedHandler {
public:
    virtual ~IUpdateSelectedHandler() = default;
    virtual void OnUpdateSelected(BaseEventData& e) = 0;
};

// Sending a notification to the components of one object.
namespace ExecuteEvents {

// Calls `f(handler)` on every active and enabled component of `go` that implements H, in
// component order; true when there was one.
template<class H, class F> bool Execute(GameObject* go, F&& f) {
    if (!IsAlive(go)) return false;
    std::vector<Ref<Component>> targets;
    for (const auto& c : go->components())
        if (ComponentCast<H>(c.get())) targets.emplace_back(c.get());
    bool any = false;
    for (auto& ref : targets) {
        Component* c = ref.get();
        if (!c || !c->isActiveAndEnabled() || c->isDestroying()) continue;
        f(*ComponentCast<H>(c));
        any = true;
    }
    return any;
}

// True when `go` has an active and enabled component implementing H.
template<class H> bool CanHandle(const GameObject* go) {
    if (!IsAlive(go)) return false;
    for (const auto& c : go->components())
        if (ComponentCast<H>(c.get()) && c->isActiveAndEnabled() && !c->isDestroying()) return true;
    return false;
}

// The first object from `go` upwards that can handle H; none when there is none.
template<class H> GameObject* GetEventHandler(GameObject* go) {
    for (GameObject* g = go; IsAlive(g); g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr)
        if (CanHandle<H>(g)) return g;
    return nullptr;
}

// Executes on the first handler upwards and returns it (none when nobody handled it).
template<class H, class F> GameObject* ExecuteHierarchy(GameObject* go, F&& f) {
    GameObject* h = GetEventHandler<H>(go);
    if (h) Execute<H>(h, f);
    return h;
}

} // namespace ExecuteEvents

class EventSystem : public Component {
public:
    // The event system that routes input: the most recently enabled one. None without one.
    static EventSystem* current();

    int pixelDragThreshold = 10;
    double multiClickTime = 0.3;

    GameObject* currentSelectedGameObject() const { return m_selected.get(); }
    // Deselects the selected object (IDeselectHandler), then selects `go` (ISelectHandler).
    void SetSelectedGameObject(GameObject* go);
    // True while the pointer is over a graphic that takes hits.
    bool IsPointerOverGameObject() const;
    // The mouse pointer's state (as of the last event).
    const PointerEventData& pointerData() const { return m_pointer; }

    // Routes this frame's input (the update step calls it once per frame).
    void Process();

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnUpdate() override;

private:
    void SyncOut();
    void Move(glm::vec2 screen);
    void Press();
    void Release();
    void Drag();
    void Scroll(glm::vec2 delta);
    void EnterExit(GameObject* target);
    void DeselectIfSelectionChanged(GameObject* over);

    PointerEventData m_pointer;
    Ref<GameObject> m_enter, m_press, m_rawPress, m_drag, m_lastPress, m_current, m_pressRaycast;
    std::vector<Ref<GameObject>> m_hovered;
    Ref<GameObject> m_selected;
    bool m_pointerSeen = false;
    bool m_buttonHeld = false;
    bool m_selecting = false;
};

} // namespace engine::ui
