/*
 * Shows and hides windows by name and keeps reusable popups by name. Each manager maps names to
 * WindowInfo records, which load a prefab and instantiate it on first use, and the static Close
 * and PopupRootTransform search the managers, the latest created first. UIWindowComponent links a
 * component to its window's focus events. The popup classes at the end keep their instances in
 * s_dicPopUp, hide them on closing and fill them again on the next opening.
 */
#include "ui/framework/UIWindowManager.h"

#include <algorithm>

#include "data/AssetManager.h"
#include "ui/framework/UILocalizedText.h"

namespace Tamri {

// ---------- WindowInfo ----------

engine::GameObject* UIWindowManager::WindowInfo::GetInstance(engine::Transform* parent, bool bCreate) {
    // With bCreate false this only looks: nothing is loaded or instantiated, and the result may be
    // none.
    if (m_objWindowInstance || !bCreate) return m_objWindowInstance.get();
    if (!m_prefabResource) {
        if (m_szResourcePath.empty()) {
            Debug::LogErrorFormat(
                "WindowInfo(name = '{0}', resource = null).GetInstance() is failed. resource path is empty.",
                m_szWindowName);
            return nullptr;
        }
        m_prefabResource = AssetManager::LoadAsset<engine::Prefab>(m_szResourcePath);
        if (!m_prefabResource) {
            Debug::LogErrorFormat(
                "WindowInfo(name = '{0}', resource = '{1}').GetInstance() is failed. '{1}' is not exist resource.",
                m_szWindowName, m_szResourcePath);
            return nullptr;
        }
        // Marks the prefab as one that Clear must unload; a prefab assigned directly is left alone
        // there.
        m_bLoadFromAssetManager = true;
    }
    engine::GameObject* go = m_prefabResource->Instantiate(parent);
    m_objWindowInstance = go;
    return go;
}

void UIWindowManager::WindowInfo::Clear() {
    if (m_bLoadFromAssetManager) {
        // The reference to the prefab is dropped before the asset is unloaded.
        m_prefabResource.reset();
        AssetManager::Unload(m_szResourcePath);
        m_bLoadFromAssetManager = false;
    }
    // Only the reference goes; the window object is not destroyed here.
    m_objWindowInstance = nullptr;
}

// ---------- UIWindowManager ----------

void UIWindowManager::OnCreate() {
    m_dicWindowInfos.clear();
    // Of two valid records with the same name the later one wins.
    for (const auto& info : m_arrWindowInfos)
        if (info && info->IsValid()) m_dicWindowInfos[info->Name()] = info;
    // Front insertion lets the newest manager answer first in Close and PopupRootTransform.
    s_listManagers.insert(s_listManagers.begin(), this);
}

void UIWindowManager::OnDestroyed() {
    for (auto& [name, info] : m_dicWindowInfos)
        if (info) info->Clear();
    s_listManagers.erase(std::remove(s_listManagers.begin(), s_listManagers.end(), this), s_listManagers.end());
}

std::shared_ptr<UIWindowManager::WindowInfo> UIWindowManager::GetWindow(const std::string& name) const {
    auto it = m_dicWindowInfos.find(name);
    return it == m_dicWindowInfos.end() ? nullptr : it->second;
}

engine::GameObject* UIWindowManager::GetWindowInstance(const std::string& name, bool bCreate) {
    auto info = GetWindow(name);
    if (!info) return nullptr;
    // Without a root the window is instantiated with no parent.
    engine::Transform* parent = m_transRootWindows ? &m_transRootWindows->transform() : nullptr;
    return info->GetInstance(parent, bCreate);
}

engine::GameObject* UIWindowManager::ShowWindow(const std::string& name) {
    engine::GameObject* go = GetWindowInstance(name, true);
    if (!go) return nullptr;
    // A window with a UIFocusWindow opens through it; any other is made the last sibling and
    // activated.
    if (auto* fw = go->GetComponent<UIFocusWindow>()) {
        fw->OpenWindow();
    } else {
        go->transform().SetAsLastSibling();
        go->SetActive(true);
    }
    return go;
}

bool UIWindowManager::CloseWindow(const std::string& name) {
    engine::GameObject* go = GetWindowInstance(name, false);
    // An inactive window counts as not closed, so Close goes on to the next manager.
    if (!go || !go->activeSelf()) return false;
    go->SetActive(false);
    return true;
}

void UIWindowManager::Close(const std::string& name) {
    // The loop walks a copy, so a change to s_listManagers while a window closes does not
    // invalidate its iterators.
    const auto managers = s_listManagers;
    for (UIWindowManager* m : managers)
        if (m->CloseWindow(name)) return;
}

engine::Transform* UIWindowManager::PopupRootTransform() {
    for (UIWindowManager* m : s_listManagers)
        if (m->m_transRootWindows && m->m_transRootWindows->name() == POPUP_ROOT_TRANSFORM_NAME)
            return &m->m_transRootWindows->transform();
    return nullptr;
}

// ---------- UIWindowComponent ----------

void UIWindowComponent::OnCreate() {
    if (!m_focusWindow) m_focusWindow = gameObject().GetComponent<UIFocusWindow>();
    if (auto* w = m_focusWindow.get()) {
        w->onFocused.Add(EventEx::Bind<&UIWindowComponent::OnFocused>(this));
        w->onUnfocused.Add(EventEx::Bind<&UIWindowComponent::OnUnfocused>(this));
        // A window focused before these handlers were added has already raised its event, so the
        // component is told here.
        if (w->isFocused()) OnFocused();
    }
}

void UIWindowComponent::OnDestroyed() {
    if (auto* w = m_focusWindow.get()) {
        w->onFocused.Delete(EventEx::Bind<&UIWindowComponent::OnFocused>(this));
        w->onUnfocused.Delete(EventEx::Bind<&UIWindowComponent::OnUnfocused>(this));
    }
}

// ---------- handles ----------

void UIHandlePopup::InitUIHandle(const std::string& szTitle, const std::string& szMessage) {
    if (auto* t = m_txtTitle.get()) TextEx::SetLocalizedText(t, szTitle);
    if (auto* t = m_txtMessage.get()) TextEx::SetLocalizedText(t, szMessage);
}

void UIHandlePopup::ClearUIHandle() {
    if (auto* t = m_txtTitle.get()) TextEx::ClearText(t);
    if (auto* t = m_txtMessage.get()) TextEx::ClearText(t);
}

void UIHandleButton::InitUIHandle(const std::string& szButton, EventEx::On<> onClick) {
    if (auto* t = m_txtButton.get()) TextEx::SetLocalizedText(t, szButton);
    // Listeners add up, so a caller that sets the button up again must clear the old ones first,
    // as InitPopupSingle does.
    if (auto* b = m_btnOK.get(); b && onClick) b->onClick.AddListener([onClick] { onClick.Invoke(); });
}

void UIHandleButton::ClearUIHandle() {
    if (auto* t = m_txtButton.get()) TextEx::ClearText(t);
    if (auto* b = m_btnOK.get()) b->onClick.RemoveAllListeners();
}

// ---------- UIPopup ----------

UIPopup* UIPopup::InitPopupObject(const std::shared_ptr<engine::Prefab>& prefab, const std::string& name,
                                  engine::Transform* parent) {
    auto it = s_dicPopUp.find(name);
    // A live popup of this name is reused and the prefab is ignored. A dead entry falls through
    // and is replaced by the new instance below.
    if (it != s_dicPopUp.end() && engine::IsAlive(it->second)) {
        UIPopup* popup = it->second;
        popup->transform().SetParent(parent, false);
        popup->transform().SetAsLastSibling();
        popup->gameObject().SetActive(true);
        return popup;
    }
    if (!prefab) return nullptr;
    engine::GameObject* go = prefab->Instantiate(parent);
    if (!go) return nullptr;
    auto* popup = go->GetComponent<UIPopup>();
    if (!popup) {
        Debug::LogError("UIPopup component is missing! please check Prefab");
        return nullptr;
    }
    // OnDestroyed needs this name to find the popup's entry.
    popup->m_szPopupName = name;
    s_dicPopUp[name] = popup;
    return popup;
}

bool UIPopup::IsPopupOpened(const std::string& name) {
    auto it = s_dicPopUp.find(name);
    return it != s_dicPopUp.end() && engine::IsAlive(it->second) && it->second->isOpened();
}

void UIPopup::ClosePopup(const std::string& name) {
    auto it = s_dicPopUp.find(name);
    if (it != s_dicPopUp.end() && engine::IsAlive(it->second)) it->second->ClosePopup();
}

void UIPopup::ClosePopup() {
    // The popup is hidden, not destroyed, and keeps its entry in s_dicPopUp, so the next opening
    // under its name reuses it.
    gameObject().SetActive(false);
    Clear();
}

void UIPopup::OnDestroyed() {
    UIWindowComponent::OnDestroyed();
    auto it = s_dicPopUp.find(m_szPopupName);
    // The name may by now belong to a newer popup, whose entry must stay.
    if (it != s_dicPopUp.end() && it->second == this) s_dicPopUp.erase(it);
}

// ---------- UIPopupSingle ----------

UIPopupSingle* UIPopupSingle::CreatePopup(const std::shared_ptr<engine::Prefab>& prefab, engine::Transform* parent,
                                          const std::string& name, const std::string& title, const std::string& message,
                                          EventEx::On<> onClickOk) {
    return CreatePopup(prefab, parent, name, title, message, "OK", std::move(onClickOk));
}

UIPopupSingle* UIPopupSingle::CreatePopup(const std::shared_ptr<engine::Prefab>& prefab, engine::Transform* parent,
                                          const std::string& name, const std::string& title, const std::string& message,
                                          const std::string& button, EventEx::On<> onClickOk) {
    auto* popup = InitPopup<UIPopupSingle>(prefab, name, parent);
    if (popup) popup->InitPopupSingle(title, message, button, std::move(onClickOk));
    return popup;
}

void UIPopupSingle::InitPopupSingle(const std::string& szTitle, const std::string& szMessage,
                                    const std::string& szButton, EventEx::On<> callback) {
    m_uiPopup.InitUIHandle(szTitle, szMessage);
    // One handler per opening: a popup set up again while open would otherwise close once and
    // run the callbacks of every earlier setup.
    if (auto* b = m_uiButton.m_btnOK.get()) b->onClick.RemoveAllListeners();
    // A Ref instead of this lets the handler check whether the popup still exists; the callback
    // runs either way.
    engine::Ref<UIPopupSingle> self(this);
    m_uiButton.InitUIHandle(szButton, EventEx::On<>([self, callback] {
                                // Closing comes first: a callback may open a popup of the same
                                // name, which is this very object, and closing afterwards would
                                // hide it again.
                                if (auto* p = self.get()) p->ClosePopup();
                                if (callback) callback.Invoke();
                            }));
}

void UIPopupSingle::OnClickOK(EventEx::On<> onClickOk) {
    ClosePopup();
    if (onClickOk) onClickOk.Invoke();
}

void UIPopupSingle::Clear() {
    // Runs on each ClosePopup, so a hidden popup keeps no text and no click listener from its last
    // opening.
    m_uiPopup.ClearUIHandle();
    m_uiButton.ClearUIHandle();
}

} // namespace Tamri
