/*
 * Adds and removes list items under a parent whose child 0 is the template, so item n is child n +
 * 1 throughout. Initialisation finds the parent through the template, and creation then attaches
 * and shows what the factory returns. Removal detaches an item before destroying it, so the item
 * count, taken from the child count, is right at once.
 */
#include "ui/framework/UIGridRoot.h"

#include <algorithm>

#include "framework/Debug.h"

namespace Tamri {

int UIGridRoot::itemCount() const {
    engine::Transform* root = transformRoot();
    // The template is not counted; max turns the -1 of a parent without children into 0.
    return root ? std::max(0, root->childCount() - 1) : 0;
}

void UIGridRoot::InitGrid() {
    // With a parent already set, this block is skipped and the template's active state is left as
    // it is.
    if (!transformRoot()) {
        engine::GameObject* tpl = m_objGridItem.get();
        if (!tpl || !tpl->transform().parent()) return;
        m_transGridRoot = &tpl->transform().parent()->gameObject();
        tpl->SetActive(false);
    }
    engine::Transform* root = transformRoot();
    if (!root) return;
    if (!m_gridLayout) m_gridLayout = root->gameObject().GetComponent<engine::ui::GridLayout>();
}

engine::GameObject* UIGridRoot::CreateItem() {
    auto grids = gameObject().GetComponents<UIGridRoot>();
    return grids.empty() ? nullptr : grids.front()->MakeItem();
}

engine::GameObject* UIGridRoot::MakeItem() {
    engine::GameObject* tpl = m_objGridItem.get();
    if (!tpl) return nullptr;
    // Tries again here, in case the template or its parent was assigned after OnCreate.
    if (!transformRoot()) InitGrid();
    engine::Transform* root = transformRoot();
    if (!root || !m_itemFactory) {
        Debug::LogErrorFormat("UIGridRoot.CreateItem({0}) - no item parent or no item factory", tpl->name());
        return nullptr;
    }
    engine::GameObject* item = m_itemFactory();
    if (!item) return nullptr;
    item->transform().SetParent(root, false);
    item->SetActive(true);
    return item;
}

engine::GameObject* UIGridRoot::ItemObject(int index) const {
    engine::Transform* root = transformRoot();
    if (!root || index < 0) return nullptr;
    engine::Transform* t = root->GetChild(index + 1);
    return t ? &t->gameObject() : nullptr;
}

void UIGridRoot::DeleteItem(int index) {
    engine::Transform* root = transformRoot();
    // With the template and three items childCount is 4, so index 2 passes (3 < 4) and index 3 is
    // refused.
    if (!root || index < 0 || index + 1 >= root->childCount()) return;
    engine::Transform* t = root->GetChild(index + 1);
    t->SetParent(nullptr, true);
    engine::Destroy(&t->gameObject());
}

void UIGridRoot::ClearItems() {
    engine::Transform* root = transformRoot();
    if (!root) return;
    // Stops at one child so that the template survives, and takes items from the end so that the
    // others keep their places.
    while (root->childCount() > 1) {
        engine::Transform* t = root->GetChild(root->childCount() - 1);
        // Detaching is what lowers childCount and lets the loop end, whenever the destruction
        // itself takes effect.
        t->SetParent(nullptr, true);
        engine::Destroy(&t->gameObject());
    }
    ResetScrollPosition();
}

void UIGridRoot::ResetScrollPosition() {
    auto* sr = m_scrollRect.get();
    if (!sr) return;
    if (sr->vertical) sr->SetVerticalNormalizedPosition(0.f);
    else if (sr->horizontal) sr->SetHorizontalNormalizedPosition(0.f);
}

} // namespace Tamri
