// The sponsor countdown between hands in a real window on the real clock: the main scene on the
// engine's own loop, a driver that presses play through SDL's event queue as a player would, and
// at the deal the interstitial's full-screen sponsor screen, as the game shows it between hands.
// Measures the CPU time of the whole process (all threads) per frame and as a share of one core
// over the countdown, and the share of its frames that were drawn. Compare cpu_ms_per_frame with
// that of bench_window_hand (a hand in play). Needs a display: run it as
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/bench_window_sponsor
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/app/WindowDriverFixture.h"

#include "app/MainScene.h"
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "framework/StaticReset.h"
#include "game/PlayManager.h"
#include "platform/AdNetwork.h"
#include "platform/Settings.h"
#include "services/AdManager.h"

namespace {

using Pelmora::PlayManager;

constexpr double kCountdownSeconds = 5.0;

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Measure {
    bool played = false, requested = false, shown = false, done = false;
    double cpu = 0, wall = 0;
    int64_t frames = 0, drawn = 0;
};
Measure* g_measure = nullptr;

class SponsorDriver : public engine::Component {
protected:
    void OnUpdate() override {
        Measure& m = *g_measure;
        if (m.shown && !m.done) {
            if (!platform::AdNetwork::isShowing()) {
                m.done = true;
                m.cpu = CpuSeconds() - m_cpu0;
                m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_t0).count();
                m.frames = engine::Time::frameCount() - m_f0;
                engine::Engine::Quit();
            }
            return;
        }
        if (m_input.Busy() || !PlayManager::isDataLoaded || m.done) return;
        const std::string unit = Tamri::ADX::AdManager::interstitialUnit();
        if (!m.requested) {
            platform::Settings::Set("AD_SPONSOR_SECONDS", kCountdownSeconds);
            platform::AdNetwork::RequestInterstitial(unit);
            m.requested = true;
            return;
        }
        if (!m.played) {
            if (m_input.Click("GameCanvas/PlayMenu/Play")) m.played = true;
            return;
        }
        // The hand has begun its deal: the sponsor screen comes over it, as between two hands.
        platform::AdNetwork::ShowInterstitial(unit);
        if (platform::AdNetwork::isShowing()) {
            m.shown = true;
            m_cpu0 = CpuSeconds();
            m_t0 = std::chrono::steady_clock::now();
            m_f0 = engine::Time::frameCount();
            // Counts the frames drawn: it runs only in a frame that is drawn, and its constant
            // fingerprint leaves the choice to the other hooks.
            engine::Engine::AddRenderHook(
                [](SDL_Renderer*) {
                if (g_measure->shown && !g_measure->done) ++g_measure->drawn;
                },
                INT_MAX, [] { return uint64_t{0}; });
        }
    }

private:
    windowdriver::EventPoster m_input;
    double m_cpu0 = 0;
    std::chrono::steady_clock::time_point m_t0;
    int64_t m_f0 = 0;
};

void BM_WindowSponsor(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display: run under xvfb-run");
        return;
    }
    Measure m;
    for (auto _ : state) {
        std::string error;
        const std::string dir = windowdriver::StartOnFreshFolder("/tmp/pelmora-bench-sponsor-XXXXXX", &error);
        if (dir.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        g_measure = &m;
        engine::Engine::Settings s;
        s.maxFrames = 60 * 60; // a minute at the most
        s.firstScene = "BenchWindowSponsor";
        windowdriver::RunDrivenMainScene(
            dir, s, [] { engine::GameObject::Create("SponsorDriver")->AddComponent<SponsorDriver>(); });
    }
    if (!m.done || m.frames <= 0 || m.wall <= 0) {
        state.SkipWithError("the sponsor screen did not show and end");
        return;
    }
    state.counters["cpu_ms_per_frame"] = m.cpu / static_cast<double>(m.frames) * 1e3;
    state.counters["core_percent"] = m.cpu / m.wall * 100.0;
    state.counters["drawn_percent"] = static_cast<double>(m.drawn) / static_cast<double>(m.frames) * 100.0;
    state.counters["fps"] = static_cast<double>(m.frames) / m.wall;
    state.counters["frames"] = static_cast<double>(m.frames);
}
BENCHMARK(BM_WindowSponsor)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
