// One frame of the engine loop with 1,000 objects, each with a component that updates, and
// 100 running routines.
#include <benchmark/benchmark.h>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace {

struct Spinner : engine::Component {
    float angle = 0.f;
    void OnUpdate() override { angle += 0.5f; }
};

engine::Routine Counter(int* n) {
    for (;;) {
        ++*n;
        co_yield nullptr;
    }
}

void BM_EngineFrame(benchmark::State& state) {
    engine::Engine::Reset();
    const int objects = static_cast<int>(state.range(0));
    const int routines = static_cast<int>(state.range(1));
    std::vector<Spinner*> spinners;
    for (int i = 0; i < objects; ++i)
        spinners.push_back(engine::GameObject::Create("o" + std::to_string(i))->AddComponent<Spinner>());
    int steps = 0;
    for (int i = 0; i < routines; ++i) spinners[static_cast<size_t>(i) % spinners.size()]->StartRoutine(Counter(&steps));
    engine::Engine::Tick(1.0 / 60.0);   // start pass
    for (auto _ : state) engine::Engine::Tick(1.0 / 60.0);
    benchmark::DoNotOptimize(steps);
    state.SetItemsProcessed(state.iterations() * (objects + routines));
    engine::Engine::Reset();
}

} // namespace

BENCHMARK(BM_EngineFrame)->Args({1000, 100})->Unit(benchmark::kMicrosecond);
