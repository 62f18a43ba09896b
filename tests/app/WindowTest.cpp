// The game in a real window (under Xvfb in CI; CTest starts this test through xvfb-run): the
// engine's own loop runs the main scene, and a driver posts pointer and key events through SDL
// as a player would: play, auto play, answer the popups until a hand has its result, resize the
// window, press Escape, answer the quit question with yes. The loop ends cleanly. A second run
// takes the leaderboards from the options through a sign-in and a few hands.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/WindowDriverFixture.h"

#include "app/MainScene.h"
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectUtil.h"
#include "engine/ui/Screenshot.h"
#include "engine/ui/Text.h"
#include "framework/StaticReset.h"
#include "framework/TimeManager.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "game/rules/RecordSave.h"
#include "platform/Files.h"
#include "platform/GamesService.h"
#include "platform/Settings.h"
#include "services/UIButtonShare.h"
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
                m_input.Click("GameCanvas/BoardControls/AutoPlay")) {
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
    engine::Engine::Settings s;
    s.fixedDt = 1.0 / 60.0;
    s.maxFrames = 60 * 60 * 10;
    s.firstScene = "WindowTest";
    outcome.lastFrame = s.maxFrames;
    const int rc = windowdriver::RunDrivenMainScene(
        dir, s, [] { engine::GameObject::Create("WindowDriver")->AddComponent<WindowDriver>()->out = g_outcome; });
    if (savedDriver.empty()) unsetenv("SDL_VIDEODRIVER");
    else setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);

    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(outcome.played);
    EXPECT_TRUE(outcome.autoPlay);
    EXPECT_TRUE(outcome.result) << "after " << outcome.frames << " frames; " << outcome.screen << ";" << outcome.trail;
    EXPECT_TRUE(outcome.resized);
    EXPECT_TRUE(outcome.quitAsked);
    EXPECT_TRUE(outcome.quitByYes);
    EXPECT_LT(outcome.frames, s.maxFrames) << "the quit question's yes ended the loop";
}

// ---------------------------------------------------------------- the leaderboards

struct BoardsOutcome {
    bool signedOutAtStart = false, openedAfterSignIn = false, closedToOptions = false;
    bool handsPlayed = false, openedAtOnce = false, backToTable = false;
    int frames = 0, hands = 0;
    std::vector<std::string> firstBests, laterBests; // the overlay's "Best" texts
    std::string record; // the play record when the overlay opened the second time
};

// The leaderboard button as a player finds it: signed out (the start's sign-in failed), the
// options' button signs in and opens the boards; close; a few hands on auto play; the button
// again, in the player's turn of the next hand, opens the boards at once with the bests of those
// hands; close, and back to the table.
// With PELMORA_WINDOW_SHOTS set to a folder, each step's frame is kept there as a picture.
class BoardsDriver : public engine::Component {
public:
    BoardsOutcome* out = nullptr;
    std::string shots;

protected:
    void OnStart() override {
        if (shots.empty()) return;
        m_hook = engine::Engine::AddRenderHook(
            [this](SDL_Renderer* r) {
            if (m_shot.empty()) return;
            engine::ui::SaveScreenshot(r, shots + "/" + m_shot + ".png");
            m_shot.clear();
            },
            engine::ui::UISystem::kRenderOrder + 1);
    }
    void OnDestroyed() override {
        if (m_hook) engine::Engine::RemoveHook(m_hook);
    }
    void OnUpdate() override {
        BoardsOutcome& o = *out;
        ++o.frames;
        if (m_input.Busy() || !PlayManager::isDataLoaded) return;
        platform::GamesService& gs = platform::GamesService::Instance();
        const std::string options = "OptionCanvas/Option/Root/Contents/";
        switch (m_step) {
        case 0:
            o.signedOutAtStart = !gs.isSignedIn();
            platform::Settings::Set("GAMES_SERVICE_FAIL_SIGNIN", false); // the service answers again
            if (m_input.Click("OptionCanvas/Option/OpenOption")) ++m_step;
            break;
        case 1:
            if (m_input.Click(options + "Leaderboard")) ++m_step;
            break;
        case 2: // the sign-in completes on a later frame, then the overlay opens
            if (Tamri::UIButtonLeaderboard::isOverlayShown()) {
                o.openedAfterSignIn = gs.isSignedIn();
                o.firstBests = Bests();
                Shot("1-after-sign-in");
                m_input.Wait(3);
                ++m_step;
            }
            break;
        case 3:
            if (m_input.Click("LeaderboardOverlay/Close")) ++m_step;
            break;
        case 4:
            o.closedToOptions = !Tamri::UIButtonLeaderboard::isOverlayShown() && Shown("OptionCanvas/Option/Root");
            Shot("2-closed");
            if (m_input.Click(options + "Close")) ++m_step;
            break;
        case 5: { // hands on auto play until three are played, one of them won
            const Pelmora::RecordSave& r = PlayManager::playRecord();
            o.hands = r.totalPlayCount();
            if (Answer()) break;
            if (r.totalPlayCount() < 3 || r.totalWin() < 1) {
                if (!m_input.Click("GameCanvas/PlayMenu/Play") && PlayBoard::isPlaying() &&
                    !PlayBoard::isAutoPlay().Value())
                    m_input.Click("GameCanvas/BoardControls/AutoPlay");
                break;
            }
            // Enough: auto play off, and the options in the player's own turn of the next hand.
            if (PlayBoard::isAutoPlay().Value()) m_input.Click("GameCanvas/BoardControls/AutoPlay");
            else if (PlayBoard* b = PlayBoard::instance();
                     b && PlayBoard::currentStatus.value() == PlayBoard::STATUS::PLAYER_TURN && b->isWaitingTurn()) {
                o.handsPlayed = true;
                m_input.Wait(30);
                ++m_step;
            }
            break;
        }
        case 6:
            if (m_input.Click("OptionCanvas/Option/OpenOption")) ++m_step;
            break;
        case 7:
            if (m_input.Click(options + "Leaderboard")) ++m_step;
            break;
        case 8: { // signed in: open when the click has been answered
            const Pelmora::RecordSave& r = PlayManager::playRecord();
            o.openedAtOnce = Tamri::UIButtonLeaderboard::isOverlayShown();
            o.laterBests = Bests();
            o.record = std::to_string(r.totalWin()) + " wins, streak " + std::to_string(r.topWinStreak()) + ", score " +
                       std::to_string(r.topScore()) + ", prize " + std::to_string(r.topEarnMoney()) + ", level " +
                       std::to_string(PlayManager::userLevel().Value());
            Shot("3-bests");
            m_input.Wait(3);
            ++m_step;
            break;
        }
        case 9:
            if (m_input.Click("LeaderboardOverlay/Close")) ++m_step;
            break;
        case 10:
            if (m_input.Click(options + "Close")) ++m_step;
            break;
        case 11:
            o.backToTable = !Tamri::UIButtonLeaderboard::isOverlayShown() && !Shown("OptionCanvas/Option/Root") &&
                            PlayBoard::currentStatus.value() == PlayBoard::STATUS::PLAYER_TURN;
            Shot("4-table");
            m_input.Wait(3);
            ++m_step;
            break;
        default: engine::Engine::Quit();
        }
    }

private:
    // Answers the popup shown, as a player on auto play would: true when there was one.
    bool Answer() {
        if (m_input.AnswerPopup()) return true;
        for (const char* p : {"PopupCanvas/ResultWin/Root/Ok", "PopupCanvas/ResultLose/Root/Ok",
                              "PopupCanvas/PopupLevelUp/Root/Ok", "PopupCanvas/PopupSpecialOkMoney/Root/Ok"})
            if (m_input.Click(p)) return true;
        return false;
    }
    static std::vector<std::string> Bests() {
        std::vector<std::string> bests;
        for (int i = 0;; ++i) {
            engine::GameObject* go = windowdriver::Find("LeaderboardOverlay/Best" + std::to_string(i));
            auto* t = go ? go->GetComponent<engine::ui::Text>() : nullptr;
            if (!t) return bests;
            bests.push_back(t->text);
        }
    }
    void Shot(const std::string& name) {
        if (!shots.empty()) m_shot = name;
    }

    windowdriver::EventPoster m_input;
    int m_step = 0;
    int m_hook = 0;
    std::string m_shot;
};

BoardsOutcome* g_boards = nullptr;
std::string g_shots;

TEST(WindowTest, TheLeaderboardSignsInShowsTheBestsOfAFewHandsAndClosesToTheGame) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (CTest runs this test under xvfb-run)";
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const std::string savedDriver = driver ? driver : "";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const char* shots = std::getenv("PELMORA_WINDOW_SHOTS");
    g_shots = shots ? shots : "";

    std::string error;
    const std::string dir = windowdriver::StartOnFreshFolder("/tmp/pelmora-window-XXXXXX", &error);
    ASSERT_FALSE(dir.empty()) << error;
    platform::Settings::Set("GAMES_SERVICE_FAIL_SIGNIN", true); // the start's sign-in fails

    BoardsOutcome outcome;
    g_boards = &outcome;
    engine::Engine::Settings s;
    s.fixedDt = 1.0 / 60.0;
    s.maxFrames = 60 * 60 * 20;
    s.firstScene = "WindowBoards";
    const int rc = windowdriver::RunDrivenMainScene(dir, s, [] {
        auto* d = engine::GameObject::Create("BoardsDriver")->AddComponent<BoardsDriver>();
        d->out = g_boards;
        d->shots = g_shots;
    });
    if (savedDriver.empty()) unsetenv("SDL_VIDEODRIVER");
    else setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);

    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(outcome.signedOutAtStart);
    EXPECT_TRUE(outcome.openedAfterSignIn);
    EXPECT_EQ(outcome.firstBests, std::vector<std::string>(5, "기록 없음")) << "no hand played yet";
    EXPECT_TRUE(outcome.closedToOptions);
    EXPECT_TRUE(outcome.handsPlayed) << outcome.hands << " hands after " << outcome.frames << " frames";
    EXPECT_TRUE(outcome.openedAtOnce);
    ASSERT_EQ(outcome.laterBests.size(), 5u);
    EXPECT_NE(outcome.laterBests[1], "기록 없음") << "the wins of the hands: " << outcome.record;
    EXPECT_TRUE(outcome.backToTable);
    EXPECT_LT(outcome.frames, s.maxFrames);
    std::printf("leaderboard after the hands (%s):", outcome.record.c_str());
    for (const std::string& b : outcome.laterBests) std::printf(" [%s]", b.c_str());
    std::printf("\n");
}

} // namespace
