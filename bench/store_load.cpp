// What a start pays for its store: reading a store file of N entries (each enciphered as the game
// writes them), then the one line of what the start found damaged, which with nothing damaged is
// nothing to do. With one entry damaged the line is told and the store as it was found set aside
// (a copy named again, once it lies there).
//   build/release/bench/bench_store_load --benchmark_filter='BM_StoreLoad'
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "data/AesEncryptor.h"
#include "data/EncryptPrefs.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "platform/Settings.h"

namespace {

// A data folder with a store of `entries` enciphered texts, `damaged` of them no text at all.
std::string MakeStore(int entries, bool damaged) {
    const std::string dir = std::filesystem::temp_directory_path() /
                            ("pelmora-bench-store-" + std::to_string(entries) + (damaged ? "-damaged" : ""));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::PlayerPrefs::Reset();
    engine::PlayerPrefs::SetPath(dir + "/prefs.json");
    for (int i = 0; i < entries; ++i)
        Tamri::EncryptPrefs::SetString("ENTRY_" + std::to_string(i), std::string(100, static_cast<char>('a' + i % 26)));
    if (damaged) engine::PlayerPrefs::SetInt(Tamri::EncryptPrefs::EncryptKey("ENTRY_0"), 7);
    engine::PlayerPrefs::Save();
    return dir;
}

void BM_StoreLoad(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const bool damaged = state.range(1) != 0;
    platform::Settings::Set(Tamri::AesEncryptor::kKeySetting, Tamri::AesEncryptor::kDefaultKeyText);
    Tamri::EncryptPrefs::LoadVector();
    engine::Engine::SetErrorSink([](const std::string&) {});
    const std::string dir = MakeStore(entries, damaged);
    for (auto _ : state) {
        engine::PlayerPrefs::SetPath(dir + "/prefs.json");
        Tamri::EncryptPrefs::HoldDamaged();
        benchmark::DoNotOptimize(Tamri::EncryptPrefs::ReadString("ENTRY_0"));
        Tamri::EncryptPrefs::TellDamaged();
    }
    engine::PlayerPrefs::Reset();
    engine::Engine::SetErrorSink(nullptr);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreLoad)->Args({100, 0})->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMillisecond);

} // namespace
