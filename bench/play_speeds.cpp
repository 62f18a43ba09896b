// The pace of each play speed as a player watches it: hands of the main scene without a screen,
// cards really moving, on fixed 1/60 s frames, the human on auto play. Per speed it gives, in
// seconds of game time, the median of the computer's turns (its throw, flip, takes and steals up
// to the next turn), the shortest and the median of the card moves in those turns, and the deal.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/TurnTiming.h"

#include "framework/StaticReset.h"

namespace {

void BM_PlaySpeed(benchmark::State& state) {
    const auto speed = static_cast<Pelmora::SPEED>(state.range(0));
    std::vector<double> turns, moves, deals;
    uint64_t seed = 1;
    for (auto _ : state) {
        for (int hand = 0; hand < 10; ++hand) {
            std::string error, dir;
            const turntiming::Figures f =
                turntiming::PlayOneHand(speed, seed++, "/tmp/pelmora-bench-speed-XXXXXX", &error, &dir);
            Tamri::ResetAll();
            std::error_code ec;
            if (!dir.empty()) std::filesystem::remove_all(dir, ec);
            if (!error.empty()) {
                state.SkipWithError(error.c_str());
                return;
            }
            turns.insert(turns.end(), f.enemyTurns.begin(), f.enemyTurns.end());
            moves.insert(moves.end(), f.enemyMoves.begin(), f.enemyMoves.end());
            deals.push_back(f.deal);
        }
    }
    state.SetLabel(Pelmora::SpeedName(speed));
    state.counters["turn_median_s"] = turntiming::Median(turns);
    state.counters["turn_max_s"] = turns.empty() ? 0 : *std::max_element(turns.begin(), turns.end());
    state.counters["move_min_s"] = moves.empty() ? 0 : *std::min_element(moves.begin(), moves.end());
    state.counters["move_median_s"] = turntiming::Median(moves);
    state.counters["deal_s"] = turntiming::Median(deals);
    state.counters["turns"] = static_cast<double>(turns.size());
}
BENCHMARK(BM_PlaySpeed)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
