#pragma once
// Reaching the real scene as a player does in a window: objects by path, and clicks and keys
// posted through SDL's event queue (a press on one frame, its release on the next, then a few
// frames for the screen to answer). Free of the test framework, so a benchmark can drive the
// game the same way.
#include <SDL.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/MainScene.h"
#include "app/Options.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/res/Resources.h"
#include "engine/ui/RectUtil.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/StaticReset.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "tests/ScenePath.h"

namespace windowdriver {

// A new data folder (named from `tmpl`, which ends in XXXXXX) set up as the binary sets up its
// options, with consent denied and no sponsor wait so a run goes straight to the title. Returns
// the folder; empty with `error` set when it cannot be made or the options do not apply.
inline std::string StartOnFreshFolder(std::string tmpl, std::string* error) {
    if (!mkdtemp(tmpl.data())) {
        *error = "cannot make a data folder from " + tmpl;
        return {};
    }
    const std::string dir = tmpl;
    platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
    std::ofstream(dir + "/settings.json") << R"({"AD_CONSENT": "denied", "AD_SPONSOR_SECONDS": 0})";
    Tamri::ResetAll();
    platform::Settings::Reset();
    app::Options o;
    o.dataDir = dir;
    o.settingsFile = dir + "/settings.json";
    if (!app::ApplyOptions(o, error)) return {};
    engine::PlayerPrefs::SetPath(platform::Files::DataDir() + "/prefs.json");
    return dir;
}

// Runs the main scene under `s` as the scene `s.firstScene`, with `addDriver` adding the
// component that plays it; then resets every static and removes the data folder `dir` that
// StartOnFreshFolder made. Returns the loop's exit code.
inline int RunDrivenMainScene(const std::string& dir, const engine::Engine::Settings& s,
                              std::function<void()> addDriver) {
    engine::SceneManager::Register(s.firstScene, [addDriver] {
        app::BuildMainScene();
        addDriver();
    });
    const int rc = engine::Engine::Run(s);
    Tamri::ResetAll();
    platform::Settings::Reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}

using scenepath::Find;
using scenepath::Shown;

// Presses the button at `path` when it is shown; false otherwise.
inline bool Press(const std::string& path) {
    engine::GameObject* go = Find(path);
    if (!go || !go->activeInHierarchy()) return false;
    auto* button = go->GetComponent<engine::ui::Button>();
    if (!button) return false;
    button->Press();
    return true;
}

// The text at `path`; empty when there is none.
inline std::string Text(const std::string& path) {
    engine::GameObject* go = Find(path);
    auto* t = go ? go->GetComponent<engine::ui::Text>() : nullptr;
    return t ? t->text : std::string();
}

// The answer a player on auto play gives to each popup that can stop a hand.
inline constexpr const char* kPopupAnswers[] = {"PopupCanvas/PopupGoStop/Root/InfoFrame/Stop",
                                                "PopupCanvas/PopupChongtong/Root/Stop",
                                                "PopupCanvas/PopupSuperBet/Root/Pass",
                                                "PopupCanvas/PopupCardType/Root/Pee",
                                                "PopupCanvas/PopupCardChoice/Root/Slot0",
                                                "PopupCanvas/PopupShakeAsk/Root/Yes",
                                                "PopupCanvas/PopupOk/Root/Ok",
                                                "PopupCanvas/PopupOkMoney/Root/Ok",
                                                "PopupCanvas/PopupBankruptcy/Root/No"};

class EventPoster {
public:
    // Call first in each frame: true when this frame went to a pending release or to waiting.
    bool Busy() {
        if (!m_pending.empty()) {
            SDL_PushEvent(&m_pending.front());
            m_pending.pop_front();
            return true;
        }
        if (m_wait > 0) {
            --m_wait;
            return true;
        }
        return false;
    }
    void Wait(int frames) { m_wait = frames; }

    // A left click at the centre of the object at `path`; false when it is not shown.
    bool Click(const std::string& path) {
        engine::GameObject* go = Find(path);
        if (!go || !go->activeInHierarchy() || !go->rectTransform()) return false;
        const glm::vec2 c = engine::ui::WorldBounds(*go->rectTransform()).center();
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.windowID = SDL_GetWindowID(engine::Engine::window());
        e.button.x = static_cast<int>(c.x);
        e.button.y = static_cast<int>(static_cast<float>(engine::Engine::screenHeight()) - c.y);
        SDL_PushEvent(&e);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        m_pending.push_back(e);
        m_wait = 6;
        return true;
    }
    void Key(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        e.key.windowID = SDL_GetWindowID(engine::Engine::window());
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        m_pending.push_back(e);
        m_wait = 6;
    }
    // Clicks the answer of the first popup shown: its path; none when no popup is shown.
    const char* AnswerPopup() {
        for (const char* p : kPopupAnswers)
            if (Click(p)) return p;
        return nullptr;
    }

private:
    std::deque<SDL_Event> m_pending;
    int m_wait = 0;
};

} // namespace windowdriver
