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
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "sim/HandRunner.h"
#include "ui/game/UICardGuide.h"
#include "ui/game/UIInGame.h"

namespace {

using Pelmora::PlayBoard;
using Pelmora::PlayManager;

using windowdriver::Shown;

struct Outcome {
    bool played = false, autoPlay = false, result = false, resized = false, quitAsked = false, quitByYes = false;
    int frames = 0;
    std::string trail; // the board's states, auto play and the popups answered, in order
    int lastFrame = 0; // the run's last frame, when what is on the screen is noted
    std::string screen; // the popups shown at the last frame
};

// The popups up, for the message of a run that gets stuck.
std::string ShownPopups() {
    std::string s = "popups shown:";
    if (engine::GameObject* canvas = windowdriver::Find("PopupCanvas"))
        for (engine::Transform* t : canvas->transform().children()) {
            const engine::Transform* root = t->Find("Root");
            if (root ? root->gameObject().activeInHierarchy() : t->gameObject().activeInHierarchy())
                s += " " + t->gameObject().name();
        }
    return s;
}

// Plays as a player would, through SDL's event queue only.
class WindowDriver : public engine::Component {
public:
    Outcome* out = nullptr;

protected:
    void OnUpdate() override {
        Outcome& o = *out;
        ++o.frames;
        NoteChanges(o);
        if (o.frames == o.lastFrame) o.screen = ShownPopups();
        if (m_input.Busy() || !PlayManager::isDataLoaded) return;
        if (!o.result) {
            if (!o.played && m_input.Click("GameCanvas/PlayMenu/Play")) {
                o.played = true;
                return;
            }
            if (o.played && !o.autoPlay && PlayBoard::isPlaying() && !PlayBoard::isAutoPlay().Value() &&
                m_input.Click("GameCanvas/SafeArea/AutoPlay")) {
                o.autoPlay = true;
                return;
            }
            // The hand's result: a win or a loss (whether it shows its result popup, or a notice
            // such as three ppeok that stands for it) or a draw.
            if (o.played && PlayBoard::isFinishPlay()) {
                o.result = true;
                SDL_SetWindowSize(engine::Engine::window(), 1024, 768);
                m_input.Wait(20);
                return;
            }
            if (const char* answer = m_input.AnswerPopup())
                o.trail += std::string(" ") + answer + "@" + std::to_string(o.frames);
            return;
        }
        if (!o.resized) {
            o.resized = engine::Engine::screenWidth() == 1024 && engine::Engine::screenHeight() == 768;
            if (o.resized) m_input.Key(SDLK_ESCAPE);
            return;
        }
        if (!o.quitAsked) {
            o.quitAsked = Shown("PopupCanvas/PopupYesNo/Root");
            // The back key closes a notice still up (the hand's last one) before it asks to quit.
            if (!o.quitAsked && ++m_framesAsking % 30 == 0) m_input.Key(SDLK_ESCAPE);
            return;
        }
        if (!o.quitByYes && m_input.Click("PopupCanvas/PopupYesNo/Root/Yes")) o.quitByYes = true;
    }

private:
    // The board's state and auto play as they change, for the message of a run that gets stuck.
    void NoteChanges(Outcome& o) {
        const int status = static_cast<int>(PlayBoard::currentStatus.value());
        const bool autoPlay = PlayBoard::isAutoPlay().Value();
        const std::string at = "@" + std::to_string(o.frames);
        if (status != m_lastStatus) o.trail += " status " + std::to_string(status) + at;
        if (autoPlay != m_lastAuto) o.trail += std::string(autoPlay ? " auto on" : " auto off") + at;
        m_lastStatus = status;
        m_lastAuto = autoPlay;
    }

    windowdriver::EventPoster m_input;
    int m_lastStatus = -1;
    bool m_lastAuto = false;
    int m_framesAsking = 0;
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
    outcome.lastFrame = s.maxFrames;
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
    EXPECT_TRUE(outcome.result) << "after " << outcome.frames << " frames; " << outcome.screen << ";" << outcome.trail;
    EXPECT_TRUE(outcome.resized);
    EXPECT_TRUE(outcome.quitAsked);
    EXPECT_TRUE(outcome.quitByYes);
    EXPECT_LT(outcome.frames, s.maxFrames) << "the quit question's yes ended the loop";
}

} // namespace
