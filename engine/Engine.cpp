#include "engine/Engine.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/ErrorLog.h"
#include "engine/HandOverQueue.h"
#include "engine/Input.h"
#include "engine/StaticReset.h"
#include "engine/Time.h"
#include "engine/WindowFit.h"
#include "engine/World.h"
#include "engine/ui/Draw.h"
#include "engine/ui/Screenshot.h"

namespace engine {

namespace {
const std::thread::id g_mainThread = std::this_thread::get_id();

int AddHook(HookList& list, Hook h) {
    const int id = World::Get().nextHookId++;
    h.id = id;
    list.Edit().push_back(std::move(h));
    return id;
}

// After each hook the renderer no longer holds only what it was cleared to (the toolkit's frame
// cache starts from a kept picture only on a cleared renderer).
void RunRenderHooks(World& w, const std::vector<Hook>& hooks) {
    for (auto& h : hooks) {
        w.Guard("render hook", [&] { h.render(w.renderer); });
        ui::NoteDrawnOn(w.renderer);
    }
}

void RunRenderHooks(World& w) {
    if (const auto hooks = w.renderHooks.Snapshot()) RunRenderHooks(w, *hooks);
}

void ClearForFrame(SDL_Renderer* r) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    ui::NoteCleared(r, ui::Color::Black());
}

// In a window: draws the frame unless every render hook can tell what it will draw and that is
// what the screen already shows. The renderer is cleared only for a frame that is drawn.
void DrawIfChanged(World& w) {
    uint64_t fp = 0x84222325cbf29ce4ull;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(w.renderer, &ow, &oh);
    fp = (fp ^ (static_cast<uint64_t>(static_cast<uint32_t>(ow)) << 32 | static_cast<uint32_t>(oh))) * 0x100000001b3ull;
    const bool forced = w.forceDraw || (w.drawIfLast && w.quitRequested);
    bool known = true; // every hook told what it draws
    const auto held = w.renderHooks.Snapshot();
    static const HookList::List kNone;
    const HookList::List& hooks = held ? *held : kNone;
    for (auto& h : hooks) {
        if (!h.prepare) {
            known = false;
            continue;
        }
        uint64_t v = 0;
        bool ok = false;
        w.Guard("render hook", [&] {
            v = h.prepare();
            ok = true;
        });
        if (!ok) known = false;
        fp = (fp ^ v) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
    }
    if (!forced && known && w.haveShown && fp == w.shownFingerprint) {
        w.frameDrawn = false;
        return;
    }
    ClearForFrame(w.renderer);
    RunRenderHooks(w, hooks);
    w.frameDrawn = true;
    w.haveShown = known;
    w.shownFingerprint = fp;
}

void RemoveFrom(HookList& hooks, int id) {
    if (!hooks.Has(id)) return;
    auto& list = hooks.Edit();
    list.erase(std::remove_if(list.begin(), list.end(), [id](const Hook& h) { return h.id == id; }), list.end());
}
} // namespace

void ReportHandOverError(const char* what) noexcept {
    try {
        Engine::ReportError("hand-over queue", what ? what : "");
    } catch (...) {}
}

// ---------------------------------------------------------------- state and hooks

bool Engine::isQuitting() { return World::Get().quitting; }
bool Engine::isFocused() { return World::Get().focused; }
bool Engine::isPaused() { return World::Get().paused; }
bool Engine::inFrame() { return World::Get().inFrame; }

void Engine::Quit() { World::Get().quitRequested = true; }

void Engine::NotifyPause(bool paused) { World::Get().notifications.emplace_back(0, paused); }
void Engine::NotifyFocus(bool focused) { World::Get().notifications.emplace_back(1, focused); }

void Engine::SetTargetFrameRate(int fps) { World::Get().targetFrameRate = fps; }
int Engine::targetFrameRate() { return World::Get().targetFrameRate; }

void Engine::SetVSyncCount(int n) {
    World& w = World::Get();
    w.vSyncCount = n < 0 ? 0 : n;
#if SDL_VERSION_ATLEAST(2, 0, 18)
    if (w.renderer) SDL_RenderSetVSync(w.renderer, w.vSyncCount > 0 ? 1 : 0);
#endif
}
int Engine::vSyncCount() { return World::Get().vSyncCount; }

bool Engine::IsMainThread() { return std::this_thread::get_id() == g_mainThread; }

void Engine::AssertMainThread(const char* where) {
    if (!IsMainThread()) ReportError(where ? where : "", "called off the main thread");
}

int Engine::AddFrameEndHook(std::function<void()> hook) {
    Hook h;
    h.plain = std::move(hook);
    return AddHook(World::Get().frameEndHooks, std::move(h));
}
int Engine::AddPauseHook(std::function<void(bool)> hook) {
    Hook h;
    h.flag = std::move(hook);
    return AddHook(World::Get().pauseHooks, std::move(h));
}
int Engine::AddFocusHook(std::function<void(bool)> hook) {
    Hook h;
    h.flag = std::move(hook);
    return AddHook(World::Get().focusHooks, std::move(h));
}
int Engine::AddQuitHook(std::function<void()> hook) {
    Hook h;
    h.plain = std::move(hook);
    return AddHook(World::Get().quitHooks, std::move(h));
}
int Engine::AddRenderHook(std::function<void(SDL_Renderer*)> hook, int order, std::function<uint64_t()> prepare) {
    World& w = World::Get();
    Hook h;
    h.render = std::move(hook);
    h.prepare = std::move(prepare);
    h.order = order;
    h.id = w.nextHookId++;
    const int id = h.id;
    auto& list = w.renderHooks.Edit();
    auto at = std::upper_bound(list.begin(), list.end(), order, [](int o, const Hook& x) { return o < x.order; });
    list.insert(at, std::move(h));
    return id;
}

void Engine::RemoveHook(int id) {
    World& w = World::Get();
    RemoveFrom(w.frameEndHooks, id);
    RemoveFrom(w.pauseHooks, id);
    RemoveFrom(w.focusHooks, id);
    RemoveFrom(w.quitHooks, id);
    RemoveFrom(w.renderHooks, id);
}

SDL_Renderer* Engine::renderer() { return World::Get().renderer; }
SDL_Window* Engine::window() { return World::Get().window; }
void Engine::SetRenderer(SDL_Renderer* r) { World::Get().renderer = r; }
int Engine::screenWidth() { return World::Get().screenW; }
int Engine::screenHeight() { return World::Get().screenH; }
void Engine::SetScreenSize(int w, int h) {
    World::Get().screenW = w > 0 ? w : 1;
    World::Get().screenH = h > 0 ? h : 1;
}

void Engine::SetErrorSink(std::function<void(const std::string&)> sink) { ErrorLog::SetSink(std::move(sink)); }

void Engine::ReportError(const std::string& where, const std::string& what, const std::string& notice) {
    ErrorLog::Report(where, what, notice);
}

void Engine::Reset() {
    World& w = World::Get();
    w.ResetAll();
    // The screen goes back to the start size too: a size left from an earlier run would lay the
    // next canvases out for that screen and stretch every frame onto the renderer's output.
    const Settings defaults;
    SetScreenSize(defaults.width, defaults.height);
    Time::Reset();
    RoutineWakes::BeginFrame();
    Input::Reset();
}

const StaticReset kResetEngine("Engine", &Engine::Reset, StaticReset::Stage::Engine, 0);

// ---------------------------------------------------------------- one frame

void Engine::Tick(double dt) {
    AssertMainThread("Engine::Tick");
    World& w = World::Get();
    if (w.quitDone || w.inFrame) return;
    w.inFrame = true;
    Time::BeginFrame(dt);
    RoutineWakes::BeginFrame();
    w.DeliverNotifications();
    w.StartPass();
    w.UpdatePass(false);
    w.RoutinePass();
    w.UpdatePass(true);
    if (w.renderer && w.drawFrame && w.skipUnchanged) {
        DrawIfChanged(w);
    } else if (w.renderer && w.drawFrame) {
        RunRenderHooks(w);
    } else if (w.renderer && w.drawIfLast && w.quitRequested) {
        // A quit asked for in this frame makes it the last, whose screenshot is due.
        ClearForFrame(w.renderer);
        RunRenderHooks(w);
    }
    // End of the frame.
    w.CompleteDestroys();
    w.ProcessLoads(false);
    if (const auto hooks = w.frameEndHooks.Snapshot())
        for (const Hook& h : *hooks) w.Guard("frame-end hook", [&] { h.plain(); });
    w.CompleteDestroys();
    Input::EndFrame();
    w.inFrame = false;
    if (w.quitRequested) w.Quit();
}

// ---------------------------------------------------------------- the window loop

namespace {

Key MapKey(SDL_Keycode k) {
    switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_SPACE: return Key::Space;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_a: return Key::A;
    case SDLK_c: return Key::C;
    case SDLK_v: return Key::V;
    case SDLK_x: return Key::X;
    case SDLK_z: return Key::Z;
    default: return Key::Unknown;
    }
}

int MapButton(uint8_t b) {
    switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

// Returns true when an event may have spoiled or resized what the window shows (window and
// render-target events, and any the loop does not know), so the next frame must be drawn.
bool PumpEvents(bool& minimized) {
    SDL_Event ev;
    bool redraw = false;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING: break; // what they change shows in the frame's fingerprint
        default: redraw = true; break;
        }
        switch (ev.type) {
        case SDL_QUIT: Engine::Quit(); break;
        case SDL_APP_WILLENTERBACKGROUND: Engine::NotifyPause(true); break;
        case SDL_APP_DIDENTERFOREGROUND: Engine::NotifyPause(false); break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_CLOSE: Engine::Quit(); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: Engine::NotifyFocus(true); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: Engine::NotifyFocus(false); break;
            case SDL_WINDOWEVENT_MINIMIZED:
                minimized = true;
                Engine::NotifyPause(true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
                if (minimized) {
                    minimized = false;
                    Engine::NotifyPause(false);
                }
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: Engine::SetScreenSize(ev.window.data1, ev.window.data2); break;
            default: break;
            }
            break;
        case SDL_MOUSEMOTION:
            Input::InjectPointerMove({static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int b = MapButton(ev.button.button);
            if (b >= 0)
                Input::InjectPointerButton(b, ev.type == SDL_MOUSEBUTTONDOWN,
                                           {static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)});
            break;
        }
        case SDL_MOUSEWHEEL:
            Input::InjectScroll({static_cast<float>(ev.wheel.x), static_cast<float>(ev.wheel.y)});
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keymod mod = static_cast<SDL_Keymod>(ev.key.keysym.mod);
            Input::InjectModifiers((mod & KMOD_CTRL) != 0, (mod & KMOD_SHIFT) != 0);
            if (!(ev.type == SDL_KEYDOWN && ev.key.repeat))
                Input::InjectKey(MapKey(ev.key.keysym.sym), ev.type == SDL_KEYDOWN);
            break;
        }
        case SDL_TEXTINPUT: Input::InjectText(ev.text.text); break;
        default: break;
        }
    }
    return redraw;
}

} // namespace

namespace {
constexpr const char* kNoDisplay =
    "pelmora: no display to open a window on; start with --headless, or under xvfb-run for a virtual display\n";
} // namespace

namespace {

// Sizes and places the window within the usable area of the display it opened on.
void PlaceWindow(SDL_Window* win, int designWidth, int designHeight) {
    int display = SDL_GetWindowDisplayIndex(win);
    if (display < 0) display = 0;
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(display, &area) != 0) return; // the window stays as made
    WindowBorders borders;
    if (SDL_GetWindowBordersSize(win, &borders.top, &borders.left, &borders.bottom, &borders.right) != 0) borders = {};
    const WindowBox box = FitWindow(designWidth, designHeight, {area.x, area.y, area.w, area.h}, borders);
    WindowBox now;
    SDL_GetWindowSize(win, &now.width, &now.height);
    SDL_GetWindowPosition(win, &now.x, &now.y);
    if (box == now) return;
    SDL_SetWindowSize(win, box.width, box.height);
    SDL_SetWindowPosition(win, box.x, box.y);
}

} // namespace

int Engine::Run(const Settings& settings) {
    World& w = World::Get();
    if (settings.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // No display named and no driver chosen: nothing could show a window (and probing the
    // display libraries would only print their own complaints).
    if (!settings.headless && !std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY")) {
        std::fputs(kNoDisplay, stderr);
        return kNoWindow;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "pelmora: cannot start the video system: %s\n", SDL_GetError());
        return kNoWindow;
    }
    // Headless: no window at all; the frame is drawn into a surface in memory.
    SDL_Window* win = nullptr;
    SDL_Surface* canvas = nullptr;
    SDL_Renderer* ren = nullptr;
    if (settings.headless) {
        canvas = SDL_CreateRGBSurfaceWithFormat(0, settings.width, settings.height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (canvas) ren = SDL_CreateSoftwareRenderer(canvas);
    } else {
        // Without a display SDL may settle on a driver that has no window at all; the game would
        // then run unseen for ever. (Tests open their windows on the offscreen driver on purpose.)
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool unseen = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        if (!driver || (settings.mustBeSeen && unseen)) {
            std::fputs(kNoDisplay, stderr);
            SDL_Quit();
            return kNoWindow;
        }
        // Made hidden, then fitted into the usable area of its display (a 1280 x 720 window on
        // a 1024 x 768 screen would open with its sides off the screen) and shown.
        win = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
                               settings.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
        if (!win) {
            std::fprintf(stderr, "pelmora: cannot open the window: %s\n", SDL_GetError());
            SDL_Quit();
            return kNoWindow;
        }
        PlaceWindow(win, settings.width, settings.height);
        SDL_ShowWindow(win);
        // Shown, the window has its frame (a window manager's title bar), which must fit too.
        PlaceWindow(win, settings.width, settings.height);
        // The software renderer onto the window's surface, which is shown as itself (shared
        // memory on X11) rather than through an OpenGL texture SDL would otherwise put in
        // between: the toolkit's frames are plain copies of kept pictures, cheap on the CPU, and
        // a window shows exactly what a headless screenshot holds. An OpenGL renderer is often a
        // software rasteriser itself (a virtual display, no GPU) spending far more CPU on them.
        const Uint32 vsync = w.vSyncCount > 0 ? SDL_RENDERER_PRESENTVSYNC : 0;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE | vsync);
        if (!ren) ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | vsync);
    }
    if (!ren) {
        std::fprintf(stderr, "pelmora: cannot create a renderer: %s\n", SDL_GetError());
        if (win) SDL_DestroyWindow(win);
        if (canvas) SDL_FreeSurface(canvas);
        SDL_Quit();
        return kNoWindow;
    }
    w.window = win;
    w.renderer = ren;
    int screenW = settings.width, screenH = settings.height;
    if (win) SDL_GetWindowSize(win, &screenW, &screenH);
    SetScreenSize(screenW, screenH);

    const double fixedDt = settings.fixedDt > 0 ? settings.fixedDt : (settings.headless ? 1.0 / 60.0 : 0.0);
    Time::SetFixedClock(fixedDt > 0);
    if (!settings.firstScene.empty() && SceneManager::LoadScene(settings.firstScene)) w.ProcessLoads(true);

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    int64_t frames = 0;
    bool minimized = false;
    int rc = 0;
    w.skipUnchanged = win != nullptr;
    w.haveShown = false;
    while (!w.quitDone) {
        const auto frameStart = Clock::now();
        const bool spoiled = PumpEvents(minimized);
        const double dt = fixedDt > 0 ? fixedDt : std::chrono::duration<double>(frameStart - last).count();
        last = frameStart;
        // Headless, nobody sees a frame unless its screenshot is due: the last one, when the frame
        // count says so in advance; without a count every frame may be the last.
        const bool wantShot = !settings.screenshotFile.empty();
        w.drawFrame = !settings.headless || settings.drawEveryFrame ||
                      (wantShot && (settings.maxFrames < 0 || frames + 1 >= settings.maxFrames));
        w.drawIfLast = wantShot;
        // A window frame is drawn only when its picture changed (Tick decides), or when the
        // screen may have lost it, or when its screenshot may be due.
        w.forceDraw = spoiled || (wantShot && (settings.maxFrames < 0 || frames + 1 >= settings.maxFrames));
        w.frameDrawn = !w.skipUnchanged && w.drawFrame;
        if (w.drawFrame && !w.skipUnchanged) ClearForFrame(ren);
        Tick(dt);
        ++frames;
        const bool lastFrame =
            w.quitDone || w.quitRequested || (settings.maxFrames >= 0 && frames >= settings.maxFrames);
        if (lastFrame && wantShot) {
            std::string why;
            if (!ui::SaveScreenshot(ren, settings.screenshotFile, &why)) {
                std::fprintf(stderr, "pelmora: cannot save the screenshot: %s\n", why.c_str());
                rc = kScreenshotNotSaved;
            }
        }
        if (win && w.frameDrawn) SDL_RenderPresent(ren);
        if (settings.maxFrames >= 0 && frames >= settings.maxFrames) w.Quit();
        if (w.quitRequested) w.Quit(); // asked for between frames
        // Pacing: a fixed dt runs as fast as it can; otherwise the target frame rate unless vsync
        // paces. A window frame left undrawn is not presented, so vsync cannot pace it: it waits
        // its frame time (60 a second without a target) instead of spinning.
        const bool presentPaces = w.vSyncCount > 0 && (!win || w.frameDrawn);
        const int fps = w.targetFrameRate > 0 ? w.targetFrameRate : (win && !w.frameDrawn ? 60 : 0);
        if (fixedDt <= 0 && !presentPaces && fps > 0 && !w.quitDone) {
            const auto next =
                frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
            std::this_thread::sleep_until(next);
        }
    }
    w.renderer = nullptr;
    w.window = nullptr;
    w.drawFrame = true;
    w.drawIfLast = false;
    w.skipUnchanged = false;
    w.forceDraw = false;
    w.haveShown = false;
    ui::NoteDrawnOn(ren); // a later renderer at the same address is not cleared
    SDL_DestroyRenderer(ren);
    if (win) SDL_DestroyWindow(win);
    if (canvas) SDL_FreeSurface(canvas);
    SDL_Quit();
    return rc;
}

} // namespace engine
