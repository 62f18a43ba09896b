/*
 * Opens, finds and closes windows by name across a shared list of managers, and keeps a separate
 * registry of popups by name. The static window calls walk the managers in list order and take the
 * first one that can answer, while a manager's own calls work on its window records. Window
 * components hold a reference to the focus window they belong to and pass open, escape and close
 * on to it. Popups are such components too: a static call finds or makes the popup for a name,
 * small handle structs hold its texts and button, and clearing starts from the popup and reaches
 * the handles.
 */
#pragma once
// The framework's second window model: named windows per window manager (made from a template,
// or loaded by managed asset name on first opening), components that live on a focus window, and
// a registry of named popups with a one-button popup on it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/res/Resources.h"
#include "engine/ui/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/CachedMonoBehaviour.h"
#include "framework/Debug.h"
#include "framework/EventEx.h"
#include "framework/TypeName.h"
#include "ui/framework/UIFocusObject.h"

namespace Tamri {

class UIWindowManager : public engine::Component {
public:
    static inline const std::string POPUP_ROOT_TRANSFORM_NAME = "Root_Popup";

    // A window's record. The prefab is shared, whereas the instance is a reference to an object in
    // the scene, so a record can exist before its window has been made.
    class WindowInfo {
    public:
        std::string m_szWindowName;
        std::string m_szResourcePath;
        std::shared_ptr<engine::Prefab> m_prefabResource;
        engine::Ref<engine::GameObject> m_objWindowInstance;
        bool m_bLoadFromAssetManager = false;

        const std::string& Name() const { return m_szWindowName; }
        // A record needs a name and at least one source: a path, a template or an instance already
        // made. A name alone is not enough, because nothing could be opened from it.
        bool IsValid() const {
            return !m_szWindowName.empty() && (!m_szResourcePath.empty() || m_prefabResource || m_objWindowInstance);
        }
        engine::GameObject* GetInstance(engine::Transform* parent, bool bCreate);
        void Clear();
    };

    // A reference to a game object, although the name speaks of a transform.
    engine::Ref<engine::GameObject> m_transRootWindows;
    std::vector<std::shared_ptr<WindowInfo>> m_arrWindowInfos;
    std::map<std::string, std::shared_ptr<WindowInfo>> m_dicWindowInfos;
    // Raw pointers shared by all managers, without ownership. An entry must leave the list before
    // its manager is destroyed, because Open and Find call through it unchecked.
    static inline std::vector<UIWindowManager*> s_listManagers;

    template<class T> static T* Open(const std::string& name) {
        // The loop runs over a copy, so opening a window may add or remove managers without
        // invalidating the iteration.
        const auto managers = s_listManagers;
        // A null from OpenWindow means that this manager showed no window or that the window has
        // no T. Both cases move on to the next manager.
        for (UIWindowManager* m : managers)
            if (T* t = m->OpenWindow<T>(name)) return t;
        Debug::LogErrorFormat("UIWindowManager.Open<{1}>({0}) is failed. '{0}' is not exist window.", name,
                              TypeName<T>());
        return nullptr;
    }
    template<class T> static T* Find(const std::string& name) {
        // Passing false asks for existing instances without creating one. The first instance found
        // ends the search even when it has no T, so null can come back without the error below.
        for (UIWindowManager* m : s_listManagers)
            if (engine::GameObject* go = m->GetWindowInstance(name, false)) return go->GetComponent<T>();
        Debug::LogErrorFormat("UIWindowManager.Find<{1}>({0}) is failed. '{0}' is not exist window.", name,
                              TypeName<T>());
        return nullptr;
    }
    static void Close(const std::string& name);
    static engine::Transform* PopupRootTransform();

    template<class T> T* OpenWindow(const std::string& name) {
        engine::GameObject* go = ShowWindow(name);
        return go ? go->GetComponent<T>() : nullptr;
    }
    bool CloseWindow(const std::string& name);
    std::shared_ptr<WindowInfo> GetWindow(const std::string& name) const;
    engine::GameObject* GetWindowInstance(const std::string& name, bool bCreate);

protected:
    void OnCreate() override;
    void OnDestroyed() override;

private:
    engine::GameObject* ShowWindow(const std::string& name);
};

class UIWindowComponent : public CachedMonoBehaviour {
public:
    engine::Ref<UIFocusWindow> m_focusWindow;

    UIFocusWindow* focusWindow() const { return m_focusWindow.get(); }
    bool isFocused() const { return m_focusWindow && m_focusWindow->isFocused(); }

    virtual void OnFocused() {}
    virtual void OnUnfocused() {}
    virtual void OpenWindow() {
        if (auto* w = m_focusWindow.get()) w->OpenWindow();
    }
    // By default escape closes the focus window directly. It does not go through this component's
    // virtual CloseWindow, so a class that overrides closing must override this as well if escape
    // should run the same steps.
    virtual void EscapeWindow() {
        if (auto* w = m_focusWindow.get()) w->CloseWindow();
    }
    virtual void CloseWindow() {
        if (auto* w = m_focusWindow.get()) w->CloseWindow();
    }

protected:
    void OnCreate() override;
    void OnDestroyed() override;
};

struct UIHandlePopup {
    engine::Ref<engine::ui::Text> m_txtTitle;
    engine::Ref<engine::ui::Text> m_txtMessage;
    void InitUIHandle(const std::string& szTitle, const std::string& szMessage);
    void ClearUIHandle();
};

struct UIHandleButton {
    engine::Ref<engine::ui::Text> m_txtButton;
    engine::Ref<engine::ui::Button> m_btnOK;
    void InitUIHandle(const std::string& szButton, EventEx::On<> onClick);
    void ClearUIHandle();
};

class UIPopup : public UIWindowComponent {
public:
    // Popups by name, as raw pointers the map does not own.
    static inline std::map<std::string, UIPopup*> s_dicPopUp;
    std::string m_szPopupName;
    UIHandlePopup m_uiPopup;

    // The popup registered under the name (placed under the parent and shown), or a new instance
    // of the template registered under it.
    template<class T>
    static T* InitPopup(const std::shared_ptr<engine::Prefab>& prefab, const std::string& name,
                        engine::Transform* parent) {
        UIPopup* popup = InitPopupObject(prefab, name, parent);
        // The name is looked up before the type matters. If the popup under that name is not a T,
        // the result is null although the popup has already been placed and shown.
        return dynamic_cast<T*>(popup);
    }
    static bool IsPopupOpened(const std::string& name);
    static void ClosePopup(const std::string& name);
    // Forgets the registrations only. The popup objects are neither hidden nor destroyed here.
    static void ClearPopup() { s_dicPopUp.clear(); }

    bool isOpened() const { return gameObject().activeSelf(); }
    void ClosePopup();
    // Clears the title and message. A popup with more parts overrides this to clear them too.
    virtual void Clear() { m_uiPopup.ClearUIHandle(); }

protected:
    void OnDestroyed() override;

private:
    static UIPopup* InitPopupObject(const std::shared_ptr<engine::Prefab>& prefab, const std::string& name,
                                    engine::Transform* parent);
};

// A named popup with one button. Its click handler closes it (which clears its texts and
// handlers) and then runs the callback, once per click: setting it up again while it is open
// replaces the earlier handler instead of adding a second one.
class UIPopupSingle : public UIPopup {
public:
    UIHandleButton m_uiButton;

    static UIPopupSingle* CreatePopup(const std::shared_ptr<engine::Prefab>& prefab, engine::Transform* parent,
                                      const std::string& name, const std::string& title, const std::string& message,
                                      EventEx::On<> onClickOk);
    static UIPopupSingle* CreatePopup(const std::shared_ptr<engine::Prefab>& prefab, engine::Transform* parent,
                                      const std::string& name, const std::string& title, const std::string& message,
                                      const std::string& button, EventEx::On<> onClickOk);
    void InitPopupSingle(const std::string& szTitle, const std::string& szMessage, const std::string& szButton,
                         EventEx::On<> callback);
    void OnClickOK(EventEx::On<> onClickOk);
    void Clear() override;
};

} // namespace Tamri
