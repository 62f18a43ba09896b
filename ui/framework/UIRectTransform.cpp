/*
 * Captures the rectangle's layout at creation as the default, then swaps in a stored layout when
 * UIEventManager reports another orientation. The observer is added in OnStart and removed with an
 * equal binding in OnDestroyed.
 */
#include "ui/framework/UIRectTransform.h"

#include "engine/GameObject.h"
#include "engine/ui/RectUtil.h"
#include "ui/framework/UIEventManager.h"

namespace Tamri {

void UIRectTransform::TransformSetting::Save(Orientation o, const engine::RectTransform& rt) {
    m_orientation = o;
    m_anchorMin = rt.anchorMin;
    m_anchorMax = rt.anchorMax;
    m_pivot = rt.pivot;
    m_offsetMin = engine::ui::GetOffsetMin(rt);
    m_offsetMax = engine::ui::GetOffsetMax(rt);
}

void UIRectTransform::TransformSetting::Apply(engine::RectTransform& rt) const {
    rt.anchorMin = m_anchorMin;
    rt.anchorMax = m_anchorMax;
    rt.pivot = m_pivot;
    // Offsets go last, so the helpers work on a rectangle that already has its new anchors and
    // pivot.
    engine::ui::SetOffsetMin(rt, m_offsetMin);
    engine::ui::SetOffsetMax(rt, m_offsetMax);
}

engine::RectTransform* UIRectTransform::Rect() const { return m_transform ? m_transform->rectTransform() : nullptr; }

void UIRectTransform::OnCreate() {
    if (!m_transform) m_transform = &gameObject();
    // The layout found at creation is taken to be the one for m_defaultOrientation; whatever
    // m_defaultSetting held before is overwritten.
    if (auto* rt = Rect()) m_defaultSetting.Save(m_defaultOrientation, *rt);
}

void UIRectTransform::OnStart() {
    UIEventManager::onScreenOrientation.AddObserver(EventEx::Bind<&UIRectTransform::ApplyOrientationTransform>(this),
                                                    true);
}

void UIRectTransform::OnDestroyed() {
    UIEventManager::onScreenOrientation.DelObserver(EventEx::Bind<&UIRectTransform::ApplyOrientationTransform>(this));
}

void UIRectTransform::ApplyOrientationTransform(Orientation orientation) {
    if (orientation == m_currentOrientation) return;
    m_currentOrientation = orientation;
    const TransformSetting* chosen = nullptr;
    // The default wins over an entry of m_arrSettings for the same orientation, and the first such
    // entry over later ones. With no match the rectangle keeps its present layout.
    if (m_defaultSetting.m_orientation == orientation) chosen = &m_defaultSetting;
    else
        for (const auto& s : m_arrSettings)
            if (s.m_orientation == orientation) {
                chosen = &s;
                break;
            }
    if (!chosen) return;
    if (auto* rt = Rect()) chosen->Apply(*rt);
}

} // namespace Tamri
