// The window opens within the display's usable area with the table's shape.
#include <gtest/gtest.h>

#include "engine/WindowFit.h"

using engine::FitWindow;
using engine::WindowBorders;
using engine::WindowBox;

TEST(WindowFitTest, TheTableKeepsItsShapeWithinTheUsableArea) {
    struct Case {
        const char* display;
        WindowBox usable;
        WindowBorders borders;
        WindowBox expected;
    };
    const Case cases[] = {
        // Room to spare: the design size, centred.
        {"1920x1080", {0, 0, 1920, 1080}, {}, {320, 180, 1280, 720}},
        {"exactly the design", {0, 0, 1280, 720}, {}, {0, 0, 1280, 720}},
        // Too narrow: the width decides, the table is letterboxed in the middle.
        {"1024x768", {0, 0, 1024, 768}, {}, {0, 96, 1024, 576}},
        {"800x600", {0, 0, 800, 600}, {}, {0, 75, 800, 450}},
        // Too low: a laptop with a panel at the top and a window frame.
        {"1366x768, panel and frame", {0, 27, 1366, 741}, {30, 1, 1, 1}, {52, 57, 1262, 710}},
        // A second display to the right, its usable area beside a dock on the left.
        {"second display", {1920 + 64, 0, 1280 - 64, 1024}, {}, {1984, 170, 1216, 684}},
        // A portrait screen: the width decides.
        {"1080x1920", {0, 0, 1080, 1920}, {}, {0, 656, 1080, 607}},
        // The display could not be asked, or its area leaves no room: the design size.
        {"unknown", {0, 0, 0, 0}, {}, {0, 0, 1280, 720}},
        {"all frame", {10, 20, 40, 30}, {30, 30, 30, 30}, {10, 20, 1280, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        const WindowBox got = FitWindow(1280, 720, c.usable, c.borders);
        EXPECT_EQ(got, c.expected) << got.x << "," << got.y << " " << got.width << "x" << got.height;
        if (c.usable.width < 1280 && got.width == 1280) continue; // no room: nothing to check
        // Inside the area, frame included, and of the table's shape to a pixel.
        EXPECT_GE(got.x - c.borders.left, c.usable.x);
        EXPECT_GE(got.y - c.borders.top, c.usable.y);
        EXPECT_LE(got.x + got.width + c.borders.right, c.usable.x + c.usable.width);
        EXPECT_LE(got.y + got.height + c.borders.bottom, c.usable.y + c.usable.height);
        EXPECT_NEAR(static_cast<double>(got.width) / got.height, 16.0 / 9.0, 2.0 / got.height);
    }
}
