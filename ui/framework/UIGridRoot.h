#pragma once
// A list built from a template item under a grid. The template is child 0 of the item parent and
// stays hidden; items follow it. The engine has no general copy of a scene object, so the scene
// gives, with the template, the factory that builds one more item like it (m_itemFactory).
#include <functional>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"

namespace Tamri {

class UIGridRoot : public engine::Component {
public:
    engine::Ref<engine::ui::ScrollRect> m_scrollRect;
    engine::Ref<engine::GameObject> m_objGridItem;
    engine::Ref<engine::GameObject> m_transGridRoot; // the item parent's object
    engine::Ref<engine::ui::GridLayout> m_gridLayout;
    // Builds a copy of the template (at the scene root; it is moved under the item parent).
    std::function<engine::GameObject*()> m_itemFactory;

    engine::Transform* transformRoot() const { return m_transGridRoot ? &m_transGridRoot->transform() : nullptr; }
    engine::RectTransform* rectTransformRoot() const {
        return m_transGridRoot ? m_transGridRoot->rectTransform() : nullptr;
    }
    engine::ui::GridLayout* gridLayout() const { return m_gridLayout.get(); }
    int itemCount() const;

    void InitGrid();
    // A new item from the first grid on this object; none without a template or factory.
    engine::GameObject* CreateItem();
    // A new item from the first grid on this object whose template has a T (on the template, or
    // with bSearchChildren on it or a child).
    template<class T> engine::GameObject* CreateItemOf(bool bSearchChildren) {
        for (UIGridRoot* g : gameObject().GetComponents<UIGridRoot>())
            if (auto* tpl = g->m_objGridItem.get(); tpl && Find<T>(*tpl, bSearchChildren, true)) return g->MakeItem();
        return nullptr;
    }
    // CreateItemOf<T> and the T of the new item; the item is destroyed when it has none.
    template<class T> T* CreateItem(bool bSearchChildren) {
        engine::GameObject* item = CreateItemOf<T>(bSearchChildren);
        if (!item) return nullptr;
        T* t = Find<T>(*item, bSearchChildren, false);
        if (!t) engine::Destroy(item);
        return t;
    }
    template<class T> T* GetItem(int index) const {
        engine::GameObject* go = ItemObject(index);
        return go ? go->GetComponent<T>() : nullptr;
    }
    engine::GameObject* ItemObject(int index) const;
    void DeleteItem(int index);
    void ClearItems();
    void ResetScrollPosition();

protected:
    void OnCreate() override { InitGrid(); }

private:
    template<class T> static T* Find(engine::GameObject& go, bool children, bool includeInactive) {
        return children ? go.GetComponentInChildren<T>(true) : go.GetComponent<T>();
        (void)includeInactive;
    }
    engine::GameObject* MakeItem();
};

} // namespace Tamri
