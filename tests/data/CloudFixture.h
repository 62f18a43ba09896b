#pragma once
// A clean run for cloud tests: a temporary data folder, the shipped settings, an empty preference
// store in memory, a fresh games service and cloud layer, and a frame pump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/CloudManager.h"
#include "data/CloudValue.h"
#include "data/EncryptPrefs.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "framework/MonoSingleton.h"
#include "framework/NetworkStatus.h"
#include "framework/StaticReset.h"
#include "platform/Analytics.h"
#include "platform/Crypto.h"
#include "platform/Files.h"
#include "platform/GamesService.h"
#include "platform/Network.h"
#include "platform/Settings.h"

class CloudTestBase : public ::testing::Test {
protected:
    // Damages the stored entry of `key`: Base64 with the suffix of its kind ("!I" an int, "!L" a
    // long), made under no key of ours, so that it deciphers to nothing.
    static void DamageEntry(const char* key, const char* suffix) {
        engine::PlayerPrefs::SetString(Tamri::EncryptPrefs::EncryptKey(key),
                                       platform::crypto::Base64Encode(std::string(32, '\x07')) + suffix);
    }
    void SetUp() override {
        char tmpl[] = "/tmp/pelmora-cloud-XXXXXX";
        m_root = mkdtemp(tmpl);
        ResetRun();
        UseDevice("A");
        platform::Settings::Set("CLOUD_DIR", m_root + "/cloud");
    }
    void TearDown() override {
        ResetRun();
        platform::Settings::Reset();
        platform::Network::ClearOverride();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    // Everything a process restart forgets (the files stay).
    void ResetRun() {
        Tamri::ResetAll();
        const std::string cloudDir = platform::Settings::GetString("CLOUD_DIR", "");
        platform::Settings::Reset();
        ASSERT_TRUE(platform::Settings::Load(platform::Files::AssetsDir() + "/settings.json", ""));
        if (!cloudDir.empty()) platform::Settings::Set("CLOUD_DIR", cloudDir);
    }
    // A data folder of its own, with the preference store kept in a file there.
    void UseDevice(const std::string& name) {
        const std::string dir = m_root + "/data" + name;
        platform::Files::MakeDirs(dir);
        platform::Files::SetDataDir(dir);
        engine::PlayerPrefs::SetPath(dir + "/prefs.json");
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0 / 60);
    }
    std::string m_root;
};

// A cloud manager on a device: the game's values, a manager started in a scene, and a log of
// loads and results.
using namespace Tamri;
using Bools = std::vector<bool>;

// The game's values as its flow manager holds them.
struct GameValues {
    CloudObEncInt level{"CLOUD_LEVEL", PersistenceType::Highest, 0, 0};
    CloudObEncLong money{"CLOUD_PLAYER_MONEY", PersistenceType::Latest, 0, 0};
    CloudData<Bools> bets{"CLOUD_SUPER_BET", PersistenceType::Latest, nullptr, nullptr};
};

class CloudManagerTest : public CloudTestBase {
protected:
    void SetUp() override {
        CloudTestBase::SetUp();
        m_loadListener = EventEx::On<>([this] { log.push_back("loaded"); });
        CloudManager::onLoadComplete.Add(m_loadListener);
    }
    void TearDown() override {
        CloudManager::onLoadComplete.Delete(m_loadListener);
        values.reset();
        CloudTestBase::TearDown();
    }
    // A process start on a device: new values, a manager in the scene, one frame to start it.
    // `before` runs after the reset, before the manager starts (settings for the start).
    CloudManager* Start(const std::string& device, bool autoCloudLoad = true,
                        const std::function<void()>& before = {}) {
        engine::PlayerPrefs::Save();
        values.reset();
        ResetRun();
        UseDevice(device);
        if (before) before();
        values = std::make_unique<GameValues>();
        auto* m = engine::GameObject::Create("CloudManager")->AddComponent<CloudManager>();
        m->autoCloudLoad = autoCloudLoad;
        log.clear();
        Frames(1);
        return m;
    }
    EventEx::On<RESULT_CODE> Recorder(const std::string& name) {
        return EventEx::On<RESULT_CODE>(
            [this, name](RESULT_CODE c) { log.push_back(name + ":" + std::to_string(static_cast<int>(c))); });
    }
    // Plays a little and backs up (signed in, loaded).
    void PlayAndBackUp(int level, int64_t money) {
        ASSERT_TRUE(CloudManager::isDataLoaded());
        values->level.SetValue(level);
        values->money.SetValue(money);
        RESULT_CODE code = RESULT_CODE::ERROR_UNKNOWN;
        CloudManager::SaveCloud(EventEx::On<RESULT_CODE>([&](RESULT_CODE c) { code = c; }));
        Frames(3);
        ASSERT_EQ(code, RESULT_CODE::SUCCESS);
    }
    int Count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }

    std::unique_ptr<GameValues> values;
    std::vector<std::string> log;

private:
    EventEx::On<> m_loadListener;
};
