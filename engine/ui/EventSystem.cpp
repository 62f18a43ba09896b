/*
 * Turns the frame's pointer events into handler calls on game objects. Process updates the layout,
 * then lets Move hit-test and update the hover state before Press or Release acts on the object
 * found; Move also runs Drag while the button is held. State that lasts between events is kept in
 * Ref members, because a handler may destroy objects. SyncOut copies those into the raw pointers
 * of m_pointer, the data that pointer handlers receive, so it runs again right before each such
 * call.
 */
#include "engine/ui/EventSystem.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include <algorithm>

namespace engine::ui {

namespace {
// Enabled systems in the order they were enabled; the last one is current. When A and then B are
// enabled, B routes input, and disabling B hands it back to A.
std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> s;
    return s;
}

GameObject* ParentOf(GameObject* g) {
    return (g && g->transform().parent()) ? &g->transform().parent()->gameObject() : nullptr;
}

// The nearest shared ancestor, which can be `a` or `b` itself. For a panel and a button inside it
// the result is the panel, so moving between the two neither exits nor enters the panel again.
GameObject* CommonRoot(GameObject* a, GameObject* b) {
    if (!a || !b) return nullptr;
    for (GameObject* x = a; x; x = ParentOf(x))
        for (GameObject* y = b; y; y = ParentOf(y))
            if (x == y) return x;
    return nullptr;
}
} // namespace

EventSystem* EventSystem::current() {
    auto& s = Systems();
    return s.empty() ? nullptr : s.back();
}

void EventSystem::OnEnabled() {
    auto& s = Systems();
    // Removing first keeps one entry per system and moves a re-enabled one to the end.
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    s.push_back(this);
    UISystem::EnsureInstalled();
}

void EventSystem::OnDisabled() {
    auto& s = Systems();
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
}

void EventSystem::OnUpdate() {
    // With several systems enabled, only one may route; otherwise each input event would be
    // delivered more than once.
    if (current() == this) Process();
}

void EventSystem::SyncOut() {
    m_pointer.pointerEnter = m_enter.get();
    m_pointer.pointerPress = m_press.get();
    m_pointer.rawPointerPress = m_rawPress.get();
    m_pointer.pointerDrag = m_drag.get();
    m_pointer.lastPress = m_lastPress.get();
    // The raycast results hold raw pointers, so the matching Ref tells whether the object still
    // lives; if not, the whole result is reset.
    if (!IsAlive(m_pointer.pointerCurrentRaycast.gameObject) || !m_current) m_pointer.pointerCurrentRaycast = {};
    if (!m_pressRaycast) m_pointer.pointerPressRaycast = {};
    m_pointer.hovered.clear();
    for (auto& h : m_hovered)
        if (h) m_pointer.hovered.push_back(h.get());
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
    if (m_selecting) return; // a select or deselect handler asking again
    if (m_selected.get() == go) return;
    m_selecting = true;
    struct Done { // also when a handler throws
        bool& flag;
        ~Done() { flag = false; }
    } done{m_selecting};
    BaseEventData e;
    GameObject* old = m_selected.get();
    // Cleared before the call, so OnDeselect already sees nothing selected.
    m_selected = nullptr;
    if (old) ExecuteEvents::Execute<IDeselectHandler>(old, [&](IDeselectHandler& h) { h.OnDeselect(e); });
    m_selected = go;
    if (go) ExecuteEvents::Execute<ISelectHandler>(go, [&](ISelectHandler& h) { h.OnSelect(e); });
}

// Casts again at the last known position instead of using m_current; false until a first pointer
// event has given a position.
bool EventSystem::IsPointerOverGameObject() const {
    return m_pointerSeen && UISystem::Raycast(m_pointer.position).valid();
}

void EventSystem::EnterExit(GameObject* target) {
    SyncOut();
    GameObject* enter = m_enter.get();
    if (!target || !enter) {
        // Everything hovered is left, the deepest object first.
        std::vector<Ref<GameObject>> order;
        // The path upwards comes first, then hovered objects no longer on it, such as ones whose
        // parent changed since they were entered.
        for (GameObject* t = enter; t; t = ParentOf(t)) order.emplace_back(t);
        for (auto& h : m_hovered)
            if (h && std::find(order.begin(), order.end(), h) == order.end()) order.push_back(h);
        m_hovered.clear();
        for (auto& h : order)
            if (h)
                ExecuteEvents::Execute<IPointerExitHandler>(h.get(), [&](IPointerExitHandler& x) {
                    SyncOut();
                    x.OnPointerExit(m_pointer);
                });
        if (!target) {
            m_enter = nullptr;
            SyncOut();
            return;
        }
    }
    if (enter == target && target) return;
    // Null when nothing was hovered before, so the enter loop below then runs up to the top of the
    // hierarchy.
    GameObject* root = CommonRoot(enter, target);
    if (enter) {
        for (GameObject* t = enter; t && t != root; t = ParentOf(t)) {
            ExecuteEvents::Execute<IPointerExitHandler>(t, [&](IPointerExitHandler& x) {
                SyncOut();
                x.OnPointerExit(m_pointer);
            });
            // Dead references are dropped along with `t`.
            m_hovered.erase(std::remove_if(m_hovered.begin(), m_hovered.end(),
                                           [&](const Ref<GameObject>& r) { return r.get() == t || !r; }),
                            m_hovered.end());
        }
    }
    m_enter = target;
    for (GameObject* t = target; t && t != root; t = ParentOf(t)) {
        Ref<GameObject> keep(t);
        m_hovered.push_back(keep);
        ExecuteEvents::Execute<IPointerEnterHandler>(t, [&](IPointerEnterHandler& x) {
            SyncOut();
            x.OnPointerEnter(m_pointer);
        });
        // The handler destroyed `t`, so its parent can no longer be asked for.
        if (!keep) break;
    }
    SyncOut();
}

void EventSystem::Move(glm::vec2 screen) {
    // The first event has no previous position, so its delta is zero rather than a jump from the
    // origin.
    m_pointer.delta = m_pointerSeen ? screen - m_pointer.position : glm::vec2(0.f);
    m_pointer.position = screen;
    m_pointerSeen = true;
    m_pointer.pointerCurrentRaycast = UISystem::Raycast(screen);
    m_current = m_pointer.pointerCurrentRaycast.gameObject;
    EnterExit(m_current.get());
    if (m_buttonHeld && m_pointer.delta != glm::vec2(0.f)) Drag();
}

// Looks upwards from `over`, so pressing a child of the selected object keeps the selection.
// Otherwise it only clears the selection, also when nothing was hit; selecting the new object is
// left to handlers.
void EventSystem::DeselectIfSelectionChanged(GameObject* over) {
    GameObject* sel = ExecuteEvents::GetEventHandler<ISelectHandler>(over);
    if (sel != m_selected.get()) SetSelectedGameObject(nullptr);
}

void EventSystem::Press() {
    m_buttonHeld = true;
    m_pointer.used = false;
    m_pointer.eligibleForClick = true;
    m_pointer.delta = glm::vec2(0.f);
    m_pointer.dragging = false;
    m_pointer.useDragThreshold = true;
    m_pointer.pressPosition = m_pointer.position;
    m_pointer.pointerPressRaycast = m_pointer.pointerCurrentRaycast;
    m_pressRaycast = m_pointer.pointerPressRaycast.gameObject;
    GameObject* over = m_current.get();
    DeselectIfSelectionChanged(over);
    SyncOut();
    // The pressed object and the click count are set after this call, so OnPointerDown still sees
    // the previous count and no pointerPress.
    GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over, [&](IPointerDownHandler& h) {
        SyncOut();
        h.OnPointerDown(m_pointer);
    });
    if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    const double now = Time::unscaledTime();
    // The gap is measured from the previous press, not the first. With multiClickTime 0.3, presses
    // on one object at 1.0, 1.2 and 1.6 s count 1, 2 and 1.
    if (pressed && pressed == m_lastPress.get() && now - m_pointer.clickTime < multiClickTime) ++m_pointer.clickCount;
    else m_pointer.clickCount = 1;
    m_pointer.clickTime = now;
    m_press = pressed;
    m_rawPress = over;
    m_lastPress = pressed;
    // May be an ancestor of the pressed object, for example a draggable list around a button.
    m_drag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
    SyncOut();
    // A handler can clear useDragThreshold here to make the drag begin with the first movement;
    // each press sets it again.
    if (m_drag)
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(m_drag.get(), [&](IInitializePotentialDragHandler& h) {
            SyncOut();
            h.OnInitializePotentialDrag(m_pointer);
        });
    SyncOut();
}

void EventSystem::Drag() {
    if (!m_drag) return;
    SyncOut();
    if (!m_pointer.dragging) {
        // Measured from the press position, not per event. With a threshold of 10 and a press at
        // (100, 100), the drag begins at (106, 108), exactly 10 away, but not at (106, 107).
        const bool far = !m_pointer.useDragThreshold || glm::length(m_pointer.position - m_pointer.pressPosition) >=
                                                            static_cast<float>(pixelDragThreshold);
        if (!far) return;
        ExecuteEvents::Execute<IBeginDragHandler>(m_drag.get(), [&](IBeginDragHandler& h) {
            SyncOut();
            h.OnBeginDrag(m_pointer);
        });
        // Set after the call, so OnBeginDrag still sees `dragging` false.
        m_pointer.dragging = true;
    }
    // Another object takes the drag, so the press ends here and Release finds nothing to click.
    // When both are the same object, the click stays possible even after a drag.
    if (m_press.get() != m_drag.get()) {
        if (m_press)
            ExecuteEvents::Execute<IPointerUpHandler>(m_press.get(), [&](IPointerUpHandler& h) {
                SyncOut();
                h.OnPointerUp(m_pointer);
            });
        m_pointer.eligibleForClick = false;
        m_press = nullptr;
        m_rawPress = nullptr;
    }
    if (m_drag)
        ExecuteEvents::Execute<IDragHandler>(m_drag.get(), [&](IDragHandler& h) {
            SyncOut();
            h.OnDrag(m_pointer);
        });
    SyncOut();
}

void EventSystem::Release() {
    m_buttonHeld = false;
    GameObject* over = m_current.get();
    SyncOut();
    if (m_press)
        ExecuteEvents::Execute<IPointerUpHandler>(m_press.get(), [&](IPointerUpHandler& h) {
            SyncOut();
            h.OnPointerUp(m_pointer);
        });
    GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    // A click takes precedence over a drop: an object dragged and released over itself, if it also
    // handles clicks, gets the click and no OnDrop is sent.
    if (m_press && m_press.get() == clickHandler && m_pointer.eligibleForClick) {
        ExecuteEvents::Execute<IPointerClickHandler>(m_press.get(), [&](IPointerClickHandler& h) {
            SyncOut();
            h.OnPointerClick(m_pointer);
        });
    } else if (m_drag && m_pointer.dragging) {
        ExecuteEvents::ExecuteHierarchy<IDropHandler>(over, [&](IDropHandler& h) {
            SyncOut();
            h.OnDrop(m_pointer);
        });
    }
    m_pointer.eligibleForClick = false;
    m_press = nullptr;
    m_rawPress = nullptr;
    // OnEndDrag comes last, after any drop, and still sees `dragging` and pointerDrag, while the
    // pressed object is already cleared.
    if (m_drag && m_pointer.dragging)
        ExecuteEvents::Execute<IEndDragHandler>(m_drag.get(), [&](IEndDragHandler& h) {
            SyncOut();
            h.OnEndDrag(m_pointer);
        });
    m_pointer.dragging = false;
    m_drag = nullptr;
    SyncOut();
    // The object under the pointer may have changed while it was held.
    if (m_current.get() != m_enter.get()) {
        // Leaving everything first means that ancestors shared by the old and new object also get
        // an exit and a fresh enter.
        EnterExit(nullptr);
        EnterExit(m_current.get());
    }
}

void EventSystem::Scroll(glm::vec2 delta) {
    m_pointer.scrollDelta = delta;
    // A scroll event does not go through Move once the pointer is known, so the object under it is
    // looked up anew.
    GameObject* over = UISystem::Raycast(m_pointer.position).gameObject;
    SyncOut();
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(over, [&](IScrollHandler& h) {
        SyncOut();
        h.OnScroll(m_pointer);
    });
    // Reset so that IsScrolling holds only during the notification.
    m_pointer.scrollDelta = glm::vec2(0.f);
}

void EventSystem::Process() {
    // Must come before the hit tests, which would otherwise use last frame's layout.
    UISystem::UpdateLayout();
    const float screenH = UISystem::screenSize().y;
    // Window y runs down, screen y up: with a height of 600, window y 10 becomes 590.
    auto toScreen = [screenH](glm::vec2 window) { return glm::vec2(window.x, screenH - window.y); };
    const auto events = Input::pointerEvents(); // a copy: handlers may inject more
    bool moved = false;
    for (const PointerEvent& e : events) {
        switch (e.kind) {
        case PointerEvent::Kind::Move:
            Move(toScreen(e.position));
            moved = true;
            break;
        case PointerEvent::Kind::Down:
            if (e.button != 0) break;
            // Moving first makes m_current the object at the event's own position, even when no
            // Move event came before it.
            Move(toScreen(e.position));
            moved = true;
            if (!m_buttonHeld) Press();
            break;
        case PointerEvent::Kind::Up:
            if (e.button != 0) break;
            Move(toScreen(e.position));
            moved = true;
            // An Up without a routed press is ignored, as is a second Down while the button is
            // held.
            if (m_buttonHeld) Release();
            break;
        case PointerEvent::Kind::Scroll:
            if (!m_pointerSeen) Move(toScreen(e.position));
            Scroll(e.scroll);
            break;
        }
    }
    // Things may have moved under a pointer that stood still.
    if (!moved && m_pointerSeen) {
        // An object that slid under the resting pointer is entered here; the zero delta keeps this
        // from counting as movement.
        m_pointer.pointerCurrentRaycast = UISystem::Raycast(m_pointer.position);
        m_current = m_pointer.pointerCurrentRaycast.gameObject;
        m_pointer.delta = glm::vec2(0.f);
        EnterExit(m_current.get());
    }
    if (m_selected) {
        BaseEventData e;
        ExecuteEvents::Execute<IUpdateSelectedHandler>(m_selected.get(),
                                                       [&](IUpdateSelectedHandler& h) { h.OnUpdateSelected(e); });
    }
    SyncOut();
}

} // namespace engine::ui
