// Cost of raising a typed event, with the handful of listeners the game's events have.
#include <benchmark/benchmark.h>

#include "framework/EventEx.h"
#include "framework/ObservableTypes.h"

namespace {

// Listeners are registered before timing starts, so the loops time only the raise or the value
// change; the last case instead times adding and removing one listener beside five others.
struct Listener {
    int64_t sum = 0;
    void OnValue(int v) { sum += v; }
    void OnMoney(Tamri::ObEncLong& m) { sum += m.Value(); }
};

void BM_TypeCall(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Listener> listeners(static_cast<size_t>(n));
    Tamri::EventEx::Type<int> event;
    // Bind is given the element's address, so the vector is sized first and must not grow while
    // the event is in use.
    for (auto& l : listeners) event.Add(Tamri::EventEx::Bind<&Listener::OnValue>(&l));
    int v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(event.Call(++v));
    state.SetItemsProcessed(state.iterations());
}
// Zero listeners gives the bare cost of a raise, to set against one and five.
BENCHMARK(BM_TypeCall)->Arg(0)->Arg(1)->Arg(5);

void BM_TypeCallLambdas(benchmark::State& state) {
    Tamri::EventEx::Type<int> event;
    int64_t sum = 0;
    for (int i = 0; i < 5; ++i) event.Add([&sum](int v) { sum += v; });
    int v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(event.Call(++v));
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_TypeCallLambdas);

void BM_ObservableChange(benchmark::State& state) {
    std::vector<Listener> listeners(5);
    Tamri::ObEncLong money;
    for (auto& l : listeners) money.AddObserver(Tamri::EventEx::Bind<&Listener::OnMoney>(&l), false);
    int64_t v = 0;
    // Counting up means no pass repeats the value set by the one before.
    for (auto _ : state) money.Value(++v);
}
BENCHMARK(BM_ObservableChange);

void BM_AddDelete(benchmark::State& state) {
    std::vector<Listener> listeners(5);
    Tamri::EventEx::Type<int> event;
    for (auto& l : listeners) event.Add(Tamri::EventEx::Bind<&Listener::OnValue>(&l));
    Listener extra;
    for (auto _ : state) {
        event.Add(Tamri::EventEx::Bind<&Listener::OnValue>(&extra));
        // A second Bind of the same method and object identifies the listener to remove, returning
        // the list to five before the next pass.
        event.Delete(Tamri::EventEx::Bind<&Listener::OnValue>(&extra));
    }
}
BENCHMARK(BM_AddDelete);

} // namespace
