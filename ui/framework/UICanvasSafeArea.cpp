/*
 * Turns pixel areas of the screen into anchor fractions and writes them to panels. Orientation and
 * resolution events lead to ApplySafeArea, which takes the safe area, lets ApplyBorder shrink it
 * and passes the result to SetAnchors. The banner variant can skip the safe area and start from
 * the full screen. SetCanvasBounds works without events and compares the area each frame instead.
 */
#include "ui/framework/UICanvasSafeArea.h"

#include <algorithm>

#include "platform/Settings.h"
#include "ui/framework/UIEventManager.h"

namespace Tamri {

using engine::ui::Rect;
using engine::ui::Screen;

Rect UICanvasSafeArea::GetSafeArea() {
    auto inset = [](const char* key) {
        // Negative settings count as 0, so an inset cannot push the area beyond the screen edge.
        return std::max(0.f, static_cast<float>(platform::Settings::GetFloat(key, 0.0)));
    };
    const float left = inset(INSET_LEFT_SETTING), right = inset(INSET_RIGHT_SETTING);
    const float top = inset(INSET_TOP_SETTING), bottom = inset(INSET_BOTTOM_SETTING);
    if (left == 0.f && right == 0.f && top == 0.f && bottom == 0.f) return Screen::safeArea();
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // On a 1000x2000 screen with top 100 and bottom 50 this gives (0, 50, 1000, 1850).
    return Rect(left, bottom, w - left - right, h - top - bottom);
}

Rect UICanvasSafeArea::PixelToAnchor(const Rect& r) {
    // At least 1, so that a screen reporting no size does not cause a division by zero.
    const float w = static_cast<float>(std::max(1, Screen::width()));
    const float h = static_cast<float>(std::max(1, Screen::height()));
    return Rect(r.x / w, r.y / h, r.width / w, r.height / h);
}

void UICanvasSafeArea::ApplySafeArea(Orientation orientation) {
    const Rect area = GetSafeArea();
    if (area == m_currentSafeArea) return;
    // Stored before the border is taken off, so the comparison above is between raw safe areas.
    m_currentSafeArea = area;
    const float w = static_cast<float>(std::max(1, Screen::width()));
    const float h = static_cast<float>(std::max(1, Screen::height()));
    glm::vec2 mn(area.x / w, area.y / h);
    // The area (0, 50, 1000, 1850) on a 1000x2000 screen gives a minimum of (0, 0.025) and a
    // maximum of (1, 0.95).
    glm::vec2 mx((area.x + area.width) / w, (area.y + area.height) / h);
    ApplyBorder(orientation, mn, mx);
    SetAnchors(mn, mx);
}

void UICanvasSafeArea::ApplyBorder(Orientation orientation, glm::vec2& anchorMin, glm::vec2& anchorMax) {
    Rect border;
    if (orientation == Orientation::LandscapeLeft) border = anchorLandscape();
    else if (orientation == Orientation::Portrait) border = anchorPortrait();
    else return;
    if (border == Rect()) return;
    anchorMin += glm::vec2(border.x, border.y);
    // The border is in anchor fractions by now. A top border of 100 pixels on a height of 2000 is
    // 0.05, which lowers a maximum of 0.95 to 0.90.
    anchorMax -= glm::vec2(border.width, border.height);
}

void UICanvasSafeArea::SetAnchors(glm::vec2 anchorMin, glm::vec2 anchorMax) {
    for (auto& ref : m_arrRectTransforms) {
        engine::RectTransform* rt = ref ? ref->rectTransform() : nullptr;
        // Entries that are gone or have no rectangle are skipped; the other panels are still set.
        if (!rt) continue;
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
    }
}

// The size passed in is ignored, since ApplySafeArea reads the screen itself.
void UICanvasSafeArea::OnResolution(glm::vec2) { ApplySafeArea(UIEventManager::orientation()); }

void UICanvasSafeArea::OnStart() {
    UIEventManager::onScreenOrientation.AddObserver(EventEx::Bind<&UICanvasSafeArea::OnOrientation>(this), true);
    UIEventManager::onScreenResolution.AddObserver(EventEx::Bind<&UICanvasSafeArea::OnResolution>(this), false);
}

void UICanvasSafeArea::OnDestroyed() {
    // Binds the same methods and object as OnStart, so that the events stop calling this component
    // once it is destroyed.
    UIEventManager::onScreenOrientation.DelObserver(EventEx::Bind<&UICanvasSafeArea::OnOrientation>(this));
    UIEventManager::onScreenResolution.DelObserver(EventEx::Bind<&UICanvasSafeArea::OnResolution>(this));
}

void UICanvasSafeBannerArea::ApplySafeArea(Orientation orientation) {
    if (!m_bUseBorderOnly) {
        UICanvasSafeArea::ApplySafeArea(orientation);
        return;
    }
    // Starts from the whole screen, 0 to 1 on both axes, and leaves m_currentSafeArea alone.
    glm::vec2 mn(0.f), mx(1.f);
    ApplyBorder(orientation, mn, mx);
    SetAnchors(mn, mx);
}

// ---------- SetCanvasBounds ----------

Rect SetCanvasBounds::GetSafeArea(bool, bool) {
    // Neither flag affects the result.
    return Rect(0.f, 0.f, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

void SetCanvasBounds::SetSafeArea(engine::RectTransform* p, bool applyWidth, bool applyHeight) {
    if (!p) return;
    const Rect area = GetSafeArea(applyWidth, applyHeight);
    const float w = std::max(1.f, static_cast<float>(Screen::width()));
    const float h = std::max(1.f, static_cast<float>(Screen::height()));
    p->anchorMin = {area.x / w, area.y / h};
    p->anchorMax = {(area.x + area.width) / w, (area.y + area.height) / h};
}

void SetCanvasBounds::OnUpdate() {
    const Rect area = GetSafeArea(true, true);
    if (area == lastSafeArea) return;
    SetSafeArea(panel ? panel->rectTransform() : nullptr, true, true);
    // Remembered so that the anchors are written again only after the area changes.
    lastSafeArea = area;
}

} // namespace Tamri
