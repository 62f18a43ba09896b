#pragma once
// An axis-aligned rectangle of floats: the lower-left corner (x, y) and a size.
#include <algorithm>
#include <glm/glm.hpp>

namespace engine::ui {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    static Rect MinMax(glm::vec2 mn, glm::vec2 mx) { return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}; }

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool empty() const { return width <= 0 || height <= 0; }

    // Edges included on the low side, excluded on the high side.
    bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    bool Overlaps(const Rect& o) const { return x < o.xMax() && o.x < xMax() && y < o.yMax() && o.y < yMax(); }
    Rect Intersect(const Rect& o) const {
        glm::vec2 mn = glm::max(min(), o.min()), mx = glm::min(max(), o.max());
        return MinMax(mn, glm::max(mn, mx));
    }
    bool operator==(const Rect&) const = default;
};

} // namespace engine::ui
