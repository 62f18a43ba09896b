#pragma once
// Geometry helpers on engine::RectTransform for the UI toolkit.
//
// Canvas space is y-up: a root canvas maps its units to screen pixels with the origin at the
// bottom-left of the window (see Canvas.h), so world coordinates of UI objects are screen pixels.
// 3D rotations are drawn in 2D by dropping z from the world transform (an orthographic view):
// a rotation about y squeezes x by cos(ry), one about x squeezes y by cos(rx), z rotates in the
// plane; that is how cards flip and tilt.
#include "engine/Transform.h"
#include "engine/ui/Rect.h"
#include <array>
#include <glm/glm.hpp>
#include <optional>

namespace engine::ui {

// The 2D part of a world transform: world = m * local + t.
struct Affine2 {
    glm::mat2 m{1.f};
    glm::vec2 t{0.f};

    static Affine2 FromMatrix(const glm::mat4& world);
    glm::vec2 Apply(glm::vec2 p) const { return m * p + t; }
    // None when the transform squashes the plane to a line (a card edge-on).
    std::optional<Affine2> Inverse() const;
    // True when it only scales and translates (no rotation or skew).
    bool AxisAligned() const { return m[0][1] == 0.f && m[1][0] == 0.f; }
};

// World (screen-pixel) transform of a transform, in 2D.
Affine2 WorldAffine(const Transform& t);
// Local rectangle of a RectTransform as a ui::Rect.
Rect LocalRect(const RectTransform& rt);
// World corners: bottom-left, top-left, top-right, bottom-right (2D).
std::array<glm::vec2, 4> WorldCorners(const RectTransform& rt);
// Axis-aligned bounds of the world corners.
Rect WorldBounds(const RectTransform& rt);
// A screen point (pixels, y up) in the rectangle's local space; none for a degenerate transform.
std::optional<glm::vec2> ScreenToLocal(const RectTransform& rt, glm::vec2 screen);
bool ContainsScreenPoint(const RectTransform& rt, glm::vec2 screen);

// Offsets of the lower-left and upper-right corners from their anchors.
glm::vec2 GetOffsetMin(const RectTransform& rt);
glm::vec2 GetOffsetMax(const RectTransform& rt);
void SetOffsetMin(RectTransform& rt, glm::vec2 v);
void SetOffsetMax(RectTransform& rt, glm::vec2 v);
// Sets anchors, pivot, position and size at once.
void SetRect(RectTransform& rt, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 anchoredPosition,
             glm::vec2 sizeDelta);
// Stretches over the parent with insets (left, bottom, right, top).
void Stretch(RectTransform& rt, glm::vec4 insets = glm::vec4(0.f));
// Sets the size along one axis (0 x, 1 y) keeping the anchors.
void SetSizeWithCurrentAnchors(RectTransform& rt, int axis, float size);

} // namespace engine::ui
