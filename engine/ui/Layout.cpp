/*
 * Arranges child rectangles in a grid of equal cells and fits a rectangle to the size its content
 * prefers. GridLayout derives columns and rows from its constraint or, when flexible, from its own
 * current size, then aligns the used block of cells inside the padding and writes anchors, size
 * and position to each child. ContentSizeFitter asks a grid, or else a text, for its preferred
 * size and resizes its own rectangle. Since a flexible grid's row count follows from its width,
 * the width has to be settled before the height is read.
 */
#include "engine/ui/Layout.h"
#include "engine/GameObject.h"
#include "engine/ui/RectUtil.h"
#include "engine/ui/Text.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace engine::ui {

namespace {
// Inactive children, those being destroyed and those without a RectTransform take no cell, so the
// grid closes up around them. The order of the children is the order in which cells are filled.
std::vector<RectTransform*> LayoutChildren(const GameObject& go) {
    std::vector<RectTransform*> out;
    for (Transform* t : go.transform().children())
        if (t->gameObject().activeSelf() && !t->gameObject().isDestroying())
            if (auto* rt = t->gameObject().rectTransform()) out.push_back(rt);
    return out;
}

// Places a child on one axis: `pos` from the top-left corner of the parent (x rightwards,
// y downwards), `size` along the axis.
void SetChildAlongAxis(RectTransform& rt, int axis, float pos, float size) {
    // Both anchors sit on the parent's top-left corner, so sizeDelta is the plain size. The
    // position refers to the pivot, and y is negated because anchored positions grow upwards: pos
    // 10, size 20 and pivot 0.5 give -20 on the y axis.
    rt.anchorMin.Set(axis, axis == 0 ? 0.f : 1.f);
    rt.anchorMax.Set(axis, axis == 0 ? 0.f : 1.f);
    rt.sizeDelta.Set(axis, size);
    rt.anchoredPosition.Set(axis, axis == 0 ? pos + size * rt.pivot[axis] : -pos - size * (1.f - rt.pivot[axis]));
}
} // namespace

glm::ivec2 GridLayout::cellCount() const {
    const int n = static_cast<int>(LayoutChildren(gameObject()).size());
    const RectTransform* rt = gameObject().rectTransform();
    const glm::vec2 size = rt ? rt->size() : glm::vec2(0.f);
    int cx = 1, cy = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cx = std::max(1, constraintCount);
        cy = (n + cx - 1) / cx;
    } else if (constraint == Constraint::FixedRowCount) {
        cy = std::max(1, constraintCount);
        cx = (n + cy - 1) / cy;
    } else {
        // n cells have only n - 1 gaps, so one spacing is added to the free length before
        // dividing. A width of 320 with cells of 100 and spacing 10 gives 330 / 110 = 3 columns.
        // The 0.001 keeps an exact fit from losing a column to float rounding.
        const float w = cellSize.x + spacing.x, h = cellSize.y + spacing.y;
        cx = w > 0 ? std::max(1, static_cast<int>(
                                     std::floor((size.x - padding.left - padding.right + spacing.x + 0.001f) / w)))
                   : 1;
        cy = h > 0 ? std::max(1, static_cast<int>(
                                     std::floor((size.y - padding.top - padding.bottom + spacing.y + 0.001f) / h)))
                   : 1;
    }
    return {std::max(cx, 1), std::max(cy, 1)};
}

glm::vec2 GridLayout::preferredSize() const {
    const int n = static_cast<int>(LayoutChildren(gameObject()).size());
    int cols = 1, rows = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cols = std::max(1, constraintCount);
        rows = (n + cols - 1) / cols;
    } else if (constraint == Constraint::FixedRowCount) {
        rows = std::max(1, constraintCount);
        cols = (n + rows - 1) / rows;
    } else {
        const glm::ivec2 c = cellCount();
        cols = c.x;
        rows = (n + cols - 1) / cols;
    }
    rows = std::max(rows, 0);
    const float w = padding.left + padding.right + (cellSize.x + spacing.x) * static_cast<float>(cols) - spacing.x;
    // The last row has no gap after it, so one spacing comes off; with no rows there is none to
    // remove and only the padding remains.
    const float h = padding.top + padding.bottom + (cellSize.y + spacing.y) * static_cast<float>(rows) -
                    (rows > 0 ? spacing.y : 0.f);
    return {w, h};
}

void GridLayout::SetLayout() {
    RectTransform* self = gameObject().rectTransform();
    if (!self) return;
    const std::vector<RectTransform*> kids = LayoutChildren(gameObject());
    const int n = static_cast<int>(kids.size());
    // Also protects the clamps below, which need an upper bound of at least 1.
    if (n == 0) return;
    const glm::ivec2 cc = cellCount();
    const int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
    int perMain, ax, ay;
    // perMain is the number of cells before the fill wraps, while ax and ay are the columns and
    // rows used for alignment. Two children in a grid with room for four columns give ax = 2, so
    // centring applies to a block two cells wide.
    if (startAxis == Axis::Horizontal) {
        perMain = cc.x;
        ax = std::clamp(cc.x, 1, n);
        ay = std::clamp(cc.y, 1, (n + perMain - 1) / perMain);
    } else {
        perMain = cc.y;
        ay = std::clamp(cc.y, 1, n);
        ax = std::clamp(cc.x, 1, (n + perMain - 1) / perMain);
    }
    const glm::vec2 required{ax * cellSize.x + (ax - 1) * spacing.x, ay * cellSize.y + (ay - 1) * spacing.y};
    const glm::vec2 size = self->size();
    const float alignX = static_cast<float>(HorizontalOf(childAlignment)) * 0.5f;
    const float alignY = static_cast<float>(VerticalOf(childAlignment)) * 0.5f;
    // The space left over is shared out by the alignment factor: width 300, a block of 200 and
    // padding of 10 on each side leave 80, so a factor of 0.5 starts the block at 10 + 40 = 50.
    const glm::vec2 start{padding.left + (size.x - (required.x + padding.left + padding.right)) * alignX,
                          padding.top + (size.y - (required.y + padding.top + padding.bottom)) * alignY};
    for (int i = 0; i < n; ++i) {
        int px, py;
        if (startAxis == Axis::Horizontal) {
            px = i % perMain;
            py = i / perMain;
        } else {
            px = i / perMain;
            py = i % perMain;
        }
        // Starting from the right or the bottom mirrors the index within the used block: with ax =
        // 3, column 0 becomes 2.
        if (cornerX == 1) px = ax - 1 - px;
        if (cornerY == 1) py = ay - 1 - py;
        SetChildAlongAxis(*kids[i], 0, start.x + (cellSize.x + spacing.x) * px, cellSize.x);
        SetChildAlongAxis(*kids[i], 1, start.y + (cellSize.y + spacing.y) * py, cellSize.y);
    }
}

void ContentSizeFitter::SetLayout() {
    RectTransform* rt = gameObject().rectTransform();
    if (!rt) return;
    if (horizontalFit == FitMode::Unconstrained && verticalFit == FitMode::Unconstrained) return;
    glm::vec2 pref{0.f};
    // An enabled grid wins over a text on the same object; a disabled one is passed over.
    if (auto* grid = gameObject().GetComponent<GridLayout>(); grid && grid->enabled()) {
        if (horizontalFit == FitMode::PreferredSize) SetSizeWithCurrentAnchors(*rt, 0, grid->preferredSize().x);
        pref = grid->preferredSize(); // rows may depend on the width just set
    } else if (auto* text = gameObject().GetComponent<Text>(); text && text->enabled()) {
        if (horizontalFit == FitMode::PreferredSize) SetSizeWithCurrentAnchors(*rt, 0, text->preferredWidth());
        pref = {text->preferredWidth(), text->preferredHeight()};
    } else {
        return;
    }
    if (verticalFit == FitMode::PreferredSize) SetSizeWithCurrentAnchors(*rt, 1, pref.y);
}

} // namespace engine::ui
