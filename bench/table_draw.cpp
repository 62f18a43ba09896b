// One drawn frame of the table in the middle of a hand, 1280 x 720 headless: the real board and
// screens after the deal, drawn by the toolkit onto the software renderer the way --screenshot
// draws it. Only the drawing is timed; the game stands still meanwhile, but for the one card
// the second case moves.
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
#include "engine/res/Resources.h"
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

// The table after the deal, with its offscreen target; none (and an error on `state`) when it
// could not be set up.
struct Table {
    std::string dir;
    std::unique_ptr<engine::ui::OffscreenTarget> target;
    ~Table() {
        Tamri::ResetAll();
        engine::Engine::SetRenderer(nullptr);
        if (target) engine::ui::ForgetRenderer(target->renderer());
        target.reset();
        engine::Time::SetFixedClock(false);
        platform::Settings::Reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

std::unique_ptr<Table> SetUpTable(benchmark::State& state) {
    auto t = std::make_unique<Table>();
    char tmpl[] = "/tmp/pelmora-bench-table-XXXXXX";
    t->dir = mkdtemp(tmpl);
    const std::string& dir = t->dir;
    platform::Settings::Reset();
    platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
    platform::Settings::Load(platform::Files::AssetsDir() + "/settings.json", "");
    platform::Files::SetDataDir(dir);
    platform::Settings::Set("CLOUD_DIR", dir + "/cloud");
    platform::Settings::Set("AD_CONSENT", "denied"); // no consent question over the table
    Tamri::ResetAll();
    engine::Random::Seed(7);
    engine::Time::SetFixedClock(true);
    FirebaseGostop::InstallBuiltInPresets();
    engine::PlayerPrefs::SetInt(PlayBoard::PREFS_KEY_PLAY_SPEED, static_cast<int>(SPEED::SPEED_FAST_3));
    t->target = std::make_unique<engine::ui::OffscreenTarget>(1280, 720);
    engine::ui::OffscreenTarget* target = t->target.get();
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
    if (!ready) {
        state.SkipWithError("the table could not be set up");
        return nullptr;
    }
    return t;
}

void DrawFrame(engine::ui::OffscreenTarget& target) {
    target.Clear(engine::ui::Color::Black());
    engine::ui::UISystem::Render(target.renderer());
}

void Finish(benchmark::State& state, engine::ui::OffscreenTarget& target, const char* pngVariable) {
    state.counters["drawCalls"] = engine::ui::UISystem::lastStats().drawCalls;
    if (const char* out = std::getenv(pngVariable)) // to look at what was timed
        engine::ui::SavePNG(target.Read(), out);
}

// The same frame over and over: what a screenshot of a still table costs.
void BM_TableFrame(benchmark::State& state) {
    auto t = SetUpTable(state);
    if (!t) return;
    for (auto _ : state) DrawFrame(*t->target);
    Finish(state, *t->target, "PELMORA_BENCH_TABLE_PNG");
}
BENCHMARK(BM_TableFrame)->Unit(benchmark::kMillisecond);

// A frame while the first card of the player's hand (one of the first things drawn after the
// felt) slides to and fro across the table, as a played card does: most of the picture is drawn
// again every frame.
void BM_TableFrameCardMoving(benchmark::State& state) {
    auto t = SetUpTable(state);
    if (!t) return;
    const PlayBoard* b = PlayBoard::instance();
    Card* card =
        b && b->playerHand() && b->playerHand()->cardCount() > 0 ? b->playerHand()->cards().front().get() : nullptr;
    if (!card) {
        state.SkipWithError("no card in the player's hand");
        return;
    }
    const glm::vec3 from = card->transform().position();
    int step = 0;
    for (auto _ : state) {
        const float f = static_cast<float>(step++ % 240) / 120.f; // 0..2: out and back in four seconds
        const float along = f < 1.f ? f : 2.f - f;
        card->transform().SetPosition(from + glm::vec3(620.f * along, 330.f * along, 0.f));
        DrawFrame(*t->target);
    }
    Finish(state, *t->target, "PELMORA_BENCH_TABLE_MOVING_PNG");
}
BENCHMARK(BM_TableFrameCardMoving)->Unit(benchmark::kMillisecond);

} // namespace
