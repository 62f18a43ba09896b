// The game in a real window (under Xvfb in CI; CTest starts this test through xvfb-run): the
// engine's own loop runs the main scene, and a driver posts pointer and key events through SDL
// as a player would: play, auto play, answer the popups until a hand has its result, resize the
// window, press Escape, answer the quit question with yes. The loop ends cleanly.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/WindowDriverFixture.h"

#include "app/MainScene.h"
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/ui/RectUtil.h"
#include "framework/StaticReset.h"
#include "framework/TimeManager.h"
#include "sim/HandRunner.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "ui/game/UICardGuide.h"
#include "ui/game/UIInGame.h"

namespace {

using Pelmora::PlayBoard;
using Pelmora::PlayManager;

using windowdriver::Shown;

struct Outcome {
    bool played = false, autoPlay = false, result = false, resized = false, quitAsked = false, quitByYes = false;
    int frames = 0;
};

// Plays as a player would, through SDL's event queue only.
class WindowDriver : public engine::Component {
public:
    Outcome* out = nullptr;

protected:
    void OnUpdate() override {
        Outcome& o = *out;
        ++o.frames;
        if (m_input.Busy() || !PlayManager::isDataLoaded) return;
        if (!o.result) {
            if (!o.played && m_input.Click("GameCanvas/PlayMenu/Play")) {
                o.played = true;
                return;
            }
            if (o.played && !o.autoPlay && PlayBoard::isPlaying() && !PlayBoard::isAutoPlay().Value() &&
                m_input.Click("GameCanvas/AutoPlay")) {
                o.autoPlay = true;
                return;
            }
            if (Shown("PopupCanvas/ResultWin/Root") || Shown("PopupCanvas/ResultLose/Root") ||
                (o.played && PlayBoard::currentStatus.value() == PlayBoard::STATUS::DRAW)) {
                o.result = true;
                SDL_SetWindowSize(engine::Engine::window(), 1024, 768);
                m_input.Wait(20);
                return;
            }
            m_input.AnswerPopup();
            return;
        }
        if (!o.resized) {
            o.resized = engine::Engine::screenWidth() == 1024 && engine::Engine::screenHeight() == 768;
            if (o.resized) m_input.Key(SDLK_ESCAPE);
            return;
        }
        if (!o.quitAsked) {
            o.quitAsked = Shown("PopupCanvas/PopupYesNo/Root");
            return;
        }
        if (!o.quitByYes && m_input.Click("PopupCanvas/PopupYesNo/Root/Yes")) o.quitByYes = true;
    }

private:
    windowdriver::EventPoster m_input;
};

Outcome* g_outcome = nullptr;

TEST(WindowTest, AHandToItsResultThenResizeEscapeAndQuit) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (CTest runs this test under xvfb-run)";
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const std::string savedDriver = driver ? driver : "";
    setenv("SDL_VIDEODRIVER", "x11", 1);

    std::string error;
    const std::string dir = windowdriver::StartOnFreshFolder("/tmp/pelmora-window-XXXXXX", &error);
    ASSERT_FALSE(dir.empty()) << error;

    Outcome outcome;
    g_outcome = &outcome;
    engine::SceneManager::Register("WindowTest", [] {
        app::BuildMainScene();
        engine::GameObject::Create("WindowDriver")->AddComponent<WindowDriver>()->out = g_outcome;
    });
    engine::Engine::Settings s;
    s.fixedDt = 1.0 / 60.0;
    s.maxFrames = 60 * 60 * 10;
    s.firstScene = "WindowTest";
    const int rc = engine::Engine::Run(s);

    if (savedDriver.empty()) unsetenv("SDL_VIDEODRIVER");
    else setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
    Tamri::ResetAll();
    platform::Settings::Reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);

    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(outcome.played);
    EXPECT_TRUE(outcome.autoPlay);
    EXPECT_TRUE(outcome.result) << "after " << outcome.frames << " frames";
    EXPECT_TRUE(outcome.resized);
    EXPECT_TRUE(outcome.quitAsked);
    EXPECT_TRUE(outcome.quitByYes);
    EXPECT_LT(outcome.frames, s.maxFrames) << "the quit question's yes ended the loop";
}

} // namespace
