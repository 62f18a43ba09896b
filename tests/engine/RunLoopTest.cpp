#include <SDL.h>

#include <cstdio>
#include <filesystem>

#include "EngineFixture.h"

using namespace engine;
using namespace enginetest;

namespace {

void PushWindowClose() {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_CLOSE;
    ev.window.windowID = Engine::window() ? SDL_GetWindowID(Engine::window()) : 0;
    SDL_PushEvent(&ev);
}

void PushQuit() {
    SDL_Event ev{};
    ev.type = SDL_QUIT;
    SDL_PushEvent(&ev);
}

} // namespace

TEST_F(EngineTest, HeadlessRunStopsAfterItsFramesAndSavesTheLastOne) {
    SceneManager::Register("S", [] { GameObject::Create("s")->AddComponent<Recorder>("s"); });
    const auto shot = std::filesystem::temp_directory_path() / ("engine-run-" + std::to_string(::getpid()) + ".png");
    Engine::Settings s;
    s.headless = true;
    s.maxFrames = 5;
    s.firstScene = "S";
    s.screenshotFile = shot.string();
    // A link planted at the name of an older writer's temporary file is neither followed nor kept.
    const auto victim = shot.string() + ".victim";
    std::FILE* f = std::fopen(victim.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("keep me", f);
    std::fclose(f);
    std::filesystem::create_symlink(victim, shot.string() + ".tmp");
    EXPECT_EQ(Engine::Run(s), 0);
    EXPECT_EQ(std::filesystem::file_size(victim), 7u) << "the picture was written through the link";
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(shot)));
    std::filesystem::remove(shot.string() + ".tmp");
    std::filesystem::remove(victim);
    EXPECT_EQ(Time::frameCount(), 5);
    EXPECT_NEAR(Time::time(), 5.0 / 60.0, 1e-9) << "headless frames are 1/60 s";
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "s.Update"), 5) << "the scene is built before the first frame";
    EXPECT_NE(IndexOf("s.Quit"), SIZE_MAX);
    EXPECT_NE(IndexOf("s.Destroyed"), SIZE_MAX);
    EXPECT_TRUE(std::filesystem::exists(shot));
    for (const auto& e : std::filesystem::directory_iterator(shot.parent_path()))
        EXPECT_NE(e.path().filename().string().rfind(shot.filename().string() + ".tmp", 0), 0u)
            << "a temporary file is left: " << e.path();
    std::filesystem::remove(shot);
}

TEST_F(EngineTest, WindowCloseAndQuitEventsEndTheLoopCleanly) {
    for (bool byClose : {true, false}) {
        SCOPED_TRACE(byClose ? "close button" : "quit event");
        Engine::Reset();
        Engine::SetErrorSink([](const std::string& e) { Errors().push_back(e); });
        Log().clear();
        SceneManager::Register("S", [] { GameObject::Create("s")->AddComponent<Recorder>("s"); });
        Engine::AddFrameEndHook([byClose] {
            if (Time::frameCount() == 3) byClose ? PushWindowClose() : PushQuit();
        });
        // A real window (SDL's offscreen driver in the tests), drawn in software: the GL drivers
        // keep allocations the leak checker would report.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        Engine::Settings s;
        s.fixedDt = 1.0 / 60.0;
        s.maxFrames = 100; // a safety net; the event ends it first
        s.firstScene = "S";
        EXPECT_EQ(Engine::Run(s), 0);
        EXPECT_EQ(Time::frameCount(), 4) << "the frame after the event finishes, then the loop ends";
        EXPECT_TRUE(Engine::isQuitting());
        EXPECT_NE(IndexOf("s.Quit"), SIZE_MAX);
        EXPECT_EQ(Engine::window(), nullptr);
    }
}

namespace {

std::string ReadBytes(const std::filesystem::path& p) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return {};
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
    return out;
}

} // namespace

// Headless, only the frame whose screenshot is due is drawn, and the picture is byte for byte the
// one of a run that draws every frame; a quit from the game makes its frame the drawn last one.
TEST_F(EngineTest, HeadlessRunsDrawOnlyTheFramesAScreenshotShows) {
    struct Case {
        const char* name;
        bool screenshot;
        bool drawEveryFrame;
        int quitAtFrame; // 0: none
        int draws;
    };
    const Case cases[] = {
        {"no screenshot", false, false, 0, 0},
        {"screenshot of the last frame", true, false, 0, 1},
        {"every frame drawn", true, true, 0, 6},
        {"the game quits first", true, false, 3, 1},
    };
    std::string reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        int draws = 0;
        const int quitAt = c.quitAtFrame;
        SceneManager::Register("S", [&draws, quitAt] {
            auto* r = GameObject::Create("q")->AddComponent<Recorder>("q");
            r->onUpdate = [quitAt] {
                if (quitAt > 0 && Time::frameCount() == quitAt) Engine::Quit();
            };
            // A bar that moves every frame, so each frame's picture differs.
            Engine::AddRenderHook([&draws](SDL_Renderer* ren) {
                ++draws;
                const SDL_Rect bar{static_cast<int>(Time::frameCount()) * 20, 10, 15, 30};
                SDL_SetRenderDrawColor(ren, 200, 40, 40, 255);
                SDL_RenderFillRect(ren, &bar);
            });
        });
        const auto shot =
            std::filesystem::temp_directory_path() / ("engine-draw-" + std::to_string(::getpid()) + ".png");
        Engine::Settings s;
        s.headless = true;
        s.maxFrames = c.quitAtFrame ? 10 : 6;
        s.firstScene = "S";
        s.drawEveryFrame = c.drawEveryFrame;
        if (c.screenshot) s.screenshotFile = shot.string();
        EXPECT_EQ(Engine::Run(s), 0);
        EXPECT_EQ(draws, c.draws);
        if (!c.screenshot) continue;
        const std::string png = ReadBytes(shot);
        std::filesystem::remove(shot);
        ASSERT_FALSE(png.empty());
        if (c.quitAtFrame) continue; // another frame, another picture
        if (reference.empty()) reference = png;
        else EXPECT_EQ(png, reference) << "the screenshot does not depend on the frames drawn before it";
    }
}

// In a window a frame is drawn (and presented) only when its picture differs from the one on
// screen, as the render hooks' fingerprints tell; a hook that cannot tell makes every frame drawn,
// and so does an event that may have spoiled the window.
TEST_F(EngineTest, WindowFramesAreDrawnOnlyWhenTheirPictureChanges) {
    struct Case {
        const char* name;
        bool fingerprinted;
        int changeAt; // frame whose picture differs from the one before (0: none)
        int spoilAt; // frame before which the window gets an expose event (0: none)
        std::vector<int> drawn; // frames drawn after the window settled (frame 3 on)
    };
    const Case cases[] = {
        {"nothing changes", true, 0, 0, {}},
        {"the picture changes once", true, 5, 0, {5}},
        {"the window is exposed", true, 0, 4, {4}},
        {"a hook that cannot tell", false, 0, 0, {3, 4, 5, 6, 7, 8}},
    };
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        std::vector<int> drawn;
        SceneManager::Register("S", [&drawn, c] {
            GameObject::Create("s")->AddComponent<Recorder>("s");
            auto picture = [c] { return c.changeAt && Time::frameCount() >= c.changeAt ? 2u : 1u; };
            std::function<uint64_t()> prepare;
            if (c.fingerprinted) prepare = [picture] { return static_cast<uint64_t>(picture()); };
            Engine::AddRenderHook([&drawn](SDL_Renderer*) { drawn.push_back(static_cast<int>(Time::frameCount())); }, 0,
                                  prepare);
            Engine::AddFrameEndHook([c] {
                if (Time::frameCount() + 1 != c.spoilAt) return;
                SDL_Event ev{};
                ev.type = SDL_WINDOWEVENT;
                ev.window.event = SDL_WINDOWEVENT_EXPOSED;
                ev.window.windowID = SDL_GetWindowID(Engine::window());
                SDL_PushEvent(&ev);
            });
        });
        Engine::Settings s;
        s.fixedDt = 1.0 / 60.0;
        s.maxFrames = 8;
        s.firstScene = "S";
        EXPECT_EQ(Engine::Run(s), 0);
        EXPECT_EQ(Time::frameCount(), 8) << "undrawn frames still run";
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn.front(), 1) << "the first frame is drawn";
        // The new window's own events (shown, exposed, focus) may have the next frames drawn.
        std::erase_if(drawn, [](int f) { return f < 3; });
        EXPECT_EQ(drawn, c.drawn);
    }
}
