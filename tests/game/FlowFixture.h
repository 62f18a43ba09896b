#pragma once
// A whole scene for flow tests: a temporary data folder, the shipped settings and rules, the
// cloud layer, the game's objects and the headless answerer; fixed frames at the fastest preset
// and instant card moves. A case may stack the draw pile before the hand starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/CloudManager.h"
#include "data/CloudValue.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/res/Resources.h"
#include "framework/MonoSingleton.h"
#include "framework/NetworkStatus.h"
#include "game/AIPlayManager.h"
#include "game/CommonUI.h"
#include "game/FirebaseGostop.h"
#include "game/GameScene.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "game/rules/RulesData.h"
#include "platform/Files.h"
#include "platform/GamesService.h"
#include "platform/Settings.h"
#include "services/AdManager.h"
#include "services/FirebaseConfig.h"
#include "services/FirebaseManager.h"
#include "services/UIRequestReview.h"
#include "sim/HandRunner.h"
#include "sim/HeadlessAnswerer.h"

namespace flowtest {

using namespace Pelmora;

inline void ResetAll() { Tamri::ResetAll(); }

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelmora-flow-XXXXXX";
        m_dir = mkdtemp(tmpl);
        platform::Settings::Reset();
        platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
        ASSERT_TRUE(platform::Settings::Load(platform::Files::AssetsDir() + "/settings.json", ""));
        platform::Files::SetDataDir(m_dir);
        platform::Settings::Set("CLOUD_DIR", m_dir + "/cloud");
        ResetAll();
        engine::Random::Seed(99);
        engine::Time::SetFixedClock(true);
        Card::instantMotion = true;
        FirebaseGostop::InstallBuiltInPresets();
        engine::PlayerPrefs::SetInt(PlayBoard::PREFS_KEY_PLAY_SPEED, static_cast<int>(SPEED::SPEED_FAST_3));
    }
    void TearDown() override {
        ResetAll();
        Card::instantMotion = false;
        engine::Time::SetFixedClock(false);
        platform::Settings::Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Builds the scene and waits until the saved data are loaded.
    void Start(bool withAnswerer = true) {
        engine::SceneManager::Register("FlowTest", [this, withAnswerer] {
            engine::GameObject::Create("CloudManager")->AddComponent<Tamri::CloudManager>();
            GameScene::Build();
            if (withAnswerer)
                answerer = engine::GameObject::Create("HeadlessAnswerer")->AddComponent<HeadlessAnswerer>();
        });
        engine::SceneManager::LoadScene("FlowTest");
        for (int i = 0; i < 600 && !PlayManager::isDataLoaded; ++i) Frame();
        ASSERT_TRUE(PlayManager::isDataLoaded);
        board = PlayBoard::instance();
        ASSERT_NE(board, nullptr);
    }

    // The draw pile of the next hands: these card ids popped first, in order (0 leaves a place
    // to chance).
    static void StackDeck(std::vector<int> ids) {
        PlayBoard::shuffleOverride = [ids](CardDeck& deck) {
            std::vector<const Card*> seq;
            for (int id : ids) seq.push_back(id ? RulesData::GetPrefab(id) : nullptr);
            deck.Shuffle(seq);
        };
    }

    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0 / 60.0);
    }
    // Ticks until the condition holds (false after maxFrames).
    static bool RunUntil(const std::function<bool()>& cond, int maxFrames = 20000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (cond()) return true;
            Frame();
        }
        return cond();
    }
    static bool HandOver() { return PlayBoard::isFinishPlay(); }

    std::string m_dir;
    HeadlessAnswerer* answerer = nullptr;
    PlayBoard* board = nullptr;
};

} // namespace flowtest
