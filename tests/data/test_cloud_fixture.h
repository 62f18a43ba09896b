#pragma once
// A clean run for cloud tests: a temporary data folder, the shipped settings, an empty preference
// store in memory, a fresh games service and cloud layer, and a frame pump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/CloudManager.h"
#include "data/CloudValue.h"
#include "data/EncryptPrefs.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "framework/MonoSingleton.h"
#include "framework/NetworkStatus.h"
#include "platform/Analytics.h"
#include "platform/Files.h"
#include "platform/GamesService.h"
#include "platform/Network.h"
#include "platform/Settings.h"
#include "services/FirebaseManager.h"

class CloudTestBase : public ::testing::Test {
protected:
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
        Tamri::CloudManager::ResetForTests();
        Tamri::FirebaseManager::ResetForTests();
        engine::Engine::Reset();
        Tamri::ResetSingletonsForTests();
        platform::GamesService::Reset();
        engine::PlayerPrefs::Reset();
        Tamri::CloudValue::ResetLayer();
        Tamri::NetworkStatus::currentStatus = Tamri::EventEx::Value<Tamri::NetworkReachability>();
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
