// The real game in this process, holding its data folder as the binary does, whose lock goes while
// it runs: the lock file removed, or the folder moved away. Whatever way the cloud folder is
// spelled (a link to the data folder, a way through ".."), a win and a backup after the loss write
// nothing there, and nothing is made again where the folder was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/FolderContents.h"
#include "tests/app/MainSceneFixture.h"

#include "data/CloudManager.h"
#include "engine/ErrorLog.h"
#include "engine/HeldFolder.h"
#include "game/PlayManager.h"
#include "platform/Files.h"
#include "platform/GamesService.h"

namespace fs = std::filesystem;
using mainscene::Frame;
using Pelmora::PlayManager;

namespace {

class LostLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelmora-lostlock-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_root = tmpl;
    }
    void TearDown() override {
        engine::HeldFolder::Hold("", -1, "", -1);
        Tamri::ResetAll();
        engine::ErrorLog::Reset();
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    // A win that reaches the boards and a backup of it, as far as the game gets with them.
    static void WinAndBackUp() {
        PlayManager::playRecord().IncTotalWin(5 + PlayManager::playRecord().totalWin(), 1, 700);
        PlayManager::SavePlayRecord();
        Tamri::CloudManager::SaveCloud({});
        Frame(30);
    }
    std::string m_root;
};

} // namespace

TEST_F(LostLockTest, AWinAndABackupAfterTheLockIsLostWriteNothingInTheFolderHoweverTheCloudIsSpelled) {
    const struct {
        const char* name;
        std::string cloud; // the data folder is <root>/<case>/data
    } spellings[] = {{"a link to the data folder", "link/cloud"}, {"a way through ..", "other/../data/cloud"}};
    const struct {
        const char* name;
        bool moved;
    } losses[] = {{"lock file removed", false}, {"folder moved away", true}};
    int n = 0;
    for (const auto& spelling : spellings)
        for (const auto& loss : losses) {
            SCOPED_TRACE(std::string(spelling.name) + ", " + loss.name);
            const std::string base = m_root + "/" + std::to_string(n++);
            const std::string dir = base + "/data", moved = base + "/moved";
            fs::create_directories(dir);
            fs::create_directories(base + "/other");
            fs::create_directory_symlink(dir, base + "/link");
            const std::string settings = base + "/settings.json";
            std::ofstream(settings) << nlohmann::json{{"AD_CONSENT", "denied"},
                                                      {"AD_SPONSOR_SECONDS", 0},
                                                      {"CLOUD_DIR", base + "/" + spelling.cloud}}
                                           .dump();
            // Started as the binary starts: the folder locked, the log in it.
            mainscene::Start(dir, settings);
            std::string error;
            ASSERT_TRUE(platform::Files::LockDataDir(dir, &error)) << error;
            engine::ErrorLog::SetFile(dir + "/pelmora.log");
            ASSERT_TRUE(platform::GamesService::Instance().isSignedIn());
            WinAndBackUp();
            ASSERT_TRUE(fs::exists(dir + "/cloud/snapshot.json"));
            ASSERT_TRUE(fs::exists(dir + "/cloud/leaderboards/TOP_WIN_COUNT.json"));
            const auto kept = testsupport::FolderContents(dir);

            if (loss.moved) fs::rename(dir, moved);
            else fs::remove(dir + "/pelmora.lock");
            WinAndBackUp();
            engine::Engine::Quit();
            Frame(); // the quit's last writes

            if (loss.moved) {
                EXPECT_FALSE(fs::exists(dir)) << "nothing is made where the folder was";
                EXPECT_EQ(testsupport::FolderContents(moved), kept) << "nor written where it went";
            } else {
                EXPECT_EQ(testsupport::FolderContents(dir), kept);
            }
            const auto faults = engine::ErrorLog::faults();
            EXPECT_NE(std::find(faults.begin(), faults.end(),
                                "nothing was written to the data folder after its lock was lost"),
                      faults.end())
                << testing::PrintToString(faults);
            engine::HeldFolder::Hold("", -1, "", -1);
        }
}
