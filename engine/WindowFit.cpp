/*
 * Scales the design size down to the room left inside the frame, keeping its shape, then centres
 * the result there.
 */
#include "engine/WindowFit.h"

#include <algorithm>
#include <cstdint>

namespace engine {

WindowBox FitWindow(int designWidth, int designHeight, const WindowBox& usable, const WindowBorders& borders) {
    designWidth = std::max(designWidth, 1);
    designHeight = std::max(designHeight, 1);
    const int roomW = usable.width - borders.left - borders.right;
    const int roomH = usable.height - borders.top - borders.bottom;
    if (usable.width <= 0 || usable.height <= 0 || roomW <= 0 || roomH <= 0)
        return {usable.x, usable.y, designWidth, designHeight};
    // The widest box of the design's shape that fits, in whole pixels (64-bit: no overflow).
    int64_t w = std::min(designWidth, roomW);
    int64_t h = w * designHeight / designWidth;
    // A 720 x 1280 design in a 1000 x 700 room starts with w = 720 and h = 1280; that is too high,
    // so h = 700 and w = 700 * 720 / 1280 = 393.
    if (h > roomH) {
        h = roomH;
        w = h * designWidth / designHeight;
    }
    WindowBox box;
    box.width = static_cast<int>(std::max<int64_t>(w, 1));
    box.height = static_cast<int>(std::max<int64_t>(h, 1));
    box.x = usable.x + borders.left + (roomW - box.width) / 2;
    box.y = usable.y + borders.top + (roomH - box.height) / 2;
    return box;
}

} // namespace engine
