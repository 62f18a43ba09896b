// One drawn frame of the table in the middle of a hand, 1280 x 720 headless: the real board and
// screens after the deal, drawn by the toolkit onto the software renderer the way --screenshot
// draws it. Only the drawing is timed; the game stands still meanwhile.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "data/CloudManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Screenshot.h"
#include "engine/ui/Texture.h"
#include "framework/StaticReset.h"
#include "framework/TimeManager.h"
#include "game/FirebaseGostop.h"
#include "game/GameScene.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "game/rules/UserHand.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "ui/game/GameScreens.h"

namespace {

using namespace Pelmora;

void BM_TableFrame(benchmark::State& state) {
    char tmpl[] = "/tmp/pelmora-bench-table-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    platform::Settings::Reset();
    platform::Files::SetAssetsDir(PELMORA_SOURCE_DIR "/assets");
    platform::Settings::Load(platform::Files::AssetsDir() + "/settings.json", "");
    platform::Files::SetDataDir(dir);
    platform::Settings::Set("CLOUD_DIR", dir + "/cloud");
    platform::Settings::Set("AD_CONSENT", "denied");   // no consent question over the table
    Tamri::ResetAll();
    engine::Random::Seed(7);
    engine::Time::SetFixedClock(true);
    FirebaseGostop::InstallBuiltInPresets();
    engine::PlayerPrefs::SetInt(PlayBoard::PREFS_KEY_PLAY_SPEED, static_cast<int>(SPEED::SPEED_FAST_3));
    auto target = std::make_unique<engine::ui::OffscreenTarget>(1280, 720);
    engine::SceneManager::Register("BenchTable", [] {
        engine::GameObject::Create("TimeManager")->AddComponent<Tamri::TimeManager>();
        engine::GameObject::Create("CloudManager")->AddComponent<Tamri::CloudManager>();
        GameScene::Build();
        BuildGameScreens();
    });
    engine::SceneManager::LoadScene("BenchTable");
    engine::Engine::SetRenderer(target->renderer());
    auto frame = [] { engine::Engine::Tick(1.0 / 60.0); };
    for (int i = 0; i < 600 && !PlayManager::isDataLoaded; ++i) frame();
    bool ready = PlayManager::isDataLoaded && PlayManager::ReqReadyGame();
    // The deal, then a second for the cards to settle on the table.
    for (int i = 0; ready && i < 2000; ++i) {
        frame();
        const PlayBoard* b = PlayBoard::instance();
        if (b && b->playerHand() && b->playerHand()->cardCount() > 0) break;
    }
    for (int i = 0; ready && i < 60; ++i) frame();
    if (!ready) state.SkipWithError("the table could not be set up");
    for (auto _ : state) {
        target->Clear(engine::ui::Color::Black());
        engine::ui::UISystem::Render(target->renderer());
    }
    state.counters["drawCalls"] = engine::ui::UISystem::lastStats().drawCalls;
    if (const char* out = std::getenv("PELMORA_BENCH_TABLE_PNG"))   // to look at what was timed
        engine::ui::SavePNG(target->Read(), out);
    Tamri::ResetAll();
    engine::Engine::SetRenderer(nullptr);
    engine::ui::ForgetRenderer(target->renderer());
    target.reset();
    engine::Time::SetFixedClock(false);
    platform::Settings::Reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_TableFrame)->Unit(benchmark::kMillisecond);

} // namespace
