/*
 * Computes axis-aligned rectangles from corners, a centre, a transform or other rectangles; each
 * result is a new value and no input is changed.
 */
#include "framework/RectExtensions.h"

#include <algorithm>

#include "engine/GameObject.h"

namespace Tamri {

RectExtensions::Rect RectExtensions::GetRect(const glm::vec2& a, const glm::vec2& b) {
    const float xMin = std::min(a.x, b.x), xMax = std::max(a.x, b.x);
    const float yMin = std::min(a.y, b.y), yMax = std::max(a.y, b.y);
    return Rect{xMin, yMin, xMax - xMin, yMax - yMin};
}

// The min corner is the centre less half the side: centre (5, 5) with size 4 gives x 3, y 3, w 4,
// h 4.
RectExtensions::Rect RectExtensions::GetRect(const glm::vec2& argCenter, float argSize) {
    const float half = argSize * 0.5f;
    return Rect{argCenter.x - half, argCenter.y - half, argSize, argSize};
}

RectExtensions::Rect RectExtensions::GetWorldRect(const engine::RectTransform* transform) {
    if (!transform) return Rect{};
    glm::vec3 corners[4];
    transform->GetWorldCorners(corners);
    return Rect{corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
}

RectExtensions::Rect RectExtensions::Extends(const Rect& s, const Rect& o) {
    const float xMin = std::min(s.x, o.x), yMin = std::min(s.y, o.y);
    const float xMax = std::max(s.x + s.w, o.x + o.w), yMax = std::max(s.y + s.h, o.y + o.h);
    return Rect{xMin, yMin, xMax - xMin, yMax - yMin};
}

// Width and height grow by as much as the origin moves, which keeps the far edges still: x 10, w
// 20 with argSize.x 5 gives x 5, w 25, right edge 30 as before.
RectExtensions::Rect RectExtensions::Extends(const Rect& s, const glm::vec2& argSize) {
    return Rect{s.x - argSize.x, s.y - argSize.y, s.w + argSize.x, s.h + argSize.y};
}

} // namespace Tamri
