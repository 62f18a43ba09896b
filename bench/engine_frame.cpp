// The engine's per-frame and per-routine machinery: one frame of the loop with 1,000 updating
// objects and 100 running routines; starting short routines (directly and through the managed
// runner the game's card motions use); nested routines stepped by hand; world positions read
// and set deep in a rectangle hierarchy.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "framework/MonoCoroutine.h"

namespace {

struct Spinner : engine::Component {
    float angle = 0.f;
    void OnUpdate() override { angle += 0.5f; }
};

struct Host : engine::Component {};

engine::Routine Counter(int* n) {
    for (;;) {
        ++*n;
        co_yield nullptr;
    }
}

engine::Routine Steps(int* n, int steps) {
    for (int i = 0; i < steps; ++i) {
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
    for (int i = 0; i < routines; ++i)
        spinners[static_cast<size_t>(i) % spinners.size()]->StartRoutine(Counter(&steps));
    engine::Engine::Tick(1.0 / 60.0); // start pass
    for (auto _ : state) engine::Engine::Tick(1.0 / 60.0);
    benchmark::DoNotOptimize(steps);
    state.SetItemsProcessed(state.iterations() * (objects + routines));
    engine::Engine::Reset();
}

// Per iteration: 50 routines of two steps started, then the frames that run them to their end.
void BM_RoutineStarts(benchmark::State& state) {
    engine::Engine::Reset();
    auto* host = engine::GameObject::Create("host")->AddComponent<Host>();
    engine::Engine::Tick(1.0 / 60.0);
    int steps = 0;
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) host->StartRoutine(Steps(&steps, 2));
        engine::Engine::Tick(1.0 / 60.0);
        engine::Engine::Tick(1.0 / 60.0);
    }
    benchmark::DoNotOptimize(steps);
    state.SetItemsProcessed(state.iterations() * 50);
    engine::Engine::Reset();
}

// The runner the card motions use: each start stops the running routine (with its callback)
// and starts the next, which here ends in its first step as an instant motion does.
void BM_ManagedStarts(benchmark::State& state) {
    engine::Engine::Reset();
    auto* host = engine::GameObject::Create("host")->AddComponent<Host>();
    engine::Engine::Tick(1.0 / 60.0);
    Tamri::ManagedCoroutine runner;
    int steps = 0, done = 0;
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            runner.StopCoroutine(host);
            runner.StartCoroutine(host, Steps(&steps, static_cast<int>(state.range(0))), [&done] { ++done; });
        }
        engine::Engine::Tick(1.0 / 60.0);
    }
    benchmark::DoNotOptimize(steps);
    benchmark::DoNotOptimize(done);
    state.SetItemsProcessed(state.iterations() * 50);
    engine::Engine::Reset();
}

engine::Routine Nest(int depth, int* n) {
    if (depth == 0) {
        for (;;) {
            ++*n;
            co_yield nullptr;
        }
    }
    for (auto inner = Nest(depth - 1, n); inner.MoveNext();) co_yield nullptr;
}

// 20 routines, each a chain of nested routines stepped by hand, as the game's flow runs them.
void BM_NestedRoutineFrame(benchmark::State& state) {
    engine::Engine::Reset();
    auto* host = engine::GameObject::Create("host")->AddComponent<Host>();
    int steps = 0;
    for (int i = 0; i < 20; ++i) host->StartRoutine(Nest(static_cast<int>(state.range(0)), &steps));
    engine::Engine::Tick(1.0 / 60.0);
    for (auto _ : state) engine::Engine::Tick(1.0 / 60.0);
    benchmark::DoNotOptimize(steps);
    state.SetItemsProcessed(state.iterations() * 20);
    engine::Engine::Reset();
}

// A leaf eight rectangles deep follows a target elsewhere in the tree: its world position set
// from the target's each step, as the card moves do.
void BM_TransformFollow(benchmark::State& state) {
    engine::Engine::Reset();
    auto chain = [](const char* name, int depth) {
        engine::GameObject* g = engine::GameObject::Create(name, true);
        for (int i = 0; i < depth; ++i) {
            g = engine::GameObject::Create(name, &g->transform(), true);
            g->transform().SetLocalPosition({10.f * static_cast<float>(i), 5.f, 0.f});
            g->transform().localScale = glm::vec3(0.9f, 0.9f, 1.f);
        }
        return &g->transform();
    };
    engine::Transform* mover = chain("a", 8);
    engine::Transform* target = chain("b", 8);
    float t = 0.f;
    for (auto _ : state) {
        t += 0.01f;
        const glm::vec3 end = target->position();
        mover->SetPosition(end * t);
        benchmark::DoNotOptimize(mover->position());
    }
    state.SetItemsProcessed(state.iterations());
    engine::Engine::Reset();
}

// A rectangle card moved back and forth between two slots eight rectangles deep, its world
// position, rotation and scale kept, as a card thrown or taken is.
void BM_TransformReparent(benchmark::State& state) {
    engine::Engine::Reset();
    auto chain = [](const char* name, int depth, float turn) {
        engine::GameObject* g = engine::GameObject::Create(name, true);
        for (int i = 0; i < depth; ++i) {
            g = engine::GameObject::Create(name, &g->transform(), true);
            g->transform().SetLocalPosition({10.f * static_cast<float>(i), 5.f, 0.f});
            g->transform().SetLocalEulerAngles({0.f, 0.f, turn});
            g->transform().localScale = glm::vec3(0.9f, 0.9f, 1.f);
        }
        return &g->transform();
    };
    engine::Transform* a = chain("a", 8, 5.f);
    engine::Transform* b = chain("b", 8, -3.f);
    engine::Transform& card = engine::GameObject::Create("card", a, true)->transform();
    bool toB = true;
    for (auto _ : state) {
        card.SetParent(toB ? b : a);
        toB = !toB;
        benchmark::DoNotOptimize(card.localPosition());
    }
    state.SetItemsProcessed(state.iterations());
    engine::Engine::Reset();
}

} // namespace

BENCHMARK(BM_EngineFrame)->Args({1000, 100})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoutineStarts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ManagedStarts)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestedRoutineFrame)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransformFollow)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TransformReparent)->Unit(benchmark::kNanosecond);
