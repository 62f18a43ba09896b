// The cloud folder as the player keeps it, across restarts of the pelmora binary on one data folder:
// a cloud folder that is the data folder itself, where the store kept for a player and the backup
// kept for them lie side by side; a backup kept by the earlier version, which comes back for its
// own player only; a cloud folder moved away while a game plays, which is told, is never made
// again in its place, and gets what waited once it is back (the bests a run could not write, at the
// next start); and one moved away between two runs, which the start tells and does not make again.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "engine/res/Resources.h"
#include "tests/FolderContents.h"
#include "tests/app/MainSceneFixture.h"
#include "tests/app/ProgressFixture.h"

#include "data/CloudManager.h"
#include "engine/Engine.h"
#include "engine/ErrorLog.h"
#include "engine/HeldFolder.h"
#include "engine/Time.h"
#include "game/PlayManager.h"
#include "game/rules/RecordSave.h"
#include "platform/Files.h"
#include "platform/GamesService.h"
#include "platform/Settings.h"

namespace {

namespace fs = std::filesystem;
using mainscene::Frame;
using Pelmora::PlayManager;
using Pelmora::RecordSave;

using progress::Backup;
using progress::PlayAroundABackup;
using progress::PlayHands;
using progress::Progress;

// Every board of the game: each player's score on it.
using Boards = std::map<std::string, std::map<std::string, int64_t>>;

class CloudFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelmora-cloud-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        // The advertising consent is answered beforehand, so its question does not wait for a tap.
        m_settings = SettingsWith("test-settings", nlohmann::json::object());
        platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
    }
    void TearDown() override {
        engine::HeldFolder::Hold("", -1, "", -1);
        engine::Engine::SetErrorSink(nullptr);
        Tamri::ResetAll();
        engine::ErrorLog::Reset();
        engine::Time::SetFixedClock(false);
        platform::Settings::Reset();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // A settings file in the data folder with the test's settings and `extra` members.
    std::string SettingsWith(const std::string& name, const nlohmann::json& extra) const {
        return progress::SettingsWith(m_dir, name, extra);
    }
    // A process start as main() does it, up to the loaded data; with `held`, the data folder is
    // locked and the log written in it, as the binary does.
    void Start(const std::string& settings, bool held = false) {
        mainscene::Start(m_dir, settings);
        ASSERT_TRUE(Tamri::CloudManager::isDataLoaded());
        if (!held) return;
        std::string error;
        ASSERT_TRUE(platform::Files::LockDataDir(m_dir, &error)) << error;
        engine::ErrorLog::SetFile(m_dir + "/pelmora.log");
    }
    // The normal quit path; the data folder's lock goes with the process.
    static void Quit() {
        engine::Engine::Quit();
        Frame();
        ASSERT_TRUE(engine::Engine::isQuitting());
        engine::HeldFolder::Hold("", -1, "", -1);
    }
    // The pelmora binary itself, headless for a second of frames on the data folder.
    int RunBinary(const std::string& settings) const { return progress::RunBinary(m_dir, settings, 60); }
    std::string Read(const std::string& path) const { return platform::Files::ReadAll(path).value_or("(none)"); }
    std::string BinaryLog() const { return Read(m_dir + "/binary.log"); }
    // A win that improves every best of the record, and a backup, as far as the game gets with them.
    static void WinAndBackUp() {
        RecordSave& r = PlayManager::playRecord();
        r.IncTotalWin(r.topScore() + 1, 0, r.topEarnMoney() + 1);
        PlayManager::SavePlayRecord();
        Tamri::CloudManager::SaveCloud({});
        Frame(30);
    }
    // The files set aside as damaged anywhere in the data folder.
    std::vector<std::string> SetAside() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(m_dir))
            if (e.path().filename().string().find(".bad-") != std::string::npos) out.push_back(e.path().string());
        return out;
    }
    // The boards as the cloud folder `cloud` holds them (read as a file, so nothing is set aside).
    static Boards BoardsIn(const std::string& cloud) {
        Boards out;
        for (const char* board : {RecordSave::TOP_WIN_COUNT, RecordSave::BEST_WIN_STREAK, RecordSave::BEST_SCORE,
                                  RecordSave::BEST_PRIZE, "TOP_LEVEL"}) {
            const auto text = platform::Files::ReadAll(cloud + "/leaderboards/" + board + ".json");
            if (!text) continue;
            const nlohmann::json file = nlohmann::json::parse(*text);
            for (const auto& [id, e] : file["scores"].items()) out[board][id] = e["score"].get<int64_t>();
        }
        return out;
    }
    // Whether `later` holds every entry of `earlier` at a score at least as good.
    static bool HoldsEveryEntry(const Boards& later, const Boards& earlier) {
        for (const auto& [board, scores] : earlier)
            for (const auto& [id, score] : scores) {
                const auto b = later.find(board);
                if (b == later.end() || !b->second.count(id) || b->second.at(id) < score) return false;
            }
        return true;
    }
    // The bests of the record, by the board each goes to.
    static std::map<std::string, int64_t> RecordBests() {
        const RecordSave& r = PlayManager::playRecord();
        return {{RecordSave::TOP_WIN_COUNT, r.totalWin()},
                {RecordSave::BEST_WIN_STREAK, r.topWinStreak()},
                {RecordSave::BEST_SCORE, r.topScore()},
                {RecordSave::BEST_PRIZE, r.topEarnMoney()}};
    }
    static std::map<std::string, int64_t> Of(const Boards& boards, const std::string& player) {
        std::map<std::string, int64_t> out;
        for (const auto& [board, scores] : boards)
            if (scores.count(player) && board != "TOP_LEVEL") out[board] = scores.at(player);
        return out;
    }
    // Each board file of `cloud` by its inode and write time: a write (a new file renamed over the
    // old one) changes both.
    static std::map<std::string, std::tuple<ino_t, int64_t, int64_t>> BoardFiles(const std::string& cloud) {
        std::map<std::string, std::tuple<ino_t, int64_t, int64_t>> out;
        for (const auto& e : fs::directory_iterator(cloud + "/leaderboards")) {
            struct stat st {};
            if (::stat(e.path().c_str(), &st) == 0)
                out[e.path().stem().string()] = {st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
        }
        return out;
    }
    static size_t Count(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    std::string m_dir;
    std::string m_settings;
};

// The cloud folder is the data folder itself. A plays and backs up; B signs in on the device (B's
// profile in the folder): A's store is kept for A, and A's backup is kept for A, each in its own
// file and neither set aside. B plays and backs up; A signs in again and has every hand, their
// store and their backup both came back; so has B after them.
TEST_F(CloudFolderTest, AStoreAndABackupKeptForAPlayerNeverShareAPathWhenTheCloudFolderIsTheDataFolder) {
    const std::string settings = SettingsWith("cloud-is-data", {{"CLOUD_DIR", m_dir}});
    const std::string idB = "0123456789abcdef";
    const std::string profileB = nlohmann::json{{"playerId", idB}, {"playerName", "Player"}}.dump();
    Start(settings);
    const std::string idA = platform::GamesService::Instance().playerId();
    ASSERT_NE(idA, idB);
    Progress a;
    ASSERT_NO_FATAL_FAILURE(PlayAroundABackup(4, 2, a));
    Quit();
    const std::string profileA = Read(m_dir + "/profile.json");

    std::ofstream(m_dir + "/profile.json", std::ios::trunc) << profileB;
    ASSERT_EQ(RunBinary(settings), 0) << BinaryLog();
    std::string log = BinaryLog();
    const std::string storeKept = m_dir + "/players/" + idA + ".json";
    EXPECT_NE(log.find("the store " + m_dir + "/prefs.json belongs to another player (" + idA + "), not to " + idB +
                       "; it was kept for that player as " + storeKept),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("the cloud snapshot " + m_dir + "/snapshot.json belongs to another player (" + idA +
                       "), not to " + idB + "; it was kept for that player as "),
              std::string::npos)
        << log;
    EXPECT_EQ(Count(log, "kept for that player as " + storeKept), 1u) << "the backup is kept elsewhere: " << log;
    EXPECT_TRUE(fs::exists(storeKept));
    EXPECT_EQ(SetAside(), std::vector<std::string>{}) << log;

    Start(settings);
    EXPECT_EQ(platform::GamesService::Instance().playerId(), idB);
    EXPECT_EQ(Progress::Read().plays, 0) << "A's progress is not B's";
    ASSERT_TRUE(PlayHands(2));
    Backup();
    const Progress b = Progress::Read();
    Quit();

    std::ofstream(m_dir + "/profile.json", std::ios::trunc) << profileA;
    ASSERT_EQ(RunBinary(settings), 0) << BinaryLog();
    log = BinaryLog();
    EXPECT_NE(log.find("this player's own store kept here before (" + storeKept + ") came back"), std::string::npos)
        << log;
    EXPECT_NE(log.find("the cloud snapshot kept for this player (" + idA + ") as "), std::string::npos) << log;
    EXPECT_EQ(SetAside(), std::vector<std::string>{}) << log;
    Start(settings);
    EXPECT_EQ(platform::GamesService::Instance().playerId(), idA);
    EXPECT_EQ(Progress::Read(), a) << "A has every hand, the two after the backup too";
    Quit();

    std::ofstream(m_dir + "/profile.json", std::ios::trunc) << profileB;
    Start(settings);
    EXPECT_EQ(Progress::Read(), b);
    Quit();
    EXPECT_EQ(SetAside(), std::vector<std::string>{});
}

// A backup the earlier version kept for a player lies in the cloud folder's players/<id>.json. On
// a new device (no store) it comes back for that player with every hand it holds; one that lies in
// the place of another player, and names the first, is not that other player's and is left as it
// is: nothing of it goes to them, and nothing is set aside.
TEST_F(CloudFolderTest, ABackupKeptByTheEarlierVersionComesBackForItsOwnPlayerOnly) {
    const std::string cloud = m_dir + "/cloud";
    const std::string idB = "0123456789abcdef";
    const std::string profileB = nlohmann::json{{"playerId", idB}, {"playerName", "Player"}}.dump();
    Start(m_settings);
    const std::string idA = platform::GamesService::Instance().playerId();
    ASSERT_TRUE(PlayHands(3));
    Backup();
    const Progress a = Progress::Read();
    Quit();
    const std::string profileA = Read(cloud + "/profile.json");

    // B signs in on the cloud folder: A's backup is kept for A. Then it lies where the earlier
    // version kept it, and a copy of it lies in B's place.
    std::ofstream(cloud + "/profile.json", std::ios::trunc) << profileB;
    ASSERT_EQ(RunBinary(m_settings), 0) << BinaryLog();
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(cloud + "/players")) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    const std::string earlier = cloud + "/players/" + idA + ".json";
    const std::string inBsPlace = cloud + "/players/" + idB + ".json";
    fs::rename(kept[0], earlier);
    fs::copy_file(earlier, inBsPlace);
    const std::string copy = Read(inBsPlace);

    // A new device: A's store is gone, A signs in.
    fs::remove(m_dir + "/prefs.json");
    fs::remove_all(m_dir + "/players");
    std::ofstream(cloud + "/profile.json", std::ios::trunc) << profileA;
    ASSERT_EQ(RunBinary(m_settings), 0) << BinaryLog();
    std::string log = BinaryLog();
    EXPECT_NE(log.find("the cloud snapshot kept for this player (" + idA + ") as " + earlier + " came back as " +
                       cloud + "/snapshot.json"),
              std::string::npos)
        << log;
    EXPECT_FALSE(fs::exists(earlier)) << "it came back";
    Start(m_settings);
    EXPECT_EQ(Progress::Read(), a);
    EXPECT_EQ(Progress::Read().plays, 3);
    Quit();

    // B signs in: the copy in B's place names A, and is not B's.
    std::ofstream(cloud + "/profile.json", std::ios::trunc) << profileB;
    ASSERT_EQ(RunBinary(m_settings), 0) << BinaryLog();
    log = BinaryLog();
    EXPECT_EQ(log.find(inBsPlace), std::string::npos) << log;
    EXPECT_EQ(Read(inBsPlace), copy) << "left as it is";
    Start(m_settings);
    EXPECT_EQ(platform::GamesService::Instance().playerId(), idB);
    EXPECT_EQ(Progress::Read().plays, 0);
    Quit();
    EXPECT_EQ(SetAside(), std::vector<std::string>{});
}

// The cloud folder is moved away a hand into a run: the wins after it reach no board and the
// backup fails, each told, with one line that the folder is gone, and nothing is made in its
// place; an empty folder put at its path is not written into. Moved back, what waited is written
// at the next hand's end, merged with the boards as they are there. Moved away again until the
// run ends: the run ends as one with unsaved work (exit code 3). Moved back, the binary's start
// writes the bests that waited to their boards, and the next start finds every board entry, the
// other player's and this player's, and the store's. A start whose record has nothing new for the
// boards writes none of them (only the level it raises).
TEST_F(CloudFolderTest, ACloudFolderMovedAwayWhileAGameRunsIsToldAndGetsWhatWaitedWhenItIsBack) {
    const std::string cloud = m_dir + "/cloud", moved = m_dir + "/cloud.moved";
    const std::string other = "0123456789abcdef", meanwhile = "fedcba9876543210";
    Start(m_settings);
    const std::string me = platform::GamesService::Instance().playerId();
    ASSERT_TRUE(PlayHands(1));
    WinAndBackUp();
    Quit();
    // Another player's entries on every board, each above this player's.
    for (const char* board : {RecordSave::TOP_WIN_COUNT, RecordSave::BEST_WIN_STREAK, RecordSave::BEST_SCORE,
                              RecordSave::BEST_PRIZE, "TOP_LEVEL"}) {
        const std::string path = cloud + "/leaderboards/" + board + ".json";
        nlohmann::json j = {{"board", board}, {"scores", nlohmann::json::object()}};
        if (fs::exists(path)) j = nlohmann::json::parse(Read(path));
        j["scores"][other] = {{"name", "Other"}, {"score", 1'000'000'000}};
        std::ofstream(path, std::ios::trunc) << j.dump(1);
    }
    const Boards before = BoardsIn(cloud);

    Start(m_settings, true);
    std::vector<std::string> lines;
    engine::Engine::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
    const auto told = [&](const std::string& part) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    const auto waits = [](const std::string& part) {
        const auto faults = engine::ErrorLog::faults();
        return std::any_of(faults.begin(), faults.end(),
                           [&](const std::string& f) { return f.find(part) != std::string::npos; });
    };
    const std::string bestScoreBoard = "the leaderboard " + std::string(RecordSave::BEST_SCORE);
    ASSERT_TRUE(PlayHands(1)); // the first hand of the run is over
    const Boards beforeTheMove = BoardsIn(cloud);
    const std::string backupBeforeTheMove = Read(cloud + "/snapshot.json");
    fs::rename(cloud, moved);
    ASSERT_TRUE(PlayHands(3));
    WinAndBackUp();
    EXPECT_FALSE(fs::exists(cloud)) << "nothing is made where the folder was";
    EXPECT_EQ(told("the cloud folder " + cloud + " is gone"), 1) << testing::PrintToString(lines);
    const auto notices = engine::ErrorLog::TakeNotices();
    EXPECT_NE(std::find(notices.begin(), notices.end(),
                        "클라우드 폴더가 없어져 백업과 순위표 기록을 보관해 두었습니다. 폴더가 돌아오면 저장합니다."),
              notices.end())
        << testing::PrintToString(notices);
    EXPECT_TRUE(waits("the cloud snapshot")) << testing::PrintToString(engine::ErrorLog::faults());
    EXPECT_TRUE(waits(bestScoreBoard)) << testing::PrintToString(engine::ErrorLog::faults());
    // Every board waits for the one folder: the player reads that once.
    const auto faults = engine::ErrorLog::faults();
    EXPECT_GE(std::count_if(faults.begin(), faults.end(),
                            [](const std::string& f) { return f.find("the leaderboard") != std::string::npos; }),
              2)
        << testing::PrintToString(faults);
    const auto standing = engine::ErrorLog::faultNotices();
    EXPECT_EQ(
        std::count(standing.begin(), standing.end(), "순위표에 기록을 올리지 못했습니다. 게임이 계속 다시 시도합니다."),
        1)
        << testing::PrintToString(standing);
    EXPECT_EQ(BoardsIn(moved), beforeTheMove) << "nothing was written where the folder went";

    // Another folder at the path: not the game's, nothing is written into it.
    fs::create_directory(cloud);
    ASSERT_TRUE(PlayHands(1));
    WinAndBackUp();
    EXPECT_TRUE(testsupport::FolderContents(cloud, {.folders = true}).empty());
    EXPECT_EQ(told("another folder stands at " + cloud), 1) << testing::PrintToString(lines);
    EXPECT_TRUE(waits(bestScoreBoard));

    // The folder is back: what waited is written at the next hand's end, over the boards as they
    // are there now (another device added an entry meanwhile).
    fs::remove_all(cloud);
    {
        const std::string path = moved + "/leaderboards/" + std::string(RecordSave::BEST_SCORE) + ".json";
        nlohmann::json j = nlohmann::json::parse(Read(path));
        j["scores"][meanwhile] = {{"name", "Meanwhile"}, {"score", 5}};
        std::ofstream(path, std::ios::trunc) << j.dump(1);
    }
    fs::rename(moved, cloud);
    ASSERT_TRUE(PlayHands(1));
    EXPECT_TRUE(engine::ErrorLog::faults().empty()) << testing::PrintToString(engine::ErrorLog::faults());
    EXPECT_EQ(told("nothing was lost"), 1) << testing::PrintToString(lines);
    const Boards back = BoardsIn(cloud);
    EXPECT_TRUE(HoldsEveryEntry(back, before)) << "the other player's entries";
    EXPECT_EQ(back.at(RecordSave::BEST_SCORE).count(meanwhile), 1u) << "merged with the board there";
    EXPECT_EQ(Of(back, me), RecordBests()) << "every best of the run";
    EXPECT_NE(Read(cloud + "/snapshot.json"), backupBeforeTheMove) << "the backup went through";

    // Moved away again until the run ends: the run ends with work it could not save.
    fs::rename(cloud, moved);
    ASSERT_TRUE(PlayHands(1));
    WinAndBackUp();
    engine::Engine::SetErrorSink(nullptr);
    Quit();
    EXPECT_FALSE(fs::exists(cloud));
    EXPECT_TRUE(waits(bestScoreBoard)) << "exit code 3, as the binary ends such a run";
    const std::string log = Read(m_dir + "/pelmora.log");
    EXPECT_EQ(Count(log, "the cloud folder " + cloud + " is gone"), 2u) << log;
    const Progress ended = Progress::Read();
    const auto bests = RecordBests();
    ASSERT_NE(Of(BoardsIn(moved), me), bests) << "the last bests of the run reached no board";

    fs::rename(moved, cloud);
    ASSERT_EQ(RunBinary(m_settings), 0) << BinaryLog();
    EXPECT_EQ(Of(BoardsIn(cloud), me), bests)
        << "the bests the run could not write reach their boards at the next start";
    Start(m_settings);
    EXPECT_EQ(Progress::Read(), ended) << "the store kept every hand";
    EXPECT_TRUE(HoldsEveryEntry(BoardsIn(cloud), back)) << "every board entry, this player's bests among them";
    // A level the board never got (its level-up came while the folder was gone); the record has
    // nothing new.
    const int level = PlayManager::userLevel().Value() + 2;
    PlayManager::SetNewEnemy(Pelmora::Level::GetLevelNoLimit(level), 1000);
    Quit();
    auto files = BoardFiles(cloud);
    ASSERT_EQ(files.size(), 5u);
    ASSERT_EQ(RunBinary(m_settings), 0) << BinaryLog();
    EXPECT_EQ(BoardsIn(cloud)["TOP_LEVEL"][me], level) << "the level reaches its board at the start";
    auto now = BoardFiles(cloud);
    EXPECT_NE(now["TOP_LEVEL"], files["TOP_LEVEL"]);
    files.erase("TOP_LEVEL");
    now.erase("TOP_LEVEL");
    EXPECT_EQ(now, files) << "a best no better than its board's entry writes nothing";
}

// The cloud folder moved away between two runs: the next start says so (a line naming the folder,
// and the sentence the player reads last), makes nothing where it was and plays on the progress the
// store kept, signed out, every hand of it. Moved back, the start after signs in on it as before,
// with the backup as it was and every board entry kept.
TEST_F(CloudFolderTest, ACloudFolderGoneBeforeTheStartIsToldNotMadeAgainAndPlayGoesOnFromTheStore) {
    const std::string cloud = m_dir + "/cloud", moved = m_dir + "/cloud.moved";
    Start(m_settings);
    const std::string me = platform::GamesService::Instance().playerId();
    PlayManager::SetNewEnemy(Pelmora::Level::GetLevelNoLimit(3), 4321);
    ASSERT_TRUE(PlayHands(2));
    WinAndBackUp();
    ASSERT_TRUE(PlayHands(1)); // progress past the backup: only the store holds it
    const Progress played = Progress::Read();
    Quit();
    const std::string backup = Read(cloud + "/snapshot.json");
    const Boards boards = BoardsIn(cloud);
    ASSERT_FALSE(Of(boards, me).empty());
    fs::rename(cloud, moved);

    ASSERT_EQ(RunBinary(m_settings), 0) << BinaryLog();
    const std::string log = BinaryLog();
    EXPECT_NE(log.find("GamesService::SignIn: the cloud folder " + cloud +
                       " is missing, and this device's store names its player (" + me + ") from it"),
              std::string::npos)
        << log;
    EXPECT_EQ(Count(log, "\n"), 2u) << "that line and the fall-back to the store's progress: " << log;
    EXPECT_FALSE(fs::exists(cloud)) << "nothing is made where the folder was";

    ASSERT_NO_FATAL_FAILURE(Start(m_settings));
    EXPECT_FALSE(platform::GamesService::Instance().isSignedIn());
    EXPECT_EQ(Progress::Read(), played) << "the store's progress, the hand after the backup too";
    const auto notices = engine::ErrorLog::TakeNotices();
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "클라우드 폴더가 없어 이 기기의 진행 상황으로 계속합니다. 폴더가 돌아오면 다시 백업합니다.",
                           "게임 서비스에 로그인하지 못했습니다. 이 기기에 저장된 진행 상황으로 계속합니다."}))
        << "why first, then what follows from it: in a window each in its turn";
    ASSERT_TRUE(PlayHands(1)) << "play goes on";
    const Progress playedOn = Progress::Read();
    Quit();
    EXPECT_FALSE(fs::exists(cloud));
    EXPECT_TRUE(engine::ErrorLog::faults().empty()) << testing::PrintToString(engine::ErrorLog::faults());

    fs::rename(moved, cloud);
    ASSERT_EQ(RunBinary(m_settings), 0) << BinaryLog();
    EXPECT_EQ(BinaryLog(), "");
    Start(m_settings);
    EXPECT_TRUE(platform::GamesService::Instance().isSignedIn());
    EXPECT_EQ(platform::GamesService::Instance().playerId(), me);
    EXPECT_EQ(Progress::Read(), playedOn);
    EXPECT_EQ(Read(cloud + "/snapshot.json"), backup) << "the backup as it was";
    EXPECT_TRUE(HoldsEveryEntry(BoardsIn(cloud), boards));
    EXPECT_EQ(Of(BoardsIn(cloud), me), RecordBests());
    Quit();
    EXPECT_EQ(SetAside(), std::vector<std::string>{});
}

} // namespace
