#pragma once
// Building and growing axis-aligned rectangles (x-min, y-min, width, height); only x and y of
// vectors are used.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/Transform.h"

namespace Tamri {

class RectExtensions {
public:
    using Rect = engine::RectTransform::Rect;

    // The rectangle spanned by two corners, whichever is smaller.
    static Rect GetRect(const glm::vec2& argBottomLeft, const glm::vec2& argTopRight);
    static Rect GetRect(const glm::vec3& argBottomLeft, const glm::vec3& argTopRight) {
        return GetRect(glm::vec2(argBottomLeft), glm::vec2(argTopRight));
    }
    // The square of side argSize centred on argCenter.
    static Rect GetRect(const glm::vec2& argCenter, float argSize);
    static Rect GetRect(const glm::vec3& argCenter, float argSize) { return GetRect(glm::vec2(argCenter), argSize); }

    // From the transform's world corners: x, y of the bottom-left one, the size up to the
    // top-right one. The zero rectangle for none.
    static Rect GetWorldRect(const engine::RectTransform* transform);

    // The smallest rectangle holding both.
    static Rect Extends(const Rect& source, const Rect& argOther);
    // The left and bottom edges move out by argSize; the right and top edges stay.
    static Rect Extends(const Rect& source, const glm::vec2& argSize);
    static Rect Extends(const Rect& source, float argSize) { return Extends(source, glm::vec2(argSize, argSize)); }
};

} // namespace Tamri
