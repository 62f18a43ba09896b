#pragma once
// Where the game's window opens: as large as the table's design size (never larger), smaller when
// the display's usable area (the screen without its panels and docks) cannot hold it, always with
// the table's shape, centred in that area with its frame inside it.
namespace engine {

struct WindowBox {
    int x = 0, y = 0; // top-left corner, screen pixels
    int width = 0, height = 0;
    bool operator==(const WindowBox&) const = default;
};

// The room the window manager's frame takes around the window's inside (0 when unknown).
struct WindowBorders {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// The inside of the window (what the table is drawn on) for a table of `designWidth` x
// `designHeight` within `usable`. An empty usable area (the display could not be asked) gives
// the design size at the area's corner.
WindowBox FitWindow(int designWidth, int designHeight, const WindowBox& usable, const WindowBorders& borders = {});

} // namespace engine
