// The pelmora binary and its data folder in a hard environment: a second game on the same folder,
// a lock left by a killed game, a full disk, missing game tables, no home folder, a settings file
// that is a folder. Every failure is one clear line and a non-zero exit; nothing is lost silently.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/FolderContents.h"
#include "tests/FrameWait.h"
#include "tests/app/MainSceneFixture.h"

#include "app/StartRefusal.h"
#include "engine/ErrorLog.h"
#include "engine/PlayerPrefs.h"
#include "framework/StaticReset.h"
#include "game/PlayManager.h"
#include "game/rules/Level.h"
#include "platform/Files.h"
#include "platform/Settings.h"

namespace fs = std::filesystem;

namespace {

struct Launch {
    std::vector<std::string> args;
    std::vector<std::string> unsetEnv{};
    std::optional<rlim_t> fileSizeLimit{}; // a full disk: no file may grow past this
    std::string binary = PELMORA_BINARY;
};

struct Child {
    pid_t pid = -1;
    int out = -1; // stdout and stderr together
};

Child Spawn(const Launch& l) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        for (const auto& name : l.unsetEnv) ::unsetenv(name.c_str());
        if (l.fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of killing the game
            rlimit r{*l.fileSizeLimit, *l.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &r);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(l.binary.c_str()));
        for (const auto& a : l.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(l.binary.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// Waits for the child, for at most the bound of a wait in real time (a child still running then is
// killed); its exit code (-signal when killed) and everything it printed.
std::pair<int, std::string> Finish(Child c) {
    std::string text;
    ::fcntl(c.out, F_SETFL, O_NONBLOCK);
    const auto drain = [&] {
        char buf[4096];
        for (ssize_t n; (n = ::read(c.out, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    };
    int status = 0;
    if (!frames::PollUntil([&] {
            drain();
            return ::waitpid(c.pid, &status, WNOHANG) == c.pid;
        })) {
        ::kill(c.pid, SIGKILL);
        ::waitpid(c.pid, &status, 0);
        text += "[still running after the wait's bound: killed]\n";
    }
    drain();
    ::close(c.out);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), text};
}

std::pair<int, std::string> RunGame(const Launch& l) { return Finish(Spawn(l)); }

std::string ReadFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int Lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelmora-folder-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        dir = root + "/data";
        settings = root + "/settings.json";
        std::ofstream(settings) << R"({"AD_CONSENT": "denied", "AD_SPONSOR_SECONDS": 0})";
    }
    void TearDown() override {
        // A case that started the game in this process leaves nothing of it to the next.
        Tamri::ResetAll();
        platform::Settings::Reset();
        engine::ErrorLog::Reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::vector<std::string> Game(int frames) const {
        return {"--headless", "--frames", std::to_string(frames), "--data-dir", dir, "--settings", settings};
    }
    // Whether the game `child` comes to name itself in the folder's lock file.
    bool HoldsTheLock(const Child& child) const {
        const std::string lock = dir + "/pelmora.lock", pid = std::to_string(child.pid);
        return frames::PollUntil([&] { return ReadFile(lock).find(pid) != std::string::npos; });
    }
    // The store once the game's start-up writes are done (it has been the same for a while), so
    // that no write of the start is half way (checked, not yet renamed) when the lock goes.
    std::string SettledStore() const {
        std::string store = ReadFile(dir + "/prefs.json");
        for (int same = 0, i = 0; same < 10 && i < 500; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string now = ReadFile(dir + "/prefs.json");
            same = !now.empty() && now == store ? same + 1 : 0;
            store = now;
        }
        return store;
    }
    std::string root, dir, settings;
};

} // namespace

TEST_F(DataFolderTest, OneGamePerDataFolderAndALockOfAKilledGameIsTakenOver) {
    // The first game runs long; a second start on the same folder is refused while it does.
    Child first = Spawn({Game(100000000)});
    ASSERT_GT(first.pid, 0);
    const std::string lock = dir + "/pelmora.lock";
    ASSERT_TRUE(HoldsTheLock(first)) << ReadFile(lock);

    const auto [code, text] = RunGame({Game(5)});
    EXPECT_NE(code, 0);
    EXPECT_NE(text.find("in use by another game (process " + std::to_string(first.pid) + ")"), std::string::npos)
        << text;
    EXPECT_EQ(Lines(text), 1) << text;

    // Killed, the first game leaves its lock file behind; the next start takes it over.
    ::kill(first.pid, SIGKILL);
    EXPECT_EQ(Finish(first).first, -SIGKILL);
    ASSERT_TRUE(fs::exists(lock));
    const auto [again, againText] = RunGame({Game(5)});
    EXPECT_EQ(again, 0) << againText;
}

// `rm pelmora.lock` while a game runs: a second game is still refused, and the first writes nothing
// more to the folder, says why, and ends as a run with unsaved work.
TEST_F(DataFolderTest, ALockFileRemovedWhileAGameRunsLetsNoSecondGameInAndEndsTheFirstNonZero) {
    Child first = Spawn({Game(100000000)});
    ASSERT_GT(first.pid, 0);
    const std::string lock = dir + "/pelmora.lock";
    ASSERT_TRUE(HoldsTheLock(first)) << ReadFile(lock);
    const std::string store = SettledStore();
    ASSERT_FALSE(store.empty());
    ASSERT_TRUE(fs::remove(lock));

    const auto [second, secondText] = RunGame({Game(5)});
    EXPECT_EQ(second, 2) << secondText;
    EXPECT_NE(secondText.find("in use by another game"), std::string::npos) << secondText;
    EXPECT_EQ(Lines(secondText), 1) << secondText;

    // The first game quits the normal way (a terminate request). Its quit writes what it keeps (the
    // clock's time of the day, the log's line of the loss): once it has ended, anything the lost
    // lock did not stop would be in the folder.
    ::kill(first.pid, SIGTERM);
    const auto [code, text] = Finish(first);
    EXPECT_EQ(code, engine::ErrorLog::kFaultExit) << text;
    EXPECT_NE(text.find("the lock file " + lock + " was removed"), std::string::npos) << text;
    EXPECT_EQ(ReadFile(dir + "/prefs.json"), store) << "nothing written after the lock was lost";
    EXPECT_FALSE(fs::exists(lock)) << "nothing made in the folder either";
}

// The lock file removed while a game runs: nothing more reaches the folder, neither the log's lines
// nor a screenshot spelled into it through "..", and the run ends as one that lost its lock (3),
// though its screenshot failed as well. What the player names outside the folder stays theirs: a
// screenshot saved elsewhere is written at the quit as before, and the settings file is left as it
// was.
TEST_F(DataFolderTest, AfterTheLockIsLostNothingReachesTheFolderAndAScreenshotElsewhereIsSaved) {
    fs::create_directories(root + "/other");
    fs::create_directories(root + "/shots");
    const struct {
        const char* what;
        std::string shot;
        bool saved;
    } rows[] = {
        {"a screenshot into the folder through ..", root + "/other/../data/shot.png", false},
        {"a screenshot outside the folder", root + "/shots/shot.png", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        Launch l{Game(100000000)};
        l.args.insert(l.args.end(), {"--screenshot", row.shot});
        Child game = Spawn(l);
        ASSERT_GT(game.pid, 0);
        ASSERT_TRUE(HoldsTheLock(game));
        ASSERT_FALSE(SettledStore().empty());
        const auto kept = testsupport::FolderContents(dir);
        const std::string settingsText = ReadFile(settings);
        ASSERT_TRUE(fs::remove(dir + "/pelmora.lock"));
        // The quit writes the store, the log's line of the loss and the picture: once the game has
        // ended, any of them that the lost lock did not stop would be in the folder.
        ::kill(game.pid, SIGTERM);
        const auto [code, text] = Finish(game);
        EXPECT_EQ(code, engine::ErrorLog::kFaultExit) << text;
        EXPECT_NE(text.find("pelmora: nothing was written to the data folder after its lock was lost"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("cannot save the screenshot") == std::string::npos, row.saved) << text;
        if (row.saved) {
            EXPECT_EQ(ReadFile(row.shot).rfind("\x89PNG\r\n\x1a\n", 0), 0u) << "a picture saved outside the folder";
        }
        EXPECT_EQ(testsupport::FolderContents(dir), kept) << text;
        EXPECT_EQ(ReadFile(settings), settingsText);
    }
}

// A screenshot that cannot be saved (a file took its folder's place) ends the run with a code of
// its own, which the help names.
TEST_F(DataFolderTest, AScreenshotThatCannotBeSavedEndsTheRunWithItsOwnCode) {
    const std::string shots = root + "/shots";
    fs::create_directories(shots);
    Launch l{Game(100000000)};
    l.args.insert(l.args.end(), {"--screenshot", shots + "/shot.png"});
    Child game = Spawn(l);
    ASSERT_GT(game.pid, 0);
    ASSERT_TRUE(HoldsTheLock(game));
    // Running frames (a terminate request before its window system is up ends it by the signal).
    ASSERT_FALSE(SettledStore().empty());
    fs::remove_all(shots);
    std::ofstream(shots) << "a file";
    ::kill(game.pid, SIGTERM);
    const auto [code, text] = Finish(game);
    EXPECT_EQ(code, 4) << text;
    EXPECT_EQ(Lines(text), 1) << text;
    EXPECT_NE(text.find("cannot save the screenshot"), std::string::npos) << text;
    const auto [help, helpText] = RunGame({{"--help"}});
    EXPECT_EQ(help, 0);
    EXPECT_NE(helpText.find("4 the screenshot could not be saved"), std::string::npos) << helpText;
}

// Started from a desktop, a second game says why in Korean in a message box: the folder is in use.
TEST_F(DataFolderTest, ASecondGameIsToldInWordsAPlayerReads) {
    ASSERT_TRUE(fs::create_directories(dir));
    std::string error;
    ASSERT_TRUE(platform::Files::LockDataDir(dir, &error)) << error;
    ASSERT_FALSE(platform::Files::LockDataDir(dir, &error)) << "a second lock on the folder";
    const app::StartRefusal inUse = app::DataDirLockRefusal(dir, error);
    EXPECT_EQ(inUse.text.rfind("다른 게임이 이 데이터 폴더를 쓰고 있어 시작할 수 없습니다.", 0), 0u) << inUse.text;
    EXPECT_NE(inUse.text.find(dir), std::string::npos) << "names the folder";

    // Any other reason says that the folder cannot be locked, with the cause.
    const std::string file = root + "/a-file";
    std::ofstream(file) << "x";
    ASSERT_FALSE(platform::Files::LockDataDir(file, &error));
    const app::StartRefusal other = app::DataDirLockRefusal(file, error);
    EXPECT_EQ(other.text.rfind("데이터 폴더를 잠글 수 없어 게임을 시작할 수 없습니다.", 0), 0u) << other.text;
    EXPECT_NE(other.text.find(error), std::string::npos);

    // The other refused starts say what stops the game, in Korean, with the line stderr gets.
    const app::StartRefusal key = app::StoreKeyRefusal(dir, "holds 21 enciphered entries");
    EXPECT_EQ(key.text.rfind("저장된 진행 상황을 지금 설정된 키와 암호 벡터로 열 수 없어", 0), 0u) << key.text;
    EXPECT_NE(key.text.find(dir), std::string::npos);
    EXPECT_NE(key.text.find("holds 21 enciphered entries"), std::string::npos);
    const app::StartRefusal tables = app::StartUpRefusal("the level table is cut short");
    EXPECT_EQ(tables.text.rfind("게임에 필요한 설정이나 파일을 읽을 수 없어", 0), 0u) << tables.text;
    EXPECT_NE(tables.text.find("the level table is cut short"), std::string::npos);

    // Every box is titled with the name the game's window has, and its one button is in Korean.
    EXPECT_STREQ(app::kGameName, "펠모라 맞고");
    for (const app::StartRefusal* r : {&inUse, &other, &key, &tables}) {
        EXPECT_EQ(r->title, app::kGameName);
        EXPECT_EQ(r->button, "확인");
    }
}

TEST_F(DataFolderTest, AFullDiskIsToldAndTheRunDoesNotEndAsASuccess) {
    // A first run leaves a good store; the next runs on a disk without space.
    ASSERT_EQ(RunGame({Game(30)}).first, 0);
    const std::string good = ReadFile(dir + "/prefs.json");
    ASSERT_FALSE(good.empty());

    Launch full{Game(30)};
    full.fileSizeLimit = 64;
    // Something must change to be lost: the run's clock stores the focused time of the day.
    const auto [code, text] = RunGame(full);
    EXPECT_EQ(code, engine::ErrorLog::kFaultExit) << text;
    EXPECT_NE(text.find("cannot save " + dir + "/prefs.json"), std::string::npos) << text;
    EXPECT_NE(text.find("progress not saved"), std::string::npos) << text;
    EXPECT_EQ(ReadFile(dir + "/prefs.json"), good) << "the last good store is kept";
}

TEST_F(DataFolderTest, StartUpErrorsAreOneLineAndNonZero) {
    // A copy of the binary beside a copy of the shipped assets, so that single tables can be broken.
    const std::string install = root + "/install";
    fs::create_directories(install);
    fs::copy(fs::canonical(PELMORA_BINARY), install + "/pelmora");
    const std::string assets = install + "/assets/";
    fs::copy(fs::canonical(fs::path(PELMORA_BINARY).parent_path() / "assets"), assets, fs::copy_options::recursive);
    const std::string tables = assets + "game/";
    const std::string bundles = assets + "Tamri/AssetBundles/Standalones/";
    // Every file a case breaks, as shipped; each case starts from all of them.
    std::map<std::string, std::string> shipped;
    for (const std::string& f :
         {tables + "level.csv", tables + "cards.json", tables + "combinations.json", tables + "enemy_money.json",
          assets + "localization/Localization.csv", assets + "localization/BannedWord.csv", assets + "encryptprefs.txt",
          assets + "Tamri.BundleSettings.json", bundles + "Standalones", bundles + "BundleInfo.txt"})
        shipped[f] = ReadFile(f);
    const std::string levels = shipped[tables + "level.csv"];
    auto write = [](const std::string& path, const std::string& text) {
        return [path, text] { std::ofstream(path, std::ios::binary) << text; };
    };
    // The shipped file with the line holding `part` written twice, or with `from` made `to`.
    auto repeat = [&](const std::string& path, const std::string& part) {
        const std::string& text = shipped[path];
        const size_t at = text.find(part);
        EXPECT_NE(at, std::string::npos) << part;
        const size_t start = text.rfind('\n', at) + 1, end = text.find('\n', at) + 1;
        return write(path, text.substr(0, end) + text.substr(start, end - start) + text.substr(end));
    };
    auto edit = [&](const std::string& path, const std::string& from, const std::string& to) {
        std::string text = shipped[path];
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return write(path, text);
    };
    std::vector<std::string> hands = Game(5);
    hands.insert(hands.end(), {"--hands", "3", "--seed", "3"});

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> args;
        std::vector<std::string> unsetEnv;
        const char* says;
        int lines = 1;
        int code = 2; // 0: the game plays on, having said its line
    };
    const std::vector<Case> cases = {
        {"settings naming a folder",
         [] {},
         {"--headless", "--frames", "5", "--data-dir", dir, "--settings", root},
         {},
         "is a folder"},
        {"no home folder", [] {}, {"--headless", "--frames", "5"}, {"HOME", "XDG_DATA_HOME"}, "--data-dir"},
        {"missing level table", [&] { fs::remove(tables + "level.csv"); }, Game(5), {}, "level.csv"},
        {"garbage level table", write(tables + "level.csv", "\x01\x02garbage;;\n\"unclosed"), Game(5), {}, "level.csv"},
        // Cut between two rows: a table of 14 levels, past which every level would bet 10000 a level.
        {"level table cut to its first 100 bytes",
         write(tables + "level.csv", levels.substr(0, 100)),
         Game(5),
         {},
         "level.csv ends at level 14 with a bet of 45, but level 15 past it bets 150000"},
        {"level table cut inside a row",
         write(tables + "level.csv", levels.substr(0, 95)),
         Game(5),
         {},
         "level.csv is cut short"},
        {"levels out of order",
         write(tables + "level.csv", "LEVEL,BET\r\n1,10\r\n3,13\r\n2,11\r\n"),
         Game(5),
         {},
         "does not hold levels 1 to 3 in order"},
        {"no bet column", write(tables + "level.csv", "LEVEL\n1\n"), Game(5), {}, "has no BET column"},
        {"missing cards", [&] { fs::remove(tables + "cards.json"); }, Game(5), {}, "cards.json"},
        // Readable but no card table, or one a hand would fail on: refused as the hand reads it.
        {"an empty card table",
         write(tables + "cards.json", "{}"),
         Game(5),
         {},
         "game/cards.json is damaged: the table has no \"cardSize\""},
        {"a card repeated",
         edit(tables + "cards.json", "{\"number\": 1, \"type\": \"DDEE\"", "{\"number\": 1, \"type\": \"GWANG\""),
         Game(5),
         {},
         "lists the card 100 twice"},
        {"a repeated combination",
         repeat(tables + "combinations.json", "\"오광\""),
         Game(5),
         {},
         "game/combinations.json is damaged: the table lists the combination 오광 twice"},
        {"a repeated combination, hands played",
         repeat(tables + "combinations.json", "\"오광\""),
         hands,
         {},
         "lists the combination 오광 twice"},
        {"a card number made negative",
         edit(tables + "combinations.json", "[201, 401, 801]", "[-201, 401, 801]"),
         Game(5),
         {},
         "card set 고도리 names an unknown card -201"},
        // Every member the play reads is required: none is filled in, whether hands are played or not.
        {"a card's pee removed",
         edit(tables + "cards.json", "\"type\": \"PEE_A\", \"pee\": 1, ", "\"type\": \"PEE_A\", "),
         hands,
         {},
         "game/cards.json is damaged: the card {\"face\":\"card_0103\",\"number\":1,\"type\":\"PEE_A\"} has no "
         "\"pee\""},
        {"a bonus card's pee removed",
         edit(tables + "cards.json", "\"type\": \"PEE_A\", \"pee\": 2, ", "\"type\": \"PEE_A\", "),
         Game(5),
         {},
         "game/cards.json is damaged: the bonus card {\"face\":\"card_1503\",\"number\":15,\"type\":\"PEE_A\"} "
         "has no \"pee\""},
        {"a bonus card numbered 1200",
         edit(tables + "cards.json", "{\"number\": 15, ", "{\"number\": 1200, "),
         hands,
         {},
         "game/cards.json is damaged: the bonus card {\"face\":\"card_1503\",\"number\":1200,\"pee\":2,"
         "\"type\":\"PEE_A\"} has \"number\" that is not 15"},
        {"a combination's test removed",
         edit(tables + "combinations.json", ", \"test\": \"Check5Gwang\"", ""),
         hands,
         {},
         "game/combinations.json is damaged: the combination 오광 has no \"test\""},
        {"a combination's checkers removed",
         edit(tables + "combinations.json", ", \"checkers\": [\"오광\", \"사광\", \"비삼광\", \"삼광\"]", ""),
         Game(5),
         {},
         "game/combinations.json is damaged: the combination 광 has no \"checkers\""},
        {"a deck group's enemy list made a number",
         edit(tables + "combinations.json", "\"enemy\": [\"피박\"]", "\"enemy\": 7"),
         hands,
         {},
         "game/combinations.json is damaged: the deck group Pee has \"enemy\" that is not a list of names"},
        {"missing opponent money",
         [&] { fs::remove(tables + "enemy_money.json"); },
         Game(5),
         {},
         "cannot read the opponent-money table"},
        {"an opponent-money multiplier with a fraction",
         edit(tables + "enemy_money.json", "\"m_value\": 150}", "\"m_value\": 150.5}"),
         hands,
         {},
         "enemy_money.json is damaged: levels.m_lstBetMoney[1] has \"m_value\" that is not a whole number from 1 to "
         "2147483647"},
        {"opponent money of the wrong type",
         write(tables + "enemy_money.json", "{\"levels\": [1, 2]}"),
         Game(5),
         {},
         "enemy_money.json is damaged: levels is not an object"},
        // A weight or a multiplier left out is refused as the table reads it, never read as 0.
        {"an opponent-money weight removed",
         edit(tables + "enemy_money.json", "\"richer\", \"m_fProportion\": 30", "\"richer\", \"m_fProportion_\": 30"),
         hands,
         {},
         "game/enemy_money.json is damaged: levels.m_lstBetMoney[1] has no \"m_fProportion\""},
        {"an opponent-money multiplier removed",
         edit(tables + "enemy_money.json", "\"m_fProportion\": 60, \"m_value\": 50", "\"m_fProportion\": 60"),
         Game(5),
         {},
         "game/enemy_money.json is damaged: overLevel.m_lstBetMoney[0] has no \"m_value\""},
        {"localisation without its columns",
         write(assets + "localization/Localization.csv", "KEY,TEXT\n"),
         Game(5),
         {},
         "Localization.csv has no KEY_TEXT column"},
        {"banned words damaged",
         write(assets + "localization/BannedWord.csv", "TEXT_KOR,TEXT_KOR\n"),
         Game(5),
         {},
         "BannedWord.csv is not a table"},
        {"banned words missing",
         [&] { fs::remove(assets + "localization/BannedWord.csv"); },
         Game(5),
         {},
         "BannedWord.csv cannot be read; it is optional",
         1,
         0},
        {"cipher vector cut",
         write(assets + "encryptprefs.txt", "7aaQdck"),
         Game(5),
         {},
         "encryptprefs.txt is shorter than 16 bytes"},
        {"bundle settings damaged",
         write(assets + "Tamri.BundleSettings.json", "{\"preDownloadCapacity\": \"x\"}"),
         Game(5),
         {},
         "Tamri.BundleSettings.json are damaged"},
        {"manifest damaged", write(bundles + "Standalones", "PLMBNDL1"), Game(5), {}, "bundle manifest"},
        {"bundle info damaged",
         write(bundles + "BundleInfo.txt", "{\"tamri_assetinfo\": 7}"),
         Game(5),
         {},
         "BundleInfo.txt is damaged (bad record 'tamri_assetinfo')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [path, text] : shipped) write(path, text)();
        fs::remove_all(dir);
        c.arrange();
        Launch l{c.args, c.unsetEnv};
        l.binary = install + "/pelmora";
        const auto [code, text] = RunGame(l);
        EXPECT_EQ(code, c.code) << text;
        EXPECT_EQ(Lines(text), c.lines) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        if (c.code != 0) {
            // A refused start writes nothing: not even the data folder is made.
            EXPECT_FALSE(fs::exists(dir)) << "a refused start made the data folder";
        } else {
            // The optional table said so in the log too.
            EXPECT_NE(ReadFile(dir + "/pelmora.log").find(c.says), std::string::npos);
        }
    }
}

// A lock path planted as a link (to any file, to the store itself, to nothing yet), as a second
// name of another file or as something that is not a file: one line, exit 2, and neither the
// lock path nor anything it leads to is touched.
TEST_F(DataFolderTest, ALockPathThatIsALinkOrNotAFileIsRefusedAndNothingIsTouched) {
    ASSERT_EQ(RunGame({Game(5)}).first, 0); // a store to keep
    const std::string lock = dir + "/pelmora.lock";
    const std::string prefs = dir + "/prefs.json";
    const std::string victim = root + "/victim.txt";
    const std::string unborn = root + "/unborn.txt";
    std::ofstream(victim) << "keep me\n";
    const std::string store = ReadFile(prefs);
    ASSERT_FALSE(store.empty());

    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"a link to another file", [&] { fs::create_symlink(victim, lock); }, " is a link"},
        {"a link to the store", [&] { fs::create_symlink(prefs, lock); }, " is a link"},
        {"a link to nothing yet", [&] { fs::create_symlink(unborn, lock); }, " is a link"},
        {"a hard link of the store", [&] { fs::create_hard_link(prefs, lock); }, " has other hard links"},
        {"a hard link of another file", [&] { fs::create_hard_link(victim, lock); }, " has other hard links"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, " is not a plain file"},
        {"a folder", [&] { fs::create_directory(lock); }, "cannot open the lock file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(lock);
        c.arrange();
        const auto kind = fs::symlink_status(lock).type();
        const auto [code, text] = RunGame({Game(5)});
        EXPECT_EQ(code, 2) << text;
        EXPECT_EQ(Lines(text), 1) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(fs::symlink_status(lock).type(), kind);
        EXPECT_EQ(ReadFile(victim), "keep me\n");
        EXPECT_EQ(ReadFile(prefs), store);
        EXPECT_FALSE(fs::exists(unborn));
    }
    // With the planted path gone the game starts on its store as it was: nothing set aside.
    fs::remove_all(lock);
    const auto [code, text] = RunGame({Game(5)});
    EXPECT_EQ(code, 0) << text;
    EXPECT_EQ(text.find("set aside"), std::string::npos) << text;
    EXPECT_EQ(text.find("moved to"), std::string::npos) << text;
}

// Two games started at the same moment on a new folder: one plays, the other is refused and names
// the process id of the one that holds the folder, every time.
TEST_F(DataFolderTest, OfTwoGamesStartedAtOnceTheRefusedOneNamesTheHolder) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(dir);
        Child games[2] = {Spawn({Game(100000000)}), Spawn({Game(100000000)})};
        ASSERT_GT(games[0].pid, 0);
        ASSERT_GT(games[1].pid, 0);
        int ended = -1, status = 0;
        const auto oneEnded = [&] {
            for (int g = 0; g < 2 && ended < 0; ++g)
                if (::waitpid(games[g].pid, &status, WNOHANG) == games[g].pid) ended = g;
            return ended >= 0;
        };
        frames::StepUntil(oneEnded, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
        const int holder = ended == 0 ? 1 : 0;
        std::string text;
        if (ended >= 0) {
            char buf[4096];
            for (ssize_t n; (n = ::read(games[ended].out, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
            ::close(games[ended].out);
        }
        ::kill(games[holder].pid, SIGKILL);
        Finish(games[holder]);
        if (ended < 0) {
            ::kill(games[0].pid, SIGKILL);
            Finish(games[0]);
            FAIL() << "neither game was refused";
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << text;
        EXPECT_NE(text.find("in use by another game (process " + std::to_string(games[holder].pid) + ")"),
                  std::string::npos)
            << text;
    }
}

// A --hands run plays a throw-away profile of its own: on a data folder that holds a player's
// progress it leaves every file as it was (it takes no lock either), its summary is the one the
// same run gives on a new folder, and the next start plays on the progress as it was.
TEST_F(DataFolderTest, AHandsRunLeavesTheProgressInTheFolderAndShowsNoneOfIt) {
    using Pelmora::PlayManager;
    mainscene::Start(dir, settings);
    if (HasFatalFailure()) return;
    PlayManager::SetNewEnemy(Pelmora::Level::GetLevelNoLimit(9), 4321);
    PlayManager::AddPlayerMoney(900000);
    const int64_t money = PlayManager::playerMoney().Value();
    ASSERT_TRUE(engine::PlayerPrefs::Save());
    Tamri::ResetAll();
    const auto kept = testsupport::FolderContents(dir, {.folders = true, .lock = true});
    ASSERT_EQ(kept.count("prefs.json"), 1u);

    const auto hands = [&](const std::string& folder) {
        return Finish(
            Spawn({{"--headless", "--hands", "5", "--seed", "4", "--data-dir", folder, "--settings", settings}}));
    };
    const auto [code, text] = hands(dir);
    const auto [fresh, freshText] = hands(root + "/new");
    EXPECT_EQ(code, 0) << text;
    ASSERT_EQ(fresh, 0) << freshText;
    ASSERT_EQ(freshText.rfind("hands=5 ", 0), 0u) << freshText;
    EXPECT_EQ(text, freshText) << "the summary shows nothing of the folder's progress";
    EXPECT_EQ(testsupport::FolderContents(dir, {.folders = true, .lock = true}), kept);

    mainscene::Start(dir, settings);
    EXPECT_EQ(PlayManager::userLevel().Value(), 9);
    EXPECT_EQ(PlayManager::playerMoney().Value(), money);
}
