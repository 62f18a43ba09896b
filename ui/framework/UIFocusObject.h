#pragma once
// Back-key receivers and the focus stack of windows.
//
// UIFocusObject: while enabled, an object wants the back key; the most recently enabled receiver
// gets it first (UIEventManager asks ProcessEscapeObjects each time Escape is released). A
// receiver with an escape event takes the key even when nothing is bound to that event.
//
// UIFocusWindow: a stack of focused windows; the head is the focused one. Enabling a window that
// lies under an active later sibling does not focus it.
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/Event.h"
#include "framework/CachedMonoBehaviour.h"
#include "framework/EventEx.h"

namespace Tamri {

class UIFocusObject : public engine::Component {
public:
    // Bound by the scene (for example to a popup's Close); none when the receiver has no event.
    std::optional<engine::ui::Event<>> onEscapeKey;

    // Enabled receivers, the most recently enabled first.
    static inline std::vector<UIFocusObject*> s_lstFocusedUI;

    // Gives the back key to the first receiver (from the head) that has an escape event.
    static bool ProcessEscapeObjects();
    bool ProcessEscape();

    static void OnFocusedObject(UIFocusObject* obj);
    static void RemoveFocusedObject(UIFocusObject* obj);
    static void ClearFocusedObjects() { s_lstFocusedUI.clear(); }
    static UIFocusObject* GetFocusedObject() { return s_lstFocusedUI.empty() ? nullptr : s_lstFocusedUI.front(); }

protected:
    void OnEnabled() override { OnFocusedObject(this); }
    void OnDisabled() override { RemoveFocusedObject(this); }
    void OnDestroyed() override { RemoveFocusedObject(this); }
};

class UIFocusWindow : public CachedMonoBehaviour {
public:
    static inline EventEx::Type<UIFocusWindow*> onWindowFocused;
    static inline EventEx::Type<UIFocusWindow*> onWindowUnfocused;
    EventEx::Type<> onFocused;
    EventEx::Type<> onUnfocused;
    bool m_bCloseAll = true;
    // The focus stack; the head is the focused window.
    static inline std::vector<UIFocusWindow*> s_lstFocusedUI;

    static UIFocusWindow* GetFocusedWindow() { return s_lstFocusedUI.empty() ? nullptr : s_lstFocusedUI.front(); }
    bool isFocused() const { return GetFocusedWindow() == this; }

    void OpenWindow();
    void CloseWindow();
    static void CloseAllWindow();
    static void ClearFocusedUI() { s_lstFocusedUI.clear(); }

    static void OnFocusedWindow(UIFocusWindow* window);
    static void OnClosedWindow(UIFocusWindow* window);
    void OnFocused();
    void OnUnfocused();
    bool MakeLastSiblingIfFocused();

protected:
    void OnEnabled() override;
    void OnDisabled() override { OnClosedWindow(this); }
    void OnDestroyed() override;
};

} // namespace Tamri
