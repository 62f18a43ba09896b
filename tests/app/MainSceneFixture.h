#pragma once
// The scene the pelmora binary builds, started in this process the way main() starts it, and a
// player's ways through it: frames, objects by path, button presses, whole hands on auto play.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/app/WindowDriverFixture.h"

#include "app/MainScene.h"
#include "app/Options.h"
#include "engine/Engine.h"
#include "engine/ErrorLog.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "framework/StaticReset.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "platform/Files.h"
#include "platform/Settings.h"

namespace mainscene {

inline void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0 / 60.0);
}

using windowdriver::Find;
using windowdriver::Press;
using windowdriver::Shown;
using windowdriver::Text;

// A process start on `dataDir` with the settings file `settingsFile`, from a full reset up to the
// loaded data (fixed 1/60 s frames).
inline void Start(const std::string& dataDir, const std::string& settingsFile) {
    Tamri::ResetAll();
    platform::Settings::Reset();
    // A new process has said nothing yet.
    engine::ErrorLog::Reset();
    app::Options o;
    o.dataDir = dataDir;
    o.settingsFile = settingsFile;
    std::string error;
    ASSERT_TRUE(app::ApplyOptions(o, &error)) << error;
    engine::PlayerPrefs::SetPath(platform::Files::DataDir() + "/prefs.json");
    engine::Time::SetFixedClock(true);
    app::RegisterScenes();
    engine::SceneManager::LoadScene(app::kMainScene);
    for (int i = 0; i < 600 && !Pelmora::PlayManager::isDataLoaded; ++i) Frame();
    ASSERT_TRUE(Pelmora::PlayManager::isDataLoaded);
    Frame(2);
}

// Plays hands through the screens with auto play, answering each question as a player would,
// until `done` holds.
inline bool PlayUntil(const std::function<bool()>& done, int maxFrames = 120000) {
    using Pelmora::PlayBoard;
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        if (PlayBoard::currentStatus.value() != PlayBoard::STATUS::NONE && !PlayBoard::isAutoPlay().Value())
            PlayBoard::SetAutoPlay(true);
        for (const char* p : {"PopupCanvas/PopupGoStop/Root/InfoFrame/Stop", "PopupCanvas/ResultWin/Root/Ok",
                              "PopupCanvas/ResultLose/Root/Ok", "PopupCanvas/PopupOk/Root/Ok",
                              "PopupCanvas/PopupOkMoney/Root/Ok", "PopupCanvas/PopupSpecialOkMoney/Root/Ok",
                              "PopupCanvas/PopupLevelUp/Root/Ok", "PopupCanvas/PopupChongtong/Root/Stop",
                              "PopupCanvas/PopupSuperBet/Root/Pass", "PopupCanvas/PopupBankruptcy/Root/No",
                              "PopupCanvas/PopupCardType/Root/Pee", "PopupCanvas/PopupCardChoice/Root/Slot0",
                              "PopupCanvas/PopupShakeAsk/Root/Yes", "GameCanvas/PlayMenu/Play"})
            Press(p);
        Frame();
    }
    return done();
}

} // namespace mainscene
