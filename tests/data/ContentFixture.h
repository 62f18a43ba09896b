#pragma once
// A clean engine with its own assets folder, data folder and bundle cache per case, and helpers
// to build bundle folders and run the bundle and asset managers' start-up.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/AssetManager.h"
#include "data/BundleManager.h"
#include "data/ObjectPoolManager.h"
#include "data/ResourceText.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "engine/audio/Audio.h"
#include "engine/res/Resources.h"
#include "framework/MemoryScope.h"
#include "framework/MonoSingleton.h"
#include "framework/RegisteredMonoBehaviour.h"
#include "framework/StaticReset.h"
#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "tests/FrameWait.h"

namespace contenttest {

namespace fs = std::filesystem;

// A minimal WAV: 16-bit mono, `frames` samples at 8000 Hz.
inline std::string Wav(int frames = 800) {
    auto le = [](std::string& s, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string s = "RIFF";
    le(s, 36 + frames * 2, 4);
    s += "WAVEfmt ";
    le(s, 16, 4);
    le(s, 1, 2);
    le(s, 1, 2);
    le(s, 8000, 4);
    le(s, 16000, 4);
    le(s, 2, 2);
    le(s, 16, 2);
    s += "data";
    le(s, frames * 2, 4);
    s += std::string(static_cast<size_t>(frames) * 2, '\0');
    return s;
}

class ContentCase : public ::testing::Test {
protected:
    void SetUp() override {
        Tamri::ResetAll();
        engine::Time::SetFixedClock(true);
        engine::Engine::SetErrorSink([](const std::string&) {});
        engine::Audio::SetSilent(true);
        platform::Settings::Reset();
        root = fs::temp_directory_path() / ("pelmora-content-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "assets");
        fs::create_directories(root / "data");
        platform::Files::SetAssetsDir((root / "assets").string());
        platform::Files::SetDataDir((root / "data").string());
        platform::BundleCache::SetFolder((root / "cache").string());
        Tamri::UseAssetsFolderForResources();
    }
    void TearDown() override {
        Tamri::ResetAll();
        platform::Settings::Reset();
        platform::Files::SetAssetsDir("");
        platform::BundleCache::SetFolder("");
        engine::Engine::SetErrorSink(nullptr);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0 / 60.0);
    }

    std::string AssetsDir() const { return (root / "assets").string(); }
    std::string StreamingDir() const { return (root / "assets" / "Tamri" / "AssetBundles" / "Standalones").string(); }
    void WriteFile(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        ASSERT_TRUE(platform::Files::WriteAtomic(p.string(), bytes));
    }
    void WriteAsset(const std::string& rel, const std::string& bytes) { WriteFile(root / "assets" / rel, bytes); }

    // The settings resource.
    void UseSettings(bool streaming, const std::string& baseUrl = "", int capacity = 1) {
        WriteAsset("Tamri.BundleSettings.json",
                   "{\"downloadBaseUrl\": \"" + baseUrl + "\", \"preDownloadCapacity\": " + std::to_string(capacity) +
                       ", \"loadFromStreamingAssets\": " + (streaming ? "true" : "false") + "}");
    }

    // The asset-info bundle with `assetInfo` as its table, plus the given bundles, into `dir`.
    void BuildBundles(const std::string& dir, const std::string& assetInfo,
                      std::vector<platform::BundleSource> bundles) {
        platform::BundleSource info;
        info.name = Tamri::AssetManager::AssetInfo::BUNDLE_NAME;
        info.entries = {{"AssetInfo.txt", assetInfo}};
        bundles.insert(bundles.begin(), info);
        std::string error;
        ASSERT_TRUE(platform::BuildBundleFolder(bundles, dir, "Standalones", &error)) << error;
    }

    // Creates both managers and steps frames until both have ended their start-up.
    void StartManagers() {
        Tamri::BundleManager::Instance();
        Tamri::AssetManager::Instance();
        FramesUntil([] {
            const bool bundleDone = Tamri::BundleManager::isInitialized() || Tamri::BundleManager::isError();
            const bool assetDone = Tamri::AssetManager::isInitialized() || Tamri::AssetManager::isError();
            return bundleDone && assetDone;
        });
    }
    // Steps frames until `cond` holds. Transfers to the local test server run on worker threads,
    // so each frame also gives them a moment of real time, and real time bounds the wait.
    template<class F> bool FramesUntil(F cond) {
        int i = 0;
        return frames::StepUntil(cond, [&] {
            Frame();
            if (i++ > 20) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }
    // At most `maxFrames` frames until `cond` holds, for what the game's own frames bring about.
    template<class F> bool FramesUntil(F cond, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (cond()) return true;
            Frame();
            if (i > 20) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return cond();
    }
    static int Refs(const std::string& bundle) {
        auto b = Tamri::BundleManager::ManagedBundle::GetManagedBundle(bundle);
        return b ? b->referenceCount() : -1;
    }

    fs::path root;
};

} // namespace contenttest
