/*
 * Moves geometry between a RectTransform's local space and screen pixels, and edits anchors,
 * offsets and sizes. A world matrix is cut down to a 2x2 part and a translation; corners and
 * bounds go forward through it, while hit tests bring the screen point back through its inverse. A
 * rotated rectangle is therefore tested by its real shape, not by its bounds. The offset setters
 * work from the difference to what the getters return, so each moves one corner and leaves the
 * opposite one in place.
 */
#include "engine/ui/RectUtil.h"
#include <algorithm>
#include <cmath>

namespace engine::ui {

Affine2 Affine2::FromMatrix(const glm::mat4& w) {
    Affine2 a;
    a.m = glm::mat2(glm::vec2(w[0][0], w[0][1]), glm::vec2(w[1][0], w[1][1]));
    a.t = glm::vec2(w[3][0], w[3][1]);
    return a;
}

std::optional<Affine2> Affine2::Inverse() const {
    const float det = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    // Relative to the longer axis: a card turned edge-on has (next to) no area left.
    const float longest = std::max(glm::length(m[0]), glm::length(m[1]));
    // The limit grows with the square of the scale, so a small object still inverts: at uniform
    // scale 0.001 the determinant is 1e-6 against a limit of 1e-11.
    if (!(longest > 0.f) || std::abs(det) <= 1e-5f * longest * longest) return std::nullopt;
    Affine2 inv;
    inv.m = glm::inverse(m);
    // Solving p = m * l + t for l gives inv.m * p - inv.m * t.
    inv.t = -(inv.m * t);
    return inv;
}

Affine2 WorldAffine(const Transform& t) { return Affine2::FromMatrix(t.localToWorld()); }

Rect LocalRect(const RectTransform& rt) {
    const auto r = rt.rect();
    return {r.x, r.y, r.w, r.h};
}

std::array<glm::vec2, 4> WorldCorners(const RectTransform& rt) {
    const Rect r = LocalRect(rt);
    const Affine2 a = WorldAffine(rt);
    return {a.Apply({r.xMin(), r.yMin()}), a.Apply({r.xMin(), r.yMax()}), a.Apply({r.xMax(), r.yMax()}),
            a.Apply({r.xMax(), r.yMin()})};
}

Rect WorldBounds(const RectTransform& rt) {
    const auto c = WorldCorners(rt);
    glm::vec2 mn = c[0], mx = c[0];
    for (const auto& p : c) {
        mn = glm::min(mn, p);
        mx = glm::max(mx, p);
    }
    return Rect::MinMax(mn, mx);
}

std::optional<glm::vec2> ScreenToLocal(const RectTransform& rt, glm::vec2 screen) {
    const auto inv = WorldAffine(rt).Inverse();
    if (!inv) return std::nullopt;
    return inv->Apply(screen);
}

bool ContainsScreenPoint(const RectTransform& rt, glm::vec2 screen) {
    const auto p = ScreenToLocal(rt, screen);
    if (!p) return false;
    const Rect r = LocalRect(rt);
    // All four edges count as inside, unlike Rect::Contains, which leaves out the high ones.
    return p->x >= r.xMin() && p->x <= r.xMax() && p->y >= r.yMin() && p->y <= r.yMax();
}

glm::vec2 GetOffsetMin(const RectTransform& rt) {
    return rt.anchoredPosition.value() - rt.sizeDelta.value() * rt.pivot.value();
}
glm::vec2 GetOffsetMax(const RectTransform& rt) {
    return rt.anchoredPosition.value() + rt.sizeDelta.value() * (glm::vec2(1.f) - rt.pivot.value());
}

void SetOffsetMin(RectTransform& rt, glm::vec2 v) {
    const glm::vec2 offset = v - GetOffsetMin(rt);
    // Size and position change together so that the upper-right offset holds. With x position 10,
    // width 100 and pivot 0.5 the offsets are -40 and 60; setting the lower one to -20 gives width
    // 80 and position 20, and the upper one is still 60.
    rt.sizeDelta -= offset;
    rt.anchoredPosition += offset * (glm::vec2(1.f) - rt.pivot.value());
}

void SetOffsetMax(RectTransform& rt, glm::vec2 v) {
    const glm::vec2 offset = v - GetOffsetMax(rt);
    rt.sizeDelta += offset;
    rt.anchoredPosition += offset * rt.pivot.value();
}

void SetRect(RectTransform& rt, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 pos,
             glm::vec2 size) {
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.pivot = pivot;
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
}

void Stretch(RectTransform& rt, glm::vec4 insets) {
    rt.anchorMin = glm::vec2(0.f);
    rt.anchorMax = glm::vec2(1.f);
    SetOffsetMin(rt, {insets.x, insets.y});
    // Right and top insets point inwards from the upper-right anchor, hence the minus. Insets of
    // 10 left and 20 right leave sizeDelta.x at -30.
    SetOffsetMax(rt, {-insets.z, -insets.w});
}

void SetSizeWithCurrentAnchors(RectTransform& rt, int axis, float size) {
    if (axis < 0 || axis > 1) return;
    glm::vec2 s = rt.size();
    s[axis] = size;
    rt.SetSize(s);
}

} // namespace engine::ui
