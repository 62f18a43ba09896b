// The resident memory of the main scene over many hands on auto play: the scene the pelmora
// binary builds, drawn every frame onto a software renderer as a window would be (or not drawn, as
// a headless run), on the silent sound backend, with every question answered as a player would. Reports the resident
// size after the first 100 hands, at the end, and the growth per hand in between (flat means no memory is kept per
// hand).
//   build/release/bench/bench_main_scene_memory --benchmark_filter='/5000/1'
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/WindowDriverFixture.h"

#include "app/MainScene.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/audio/Audio.h"
#include "framework/StaticReset.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "game/PlaySpeed.h"
#include "game/rules/Card.h"

namespace {

using Pelmora::PlayBoard;
using Pelmora::PlayManager;

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// The next frame's length: straight to the earliest wake-up when nothing polls, as the hand runner
// does, so that thousands of hands take minutes and not hours.
double NextFrame() {
    constexpr double dt = 1.0 / 60.0;
    const engine::RoutineWakes& w = engine::RoutineWakes::Noted();
    if (w.polling) return dt;
    double span = 3600.0;
    const double scale = engine::Time::timeScale();
    if (w.wakeTime < 1e299 && scale > 0.0) span = std::min(span, (w.wakeTime - engine::Time::time()) / scale);
    if (w.wakeUnscaledTime < 1e299) span = std::min(span, w.wakeUnscaledTime - engine::Time::unscaledTime());
    return span >= 3600.0 || span <= 0.0 ? dt : std::max(dt, span + 1e-7);
}

using windowdriver::Press;

void BM_MainSceneMemory(benchmark::State& state) {
    const int hands = static_cast<int>(state.range(0));
    const bool draw = state.range(1) != 0;
    long rssWarm = 0, rssEnd = 0;
    int played = 0;
    for (auto _ : state) {
        std::string error;
        const std::string dir = windowdriver::StartOnFreshFolder("/tmp/pelmora-bench-memory-XXXXXX", &error);
        if (dir.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        SDL_Surface* surface = nullptr;
        SDL_Renderer* renderer = nullptr;
        if (draw) {
            surface = SDL_CreateRGBSurfaceWithFormat(0, engine::Engine::screenWidth(), engine::Engine::screenHeight(),
                                                     32, SDL_PIXELFORMAT_ARGB8888);
            renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
            if (!renderer) {
                state.SkipWithError("cannot make a software renderer");
                return;
            }
            engine::Engine::SetRenderer(renderer);
        }
        // As the game without a sound device (and every headless run): the silent backend.
        engine::Audio::SetSilent(true);
        engine::Time::SetFixedClock(true);
        engine::Time::SetMaximumDeltaTime(3601.0);
        Pelmora::Card::instantMotion = true;
        engine::PlayerPrefs::SetInt(PlayBoard::PREFS_KEY_PLAY_SPEED, static_cast<int>(Pelmora::SPEED::SPEED_FAST_3));
        app::RegisterScenes();
        engine::SceneManager::LoadScene(app::kMainScene);
        for (int i = 0; i < 600 && !PlayManager::isDataLoaded; ++i) engine::Engine::Tick(1.0 / 60.0);
        bool wasFinished = false;
        played = 0;
        for (int64_t frame = 0; played < hands && frame < int64_t{2000} * hands + 10000; ++frame) {
            if (PlayBoard::currentStatus.value() != PlayBoard::STATUS::NONE && !PlayBoard::isAutoPlay().Value())
                PlayBoard::SetAutoPlay(true);
            for (const char* p : windowdriver::kPopupAnswers) Press(p);
            for (const char* p : {"PopupCanvas/ResultWin/Root/Ok", "PopupCanvas/ResultLose/Root/Ok",
                                  "PopupCanvas/PopupSpecialOkMoney/Root/Ok", "PopupCanvas/PopupLevelUp/Root/Ok",
                                  "GameCanvas/PlayMenu/Play"})
                Press(p);
            engine::Engine::Tick(NextFrame());
            const bool finished = PlayBoard::isFinishPlay();
            if (finished && !wasFinished) {
                ++played;
                if (played == 100) rssWarm = ResidentKilobytes();
                if (played % 500 == 0)
                    std::fprintf(stderr, "  %d hands: %ld KB resident\n", played, ResidentKilobytes());
            }
            wasFinished = finished;
        }
        rssEnd = ResidentKilobytes();
        Tamri::ResetAll();
        engine::Engine::SetRenderer(nullptr);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        Pelmora::Card::instantMotion = false;
        engine::Time::SetFixedClock(false);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    if (played < hands) {
        state.SkipWithError(("only " + std::to_string(played) + " hands were played").c_str());
        return;
    }
    state.counters["hands"] = played;
    state.counters["rss_after_100_mb"] = static_cast<double>(rssWarm) / 1024.0;
    state.counters["rss_end_mb"] = static_cast<double>(rssEnd) / 1024.0;
    state.counters["kb_per_hand"] = hands > 100 ? static_cast<double>(rssEnd - rssWarm) / (hands - 100) : 0.0;
}
// Arguments: hands, and whether every frame is drawn (1) or none is (0, as a headless run).
BENCHMARK(BM_MainSceneMemory)
    ->Args({5000, 1})
    ->Args({5000, 0})
    ->Args({1000, 0})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace
