/*
 * Keeps two separate lists, newest first: back-key receivers and focused windows. Both hold plain
 * pointers, so the disable and destroy callbacks must take each object out before it goes. For
 * windows the list is changed before the unfocus and focus events are sent, so a handler that asks
 * for the focused window already sees the new head.
 */
#include "ui/framework/UIFocusObject.h"

#include <algorithm>

#include "engine/GameObject.h"

namespace Tamri {

namespace {
template<class T> void Erase(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
} // namespace

bool UIFocusObject::ProcessEscapeObjects() {
    // A copy: a handler may enable or disable receivers.
    const std::vector<UIFocusObject*> list = s_lstFocusedUI;
    for (UIFocusObject* obj : list) {
        if (!obj || !obj->onEscapeKey) continue;
        obj->onEscapeKey->Invoke();
        return true;
    }
    return false;
}

bool UIFocusObject::ProcessEscape() {
    if (!onEscapeKey) return false;
    onEscapeKey->Invoke();
    return true;
}

void UIFocusObject::OnFocusedObject(UIFocusObject* obj) {
    if (!obj) return;
    // Erasing first keeps an object in the list at most once; one that is focused again moves to
    // the head.
    Erase(s_lstFocusedUI, obj);
    s_lstFocusedUI.insert(s_lstFocusedUI.begin(), obj);
}

void UIFocusObject::RemoveFocusedObject(UIFocusObject* obj) {
    if (obj) Erase(s_lstFocusedUI, obj);
}

// ---------- UIFocusWindow ----------

bool UIFocusWindow::MakeLastSiblingIfFocused() {
    engine::Transform* parent = transform().parent();
    if (!parent) return true;
    const int index = transform().GetSiblingIndex();
    const int count = parent->childCount();
    // Only active later siblings block the focus. With five children and this one at index 2,
    // inactive siblings at 3 and 4 let it move to the end, while an active one at 4 returns false
    // and leaves the order alone.
    for (int i = index + 1; i < count; ++i)
        if (engine::Transform* t = parent->GetChild(i); t && t->gameObject().activeSelf()) return false;
    if (index + 1 < count) transform().SetAsLastSibling();
    return true;
}

void UIFocusWindow::OnEnabled() {
    if (MakeLastSiblingIfFocused()) OnFocusedWindow(this);
}

// Only drops the pointer; the unfocus events come from OnClosedWindow.
void UIFocusWindow::OnDestroyed() { Erase(s_lstFocusedUI, this); }

void UIFocusWindow::OnFocusedWindow(UIFocusWindow* window) {
    // A window that is already the head returns here, so its focus events are not repeated.
    if (!window || GetFocusedWindow() == window) return;
    UIFocusWindow* previous = GetFocusedWindow();
    Erase(s_lstFocusedUI, window);
    s_lstFocusedUI.insert(s_lstFocusedUI.begin(), window);
    if (previous) previous->OnUnfocused();
    window->OnFocused();
}

void UIFocusWindow::OnClosedWindow(UIFocusWindow* window) {
    if (!window) return;
    const bool wasHead = GetFocusedWindow() == window;
    Erase(s_lstFocusedUI, window);
    // Closing a window below the head moves no focus. With the stack A, B, C, closing B is silent,
    // while closing A unfocuses A and then focuses B.
    if (!wasHead) return;
    window->OnUnfocused();
    if (UIFocusWindow* head = GetFocusedWindow()) head->OnFocused();
}

void UIFocusWindow::OnFocused() {
    onFocused.Call();
    onWindowFocused.Call(this);
}

void UIFocusWindow::OnUnfocused() {
    onUnfocused.Call();
    onWindowUnfocused.Call(this);
}

void UIFocusWindow::OpenWindow() {
    // Has to come before SetActive: OnEnabled then finds no active later sibling and takes the
    // focus. A window that is already active is not enabled again, so it is focused directly.
    transform().SetAsLastSibling();
    if (gameObject().activeSelf()) OnFocusedWindow(this);
    else gameObject().SetActive(true);
}

void UIFocusWindow::CloseWindow() { gameObject().SetActive(false); }

void UIFocusWindow::CloseAllWindow() {
    if (s_lstFocusedUI.empty()) return;
    // Closing a window disables it, which edits the stack through OnClosedWindow, so the loop
    // walks a copy. The IsAlive test covers windows destroyed by handlers along the way.
    const std::vector<UIFocusWindow*> copy = s_lstFocusedUI;
    for (UIFocusWindow* w : copy)
        if (engine::IsAlive(w) && w->m_bCloseAll) w->CloseWindow();
}

} // namespace Tamri
