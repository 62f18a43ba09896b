#pragma once
// The frame loop. Tick runs one frame (tests and headless runs drive it); Run opens the window
// and loops until Quit or the window is closed.
//
// Order within a frame:
//   1. Time begins the frame.
//   2. Pending pause and focus notifications go to the components and the hooks.
//   3. Start pass: OnStart of created, active and enabled components not yet started.
//   4. Update pass (started components; those added meanwhile wait for the next frame).
//   5. Routine pass: each running routine is stepped once (not those started in this frame).
//   6. Late update pass, then the render hooks (only with a renderer).
//   7. End of frame: deferred destroys, pending scene loads, frame-end hooks; input of the frame
//      is cleared; a requested quit is carried out.
// Each callback, routine step and hook is guarded: an exception is reported to the error sink
// (see ReportError) and, for a routine, ends it; the loop goes on.
#include <cstdint>
#include <functional>
#include <string>

struct SDL_Renderer;
struct SDL_Window;

namespace engine {

class Engine {
public:
    struct Settings {
        std::string title = "Pelmora";
        int width = 1280;
        int height = 720;
        bool headless = false; // SDL's offscreen video driver, no window shown
        double fixedDt = 0.0; // > 0: every frame is this long (headless default 1/60)
        int64_t maxFrames = -1; // >= 0: quit after that many frames
        std::string firstScene; // loaded before the first frame (empty: none)
        std::string screenshotFile; // non-empty: the last frame is saved there as PNG
        bool mustBeSeen = false; // a window on a driver that shows nothing is an error
        // Headless, only a frame whose screenshot is due is drawn (the render hooks run); with
        // this, every frame is. The screenshot is the same either way.
        bool drawEveryFrame = false;
    };
    // Runs the loop; returns 0 on a clean end, kNoWindow when the window or renderer cannot be
    // made, kScreenshotNotSaved when the last frame's screenshot could not be saved.
    static constexpr int kNoWindow = 1;
    static constexpr int kScreenshotNotSaved = 4;
    static int Run(const Settings& settings);
    // Runs one frame of `dt` seconds of real time.
    static void Tick(double dt);

    // Finishes the current frame, sends OnAppQuit to every component and the quit hooks,
    // destroys everything and leaves Run. Outside a frame it happens at the end of the next one.
    static void Quit();
    static bool isQuitting();
    static bool isFocused();
    static bool isPaused();
    static bool inFrame(); // a Tick is running

    // Platform notifications (the event pump, and tests). Delivered at the next frame start.
    static void NotifyPause(bool paused);
    static void NotifyFocus(bool focused);

    static void SetTargetFrameRate(int fps); // <= 0: as fast as possible (or vsync)
    static int targetFrameRate();
    static void SetVSyncCount(int n); // 0 off, 1 every refresh
    static int vSyncCount();

    static bool IsMainThread();
    // Reports (in debug builds aborts) when not called on the main thread.
    static void AssertMainThread(const char* where);

    // Hooks for services that are no components. Each returns an id for RemoveHook.
    static int AddFrameEndHook(std::function<void()> hook);
    static int AddPauseHook(std::function<void(bool)> hook);
    static int AddFocusHook(std::function<void(bool)> hook);
    static int AddQuitHook(std::function<void()> hook);
    // Draw hooks run in ascending order (equal orders in adding order) after the late updates.
    // `prepare`, when given, readies the frame's drawing without drawing and returns a
    // fingerprint of the picture it will draw (the same picture, the same value). In a window,
    // when every render hook has one and their fingerprints equal those of the frame on screen,
    // the frame is neither drawn nor presented; a hook without one makes every frame drawn.
    static int AddRenderHook(std::function<void(SDL_Renderer*)> hook, int order = 0,
                             std::function<uint64_t()> prepare = {});
    static void RemoveHook(int id);

    // The renderer and the window while Run is running. Headless there is no window and the
    // renderer draws into a 1280 x 720 surface in memory (what --screenshot saves); frames that no
    // screenshot shows are not drawn at all (see Settings::drawEveryFrame). A test may
    // set a renderer of its own so that the render hooks run under Tick.
    static SDL_Renderer* renderer();
    static SDL_Window* window();
    static void SetRenderer(SDL_Renderer* r);
    static int screenWidth();
    static int screenHeight();
    static void SetScreenSize(int w, int h); // headless size and tests

    // The one error path: every failed save, set-aside file, missing table and fallback is
    // reported here, from any layer and thread. It reaches the player through ErrorLog (log file,
    // stderr, the on-screen banner); a sink, when set, gets each report as well (tests). `notice` is
    // the short sentence the player reads on screen, in words a player knows and without file
    // names (empty: ErrorLog's general one); the log and stderr keep the full line.
    static void SetErrorSink(std::function<void(const std::string&)> sink);
    static void ReportError(const std::string& where, const std::string& what, const std::string& notice = "");

    // Tears everything down without quit notifications: every object destroyed (disable and
    // destroy steps), scenes, registered builders, hooks, time, input, flags and the screen size back
    // to the start state. For tests between cases; hooks must be added again afterwards.
    static void Reset();
};

} // namespace engine
