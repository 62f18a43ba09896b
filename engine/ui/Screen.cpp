/*
 * Answers size, orientation and safe-area queries from the engine's screen size and a few
 * file-level settings, and passes full-screen and keep-awake requests on to SDL. A request is
 * stored first and reaches SDL only if its condition holds, so the getters report what was asked
 * for, not the window's state.
 */
#include "engine/ui/Screen.h"
#include "engine/Engine.h"
#include "engine/StaticReset.h"
#include <SDL.h>
#include <algorithm>

namespace engine::ui {

namespace {
std::optional<ScreenOrientation> g_override;
glm::vec4 g_insets{0.f};
bool g_fullScreen = false;
bool g_windowFollows = false;
bool g_neverSleep = false;
} // namespace

// Falls back to 1280 by 720 while the engine has no size, so callers get a positive number.
int Screen::width() { return Engine::screenWidth() > 0 ? Engine::screenWidth() : 1280; }
int Screen::height() { return Engine::screenHeight() > 0 ? Engine::screenHeight() : 720; }

ScreenOrientation Screen::orientation() {
    if (g_override) return *g_override;
    // A square screen counts as landscape.
    return height() > width() ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
}

void Screen::SetOrientationOverride(std::optional<ScreenOrientation> o) { g_override = o; }

void Screen::SetSafeAreaInsets(float left, float bottom, float right, float top) {
    g_insets = glm::max(glm::vec4(left, bottom, right, top), glm::vec4(0.f));
}

glm::vec4 Screen::safeAreaInsets() { return g_insets; }

Rect Screen::safeArea() {
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    // With a width of 1280 and insets of 50 left and 30 right, 1200 remain. Insets larger than the
    // screen give size 0, not a negative one.
    return {g_insets.x, g_insets.y, std::max(0.f, w - g_insets.x - g_insets.z),
            std::max(0.f, h - g_insets.y - g_insets.w)};
}

bool Screen::fullScreen() { return g_fullScreen; }

void Screen::SetFullScreen(bool on) {
    g_fullScreen = on;
    if (g_windowFollows)
        if (SDL_Window* w = Engine::window()) SDL_SetWindowFullscreen(w, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// Leaves the window as it is; the setting is read at the next SetFullScreen.
void Screen::SetWindowFollowsFullScreen(bool on) { g_windowFollows = on; }

void Screen::SetNeverSleep(bool on) {
    g_neverSleep = on;
    // Without SDL's video subsystem the wish is only remembered.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (on) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

bool Screen::neverSleep() { return g_neverSleep; }

void Screen::Reset() {
    g_override.reset();
    g_insets = glm::vec4(0.f);
    g_fullScreen = false;
    g_windowFollows = false;
    g_neverSleep = false;
}

const StaticReset kResetScreen("Screen", &Screen::Reset, StaticReset::Stage::Engine, 1);

} // namespace engine::ui
