// One hand in a real window on the real clock: the main scene on the engine's own loop, a driver
// that presses play and auto play through SDL's event queue as a player would and answers every
// popup, until the hand's result shows. Measures the CPU time of the whole process (all threads)
// per frame from the auto-play press to the result, the frame rate, and the peak resident memory.
// Needs a display: run it as
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/bench_window_hand
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/WindowDriverFixture.h"

#include "app/MainScene.h"
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/ui/RectUtil.h"
#include "framework/StaticReset.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "platform/Files.h"
#include "platform/Settings.h"

namespace {

using Pelmora::PlayBoard;
using Pelmora::PlayManager;

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

long PeakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

struct Measure {
    bool played = false, autoPlay = false, result = false;
    double cpu = 0, wall = 0;
    int64_t frames = 0;
    std::vector<double> perFrameMs;
};
Measure* g_measure = nullptr;

// Plays through SDL's event queue only, and takes the measures of each frame.
class HandDriver : public engine::Component {
protected:
    void OnUpdate() override {
        Measure& m = *g_measure;
        const double now = CpuSeconds();
        if (m.autoPlay && !m.result) {
            if (m_lastCpu > 0) m.perFrameMs.push_back((now - m_lastCpu) * 1e3);
            m_lastCpu = now;
        }
        if (m_input.Busy() || !PlayManager::isDataLoaded || m.result) return;
        if (!m.played && m_input.Click("GameCanvas/PlayMenu/Play")) {
            m.played = true;
            return;
        }
        if (m.played && !m.autoPlay && PlayBoard::isPlaying() && !PlayBoard::isAutoPlay().Value() &&
            m_input.Click("GameCanvas/BoardControls/AutoPlay")) {
            m.autoPlay = true;
            m_cpu0 = m_lastCpu = CpuSeconds();
            m_t0 = std::chrono::steady_clock::now();
            m_f0 = engine::Time::frameCount();
            return;
        }
        // The hand's result: a win or a loss (with its result popup or a notice that stands for
        // it, such as three ppeok) or a draw.
        if (m.autoPlay && PlayBoard::isFinishPlay()) {
            m.result = true;
            m.cpu = CpuSeconds() - m_cpu0;
            m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_t0).count();
            m.frames = engine::Time::frameCount() - m_f0;
            engine::Engine::Quit();
            return;
        }
        m_input.AnswerPopup();
    }

private:
    windowdriver::EventPoster m_input;
    double m_cpu0 = 0, m_lastCpu = 0;
    std::chrono::steady_clock::time_point m_t0;
    int64_t m_f0 = 0;
};

void BM_WindowHand(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display: run under xvfb-run");
        return;
    }
    Measure m;
    for (auto _ : state) {
        std::string error;
        const std::string dir = windowdriver::StartOnFreshFolder("/tmp/pelmora-bench-window-XXXXXX", &error);
        if (dir.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        g_measure = &m;
        engine::Engine::Settings s;
        s.maxFrames = 60 * 60 * 5; // five minutes at the most
        s.firstScene = "BenchWindowHand";
        windowdriver::RunDrivenMainScene(dir, s,
                                         [] { engine::GameObject::Create("HandDriver")->AddComponent<HandDriver>(); });
    }
    if (!m.result || m.frames <= 0) {
        state.SkipWithError("the hand did not reach its result");
        return;
    }
    std::sort(m.perFrameMs.begin(), m.perFrameMs.end());
    auto pct = [&](double q) {
        return m.perFrameMs.empty()
                   ? 0.0
                   : m.perFrameMs[static_cast<size_t>(q * static_cast<double>(m.perFrameMs.size() - 1))];
    };
    state.counters["cpu_ms_per_frame"] = m.cpu / static_cast<double>(m.frames) * 1e3;
    state.counters["p90_ms"] = pct(0.9);
    state.counters["fps"] = static_cast<double>(m.frames) / m.wall;
    state.counters["frames"] = static_cast<double>(m.frames);
    state.counters["peak_rss_mb"] = static_cast<double>(PeakKilobytes()) / 1024.0;
}
BENCHMARK(BM_WindowHand)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
