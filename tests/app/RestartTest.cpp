// What the player keeps survives a restart of the real game: the scene the pelmora binary builds,
// quit through the normal quit path, started again on the same data folder — in this process
// after a full reset, and as the pelmora binary itself.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/MainSceneFixture.h"

#include "app/MainScene.h"
#include "app/Options.h"
#include "data/CloudManager.h"
#include "data/Prefs.h"
#include "engine/Engine.h"
#include "engine/ErrorLog.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/StaticReset.h"
#include "framework/TimeManager.h"
#include "game/PlayBoard.h"
#include "game/PlayManager.h"
#include "game/rules/Level.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "sim/HandRunner.h"
#include "ui/game/UICardGuide.h"
#include "ui/game/UIInGame.h"

namespace {

using mainscene::Frame;
using mainscene::PlayUntil;
using mainscene::Press;
using Pelmora::PlayBoard;
using Pelmora::PlayManager;

struct Progress {
    int level = 0;
    int64_t money = 0;
    int64_t enemyMoney = 0;
    int wins = 0;
    int plays = 0;
    std::vector<bool> superBets;
    int specialReward = 0;

    static Progress Read() {
        Progress p;
        p.level = PlayManager::userLevel().Value();
        p.money = PlayManager::playerMoney().Value();
        p.enemyMoney = PlayManager::enemyMoney().Value();
        p.wins = PlayManager::playRecord().totalWin();
        p.plays = PlayManager::playRecord().totalPlayCount();
        p.superBets = PlayManager::superBetStatus();
        p.specialReward = PlayManager::specialReward().value();
        return p;
    }
    bool operator==(const Progress&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Progress& p) {
    o << "level " << p.level << ", money " << p.money << ", enemy " << p.enemyMoney << ", wins " << p.wins << " of "
      << p.plays << ", super bets";
    for (bool b : p.superBets) o << (b ? " W" : " L");
    return o << ", special " << p.specialReward;
}

void ResetEverything() { Tamri::ResetAll(); }

class RestartTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelmora-restart-XXXXXX";
        m_dir = mkdtemp(tmpl);
        // The advertising consent is answered beforehand, so its question does not wait for a tap.
        m_settings = m_dir + "/test-settings.json";
        std::ofstream(m_settings) << R"({"AD_CONSENT": "denied", "AD_SPONSOR_SECONDS": 0})";
        platform::Files::SetAssetsDir(PELMORA_SOURCE_DIR "/assets");
    }
    void TearDown() override {
        ResetEverything();
        engine::Time::SetFixedClock(false);
        platform::Settings::Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // A process start as main() does it, on the test's data folder, up to the loaded data.
    void Start() {
        mainscene::Start(m_dir, m_settings);
        ASSERT_TRUE(Tamri::CloudManager::isDataLoaded());
    }
    // The normal quit path: the engine's quit at the end of a frame.
    static void Quit() {
        engine::Engine::Quit();
        Frame();
        ASSERT_TRUE(engine::Engine::isQuitting());
    }
    // The pelmora binary itself, headless for a few seconds of frames on the same data folder.
    int RunBinary(int frames) const {
        const std::string cmd = std::string("'") + PELMORA_BINARY + "' --headless --frames " + std::to_string(frames) +
                                " --data-dir '" + m_dir + "' --settings '" + m_settings + "' >'" + m_dir +
                                "/binary.log' 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_dir;
    std::string m_settings;
};

TEST_F(RestartTest, ProgressWrittenInOneRunIsKeptByTheBinaryAndReadByTheNext) {
    Start();
    // A first run: the first-run money against the level-1 opponent.
    EXPECT_EQ(PlayManager::userLevel().Value(), 1);
    EXPECT_EQ(PlayManager::playerMoney().Value(), 10000);

    PlayManager::AddPlayerMoney(123456 - PlayManager::playerMoney().Value());
    PlayManager::SetNewEnemy(Pelmora::Level::GetLevelNoLimit(4), 98765);
    PlayManager::playRecord().IncTotalWin(12, 2, 5000);
    PlayManager::playRecord().IncTotalLose(300);
    PlayManager::SavePlayRecord();
    PlayManager::superBetStatus() = {true, false, true};
    PlayManager::SaveSuperBetStatus();
    Frame(240);   // four seconds of focused play
    const float focused = Tamri::TimeManager::focusedTimeToday();
    EXPECT_GT(focused, 3.0f);
    const Progress written = Progress::Read();
    Quit();

    // The binary starts on the same folder, plays nothing and quits normally.
    ASSERT_EQ(RunBinary(30), 0) << std::ifstream(m_dir + "/binary.log").rdbuf();

    Start();
    EXPECT_EQ(Progress::Read(), written);
    EXPECT_EQ(PlayManager::userLevel().Value(), 4);
    EXPECT_EQ(PlayManager::playerMoney().Value(), 123456);
    // The clock's day values reached the disk: the stored focused time of today holds at least this
    // run's four seconds (and the binary's half second), counted up to a stored time.
    Tamri::PrefsFloat today("PREFS_FOCUSED_TIME_TODAY", 0.f);
    Tamri::PrefsLong savedAt("PREFS_FOCUSED_TIME_SAVED_TIME", 0);
    EXPECT_GE(today.Value(), focused);
    EXPECT_GT(savedAt.Value(), 0);
}

TEST_F(RestartTest, HandsPlayedOnThePlayersOwnProfileSurviveARestart) {
    Start();
    const int plays0 = PlayManager::playRecord().totalPlayCount();
    ASSERT_TRUE(PlayUntil([&] {
        return PlayManager::playRecord().totalPlayCount() >= plays0 + 3;
    }));
    const Progress played = Progress::Read();
    EXPECT_NE(played.money, 10000);
    Quit();   // in the middle of the next hand, as a player may

    Start();
    EXPECT_EQ(Progress::Read(), played);
}

TEST_F(RestartTest, ARestoreReloadsTheSceneWithTheSnapshotAndTheNextStartKeepsIt) {
    Start();
    ASSERT_TRUE(Tamri::CloudManager::isSignedIn());
    PlayManager::AddPlayerMoney(55555 - PlayManager::playerMoney().Value());
    PlayManager::playRecord().IncTotalWin(7, 0, 100);
    PlayManager::SavePlayRecord();
    bool saved = false;
    Tamri::CloudManager::SaveCloud([&](Tamri::RESULT_CODE c) { saved = c == Tamri::RESULT_CODE::SUCCESS; });
    for (int i = 0; i < 30 && !saved; ++i) Frame();
    ASSERT_TRUE(saved);
    const Progress backedUp = Progress::Read();

    PlayManager::AddPlayerMoney(-5555);
    PlayManager::playRecord().IncTotalLose(10);
    PlayManager::SavePlayRecord();

    // The player's restore: the game's question flow, its notices answered, then the reload.
    bool sawUnloaded = false;
    PlayManager::LoadCloudOnce();
    for (int i = 0; i < 600; ++i) {
        Press("PopupCanvas/PopupOk/Root/Ok");
        Frame();
        if (!Tamri::CloudManager::isDataLoaded()) sawUnloaded = true;
        if (sawUnloaded && PlayManager::isDataLoaded && Tamri::CloudManager::isDataLoaded()) break;
    }
    EXPECT_TRUE(sawUnloaded) << "the reload after the restore puts the loaded flag down";
    ASSERT_TRUE(PlayManager::isDataLoaded);
    EXPECT_EQ(Progress::Read(), backedUp);
    Quit();

    Start();
    EXPECT_EQ(Progress::Read(), backedUp);
}

TEST_F(RestartTest, TheSnapshotSavedAfterALevelUpHoldsTheNewLevelAndMoney) {
    Start();
    PlayManager::AddPlayerMoney(77777 - PlayManager::playerMoney().Value());
    Quit();
    // On the next start the level rises; the snapshot then holds this run's values.
    Start();
    ASSERT_TRUE(Tamri::CloudManager::isSignedIn());
    ASSERT_EQ(PlayManager::playerMoney().Value(), 77777);
    // An opponent with almost nothing left: the first lost hand of the opponent raises the level.
    PlayManager::enemyMoneyValue().SetValue(1);
    ASSERT_TRUE(PlayUntil([] { return PlayManager::userLevel().Value() >= 2; }));
    Frame(10);   // the snapshot is written on a later frame
    const std::string snapshot = m_dir + "/cloud/snapshot.json";
    ASSERT_TRUE(std::filesystem::exists(snapshot));
    const nlohmann::json j = nlohmann::json::parse(std::ifstream(snapshot), nullptr, false);
    ASSERT_TRUE(j.is_object() && j.contains("values")) << j.dump();
    const auto& v = j["values"];
    ASSERT_TRUE(v.contains("CLOUD_LEVEL") && v.contains("CLOUD_PLAYER_MONEY") && v.contains("CLOUD_ENEMY_MONEY"));
    EXPECT_EQ(v["CLOUD_LEVEL"]["value"], PlayManager::userLevel().Value());
    EXPECT_EQ(v["CLOUD_PLAYER_MONEY"]["value"], PlayManager::playerMoney().Value());
    EXPECT_EQ(v["CLOUD_ENEMY_MONEY"]["value"], PlayManager::enemyMoney().Value());
    EXPECT_TRUE(v.contains("CLOUD_PLAY_RECORD"));
}

// A full disk for this process: no file may grow past `bytes` (the signal ignored, so a write
// fails as on a file system without space), until the end of the scope.
struct DiskFull {
    explicit DiskFull(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = saved;
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~DiskFull() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    rlimit saved{};
    void (*oldHandler)(int) = nullptr;
};

TEST_F(RestartTest, HandsPlayedOnAFullDiskAreShownKeptAndSavedWhenSpaceReturns) {
    Start();
    engine::ErrorLog::ShowOnScreen(true);
    Frame();
    const std::string store = m_dir + "/prefs.json";
    auto read = [&] {
        std::ifstream in(store, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string good = read();
    ASSERT_FALSE(good.empty());
    const int plays0 = PlayManager::playRecord().totalPlayCount();
    Progress played;
    {
        DiskFull full(64);
        ASSERT_TRUE(PlayUntil([&] { return PlayManager::playRecord().totalPlayCount() >= plays0 + 3; }));
        played = Progress::Read();
        Frame();
        EXPECT_EQ(read(), good) << "the last good store stays on the disk";
        ASSERT_FALSE(engine::ErrorLog::faults().empty());
        const auto reports = engine::ErrorLog::reports();
        EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                                [&](const std::string& r) { return r.find("cannot save " + store) != std::string::npos; }),
                  1);
        // The player sees it on the table for as long as the progress is not saved.
        engine::GameObject* banner = engine::GameObject::Find("ErrorBanner");
        ASSERT_NE(banner, nullptr);
        EXPECT_NE(banner->GetComponentInChildren<engine::ui::Text>()->text.find("not saved"), std::string::npos);
    }
    // Space is back: the next frame writes the hands kept in memory, and the player is told.
    Frame();
    EXPECT_TRUE(engine::ErrorLog::faults().empty());
    EXPECT_NE(engine::ErrorLog::reports().back().find("again"), std::string::npos);
    Quit();

    Start();
    EXPECT_EQ(Progress::Read(), played);
}

// The player's stop and its settlement reach the disk in the same call: a game killed right after
// it (no quit, no frame end) starts again with the hand settled.
TEST_F(RestartTest, AStopIsStoredTogetherWithItsSettlement) {
    Start();
    using PlayBoard = Pelmora::PlayBoard;
    // Hands on auto play, every question answered except go or stop, until the player is asked.
    bool asked = false;
    for (int i = 0; i < 120000 && !asked; ++i) {
        if (PlayBoard::currentStatus.value() != PlayBoard::STATUS::NONE && !PlayBoard::isAutoPlay().Value())
            PlayBoard::SetAutoPlay(true);
        for (const char* p : {"PopupCanvas/ResultWin/Root/Ok", "PopupCanvas/ResultLose/Root/Ok", "PopupCanvas/PopupOk/Root/Ok",
                              "PopupCanvas/PopupOkMoney/Root/Ok", "PopupCanvas/PopupSpecialOkMoney/Root/Ok",
                              "PopupCanvas/PopupLevelUp/Root/Ok", "PopupCanvas/PopupChongtong/Root/Stop",
                              "PopupCanvas/PopupSuperBet/Root/Pass", "PopupCanvas/PopupBankruptcy/Root/No",
                              "PopupCanvas/PopupCardType/Root/Pee", "PopupCanvas/PopupCardChoice/Root/Slot0",
                              "PopupCanvas/PopupShakeAsk/Root/Yes", "GameCanvas/PlayMenu/Play"})
            Press(p);
        Frame();
        asked = mainscene::Shown("PopupCanvas/PopupGoStop");
    }
    ASSERT_TRUE(asked);
    ASSERT_FALSE(engine::PlayerPrefs::isDirty());
    const int plays = PlayManager::playRecord().totalPlayCount();

    // The stop, outside any frame: nothing flushes the store after it.
    PlayManager::ReqStopPlay(true);
    const Progress settled = Progress::Read();
    ASSERT_EQ(settled.plays, plays + 1);

    ResetEverything();   // a kill: no quit, no last flush
    Start();
    EXPECT_EQ(Progress::Read(), settled);
}

// Without a usable cipher key nothing could be stored: the binary refuses to start.
TEST_F(RestartTest, AnEmptyCipherKeyIsAStartUpError) {
    std::ofstream(m_settings) << R"({"ENCRYPT_PREFS_KEY": ""})";
    EXPECT_NE(RunBinary(5), 0);
    std::ifstream log(m_dir + "/binary.log");
    const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("ENCRYPT_PREFS_KEY"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/prefs.json"));
}

} // namespace
