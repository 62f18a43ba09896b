#pragma once
// A whole game scene with its screens for the screen tests: a temporary data folder, the shipped
// settings and rules, the cloud layer, the board and flow, every screen, and an offscreen
// renderer so frames are drawn as in a window. Fixed 60 fps frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "data/CloudManager.h"
#include "data/CloudValue.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/res/Resources.h"
#include "engine/ui/RectUtil.h"
#include "engine/ui/Screenshot.h"
#include "engine/ui/Selectable.h"
#include "framework/MonoSingleton.h"
#include "framework/NetworkStatus.h"
#include "framework/StaticReset.h"
#include "framework/TimeManager.h"
#include "game/CommonUI.h"
#include "game/FirebaseGostop.h"
#include "game/GameScene.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "platform/Files.h"
#include "platform/GamesService.h"
#include "platform/Settings.h"
#include "services/AdManager.h"
#include "services/FirebaseConfig.h"
#include "services/FirebaseManager.h"
#include "services/UIRequestReview.h"
#include "tests/ScenePath.h"
#include "ui/game/GameScreens.h"
#include "ui/game/UICardGuide.h"
#include "ui/game/UIInGame.h"

namespace screentest {

using namespace Pelmora;

inline void ResetAll() { Tamri::ResetAll(); }

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelmora-screens-XXXXXX";
        m_dir = mkdtemp(tmpl);
        platform::Settings::Reset();
        platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
        ASSERT_TRUE(platform::Settings::Load(platform::Files::AssetsDir() + "/settings.json", ""));
        platform::Files::SetDataDir(m_dir);
        platform::Settings::Set("CLOUD_DIR", m_dir + "/cloud");
        // The advertising consent is answered beforehand, so its question does not cover the table.
        platform::Settings::Set("AD_CONSENT", "denied");
        ResetAll();
        engine::Random::Seed(7);
        engine::Time::SetFixedClock(true);
        FirebaseGostop::InstallBuiltInPresets();
        engine::PlayerPrefs::SetInt(PlayBoard::PREFS_KEY_PLAY_SPEED, static_cast<int>(SPEED::SPEED_FAST_3));
        m_target = std::make_unique<engine::ui::OffscreenTarget>(1280, 720);
        ASSERT_TRUE(m_target->valid());
    }
    void TearDown() override {
        ResetAll();
        engine::Engine::SetRenderer(nullptr);
        if (m_target) engine::ui::ForgetRenderer(m_target->renderer());
        m_target.reset();
        engine::Time::SetFixedClock(false);
        platform::Settings::Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Builds the scene with the screens and waits until the saved data are loaded.
    void Start() {
        engine::SceneManager::Register("ScreenTest", [] {
            engine::GameObject::Create("TimeManager")->AddComponent<Tamri::TimeManager>();
            engine::GameObject::Create("CloudManager")->AddComponent<Tamri::CloudManager>();
            GameScene::Build();
            BuildGameScreens();
        });
        engine::SceneManager::LoadScene("ScreenTest");
        engine::Engine::SetRenderer(m_target->renderer());
        for (int i = 0; i < 600 && !PlayManager::isDataLoaded; ++i) Frame();
        ASSERT_TRUE(PlayManager::isDataLoaded);
        Frame(2);
        board = PlayBoard::instance();
        ASSERT_NE(board, nullptr);
    }

    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0 / 60.0);
    }
    static bool RunUntil(const std::function<bool()>& cond, int maxFrames = 20000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (cond()) return true;
            Frame();
        }
        return cond();
    }
    // A tap at the centre of an object's rectangle, through the input path of the toolkit.
    static bool Tap(engine::GameObject* go) {
        if (!go || !go->rectTransform()) return false;
        const glm::vec2 c = engine::ui::WorldBounds(*go->rectTransform()).center();
        engine::Input::InjectTap(glm::vec2(c.x, static_cast<float>(engine::Engine::screenHeight()) - c.y));
        Frame();
        return true;
    }
    static engine::GameObject* Find(const std::string& path) { return scenepath::Find(path); }
    static bool Shown(const std::string& path) { return scenepath::Shown(path); }

    std::string m_dir;
    std::unique_ptr<engine::ui::OffscreenTarget> m_target;
    PlayBoard* board = nullptr;
};

} // namespace screentest
