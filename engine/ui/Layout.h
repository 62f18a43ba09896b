#pragma once
// Layout components, run by the canvas layout pass (top-down, once per frame, after the updates;
// hence "wait a frame" before reading positions that a layout sets).
#include "engine/Component.h"
#include "engine/ui/TextLayout.h"
#include <glm/glm.hpp>

namespace engine::ui {

namespace detail {
// Counts the live grids and fitters: without any, the layout pass has no tree to walk.
struct LayoutComponentCounter {
    LayoutComponentCounter() noexcept { ++count; }
    LayoutComponentCounter(const LayoutComponentCounter&) noexcept { ++count; }
    LayoutComponentCounter& operator=(const LayoutComponentCounter&) noexcept { return *this; }
    ~LayoutComponentCounter() { --count; }
    static inline int count = 0;
};
inline int LayoutComponentCount() noexcept { return LayoutComponentCounter::count; }
} // namespace detail

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Places the active children of its object in a grid of equal cells. Each child gets its anchors
// and pivot-relative position set (anchors at the top-left), and its size set to cellSize.
class GridLayout : public Component {
public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Padding padding;
    glm::vec2 cellSize{100.f, 100.f};
    glm::vec2 spacing{0.f};
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    // Columns and rows the current children take.
    glm::ivec2 cellCount() const;
    // Size the grid needs for its children (for ContentSizeFitter).
    glm::vec2 preferredSize() const;
    // Places the children now.
    void SetLayout();

private:
    detail::LayoutComponentCounter m_counted;
};

// Sizes its own rectangle to what its content needs: a GridLayout on the same object, or
// otherwise a Text.
class ContentSizeFitter : public Component {
public:
    enum class FitMode { Unconstrained, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayout();

private:
    detail::LayoutComponentCounter m_counted;
};

} // namespace engine::ui
