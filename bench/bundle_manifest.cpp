// Reading bundle manifests of growing size, and the bundle manager's start-up on them: the time
// per entry should stay flat as the manifest grows (a manifest of 200,000 entries used to take
// most of a minute to read, and the start-up on a chain of 10,000 bundles took about as long).
#include <benchmark/benchmark.h>

#include <string>

#include "data/BundleManager.h"
#include "platform/Bundle.h"

namespace {

std::string Manifest(int count) {
    const std::string hash = platform::Sha256Hex("x").substr(0, 32);
    std::string text = "{\"bundles\": {";
    for (int i = count - 1; i >= 0; --i) {
        text += "\"b" + std::to_string(i) + "\": {\"hash\": \"" + hash + "\", \"size\": " + std::to_string(i);
        if (i > 0) text += ", \"dependencies\": [\"b" + std::to_string(i - 1) + "\"]";
        text += i > 0 ? "}, " : "}";
    }
    return text + "}}";
}

void BM_ParseManifest(benchmark::State& state) {
    const std::string text = Manifest(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto m = platform::BundleManifest::Parse(text);
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseManifest)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

// The start-up on a chain in which each bundle needs the one before, then the first load of the
// last bundle, which gathers the whole chain.
void BM_InitChain(benchmark::State& state) {
    const auto manifest = platform::BundleManifest::Parse(Manifest(static_cast<int>(state.range(0))));
    using Managed = Tamri::BundleManager::ManagedBundle;
    for (auto _ : state) {
        if (!Managed::Init(manifest, nullptr)) {
            state.SkipWithError("the start-up failed");
            return;
        }
        benchmark::DoNotOptimize(
            Managed::GetManagedBundle("b" + std::to_string(state.range(0) - 1))->dependencies().size());
    }
    Managed::ClearBundles();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InitChain)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace
