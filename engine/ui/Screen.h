#pragma once
// Screen queries for the UI: size, orientation, safe area and the window's full-screen flag.
#include "engine/ui/Rect.h"
#include <glm/glm.hpp>
#include <optional>

namespace engine::ui {

// The engine's orientation values.
enum class ScreenOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5
};

class Screen {
public:
    // Pixels (the engine's screen size).
    static int width();
    static int height();
    // As the device reports it: Portrait when the screen is taller than wide, else LandscapeLeft;
    // an override (tests, a forced device orientation) wins.
    static ScreenOrientation orientation();
    static void SetOrientationOverride(std::optional<ScreenOrientation> o);

    // Insets of the display (notch, rounded corners) in pixels; zero unless set (from settings).
    static void SetSafeAreaInsets(float left, float bottom, float right, float top);
    static glm::vec4 safeAreaInsets(); // left, bottom, right, top
    // The screen less the insets, in pixels, origin bottom-left.
    static Rect safeArea();

    // The full-screen flag. The window follows it only when the run allows it
    // (SetWindowFollowsFullScreen, a setting); otherwise it is only remembered.
    static bool fullScreen();
    static void SetFullScreen(bool on);
    static void SetWindowFollowsFullScreen(bool on);
    // Keeps the display awake (no screen saver) while on.
    static void SetNeverSleep(bool on);
    static bool neverSleep();

    // Back to the defaults (tests).
    static void Reset();
};

} // namespace engine::ui
