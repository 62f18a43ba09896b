// Whole hands per second without a screen: the real scene and board, the human on auto play,
// every question answered by the headless answerer, fixed 1/60 s frames at the fastest preset,
// card moves instant, every hand checked.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "engine/res/Resources.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "sim/HandRunner.h"

namespace {

// CPU seconds of this process so far (all threads): the figure that does not depend on how busy
// the machine is.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_WholeHands(benchmark::State& state) {
    char tmpl[] = "/tmp/pelmora-bench-hands-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    platform::Settings::Reset();
    platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
    platform::Settings::Load(platform::Files::AssetsDir() + "/settings.json", "");
    platform::Files::SetDataDir(dir);
    const int hands = static_cast<int>(state.range(0));
    int64_t played = 0, frames = 0;
    uint64_t seed = 1;
    double cpu = 0.0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuSeconds();
        Pelmora::HandRunOptions o;
        o.hands = hands;
        o.seed = seed++;
        const auto s = Pelmora::HandRunner::Run(o);
        if (!s.ok) {
            state.SkipWithError(s.error.c_str());
            break;
        }
        cpu += ProcessCpuSeconds() - cpuStart;
        played += s.hands;
        frames += s.frames;
    }
    state.counters["hands"] = static_cast<double>(played);
    state.counters["hands_per_cpu_s"] = cpu > 0.0 ? static_cast<double>(played) / cpu : 0.0;
    state.counters["hands_per_s"] = benchmark::Counter(static_cast<double>(played), benchmark::Counter::kIsRate);
    state.counters["frames_per_hand"] = played ? static_cast<double>(frames) / static_cast<double>(played) : 0.0;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_WholeHands)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeHands)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
