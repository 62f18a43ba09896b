// The data folder's lock and appends: a second taker is told who holds the folder, however close
// the two starts are, a holder whose lock no longer holds its path writes nothing more there, and
// an append never writes through a link.
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/FolderContents.h"

#include "engine/ErrorLog.h"
#include "engine/FileIO.h"
#include "engine/HeldFolder.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char t[] = "/tmp/pelmora-files-XXXXXX";
        m_dir = ::mkdtemp(t);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string m_dir;
};

// Takers released together on a new folder (separate descriptors lock each other out within one
// process too): exactly one holds it, and every other one names the holder's process id, also
// when it looked in before the holder had written it.
TEST_F(FilesTest, EveryRefusedTakerNamesTheHolder) {
    const std::string says = "in use by another game (process " + std::to_string(::getpid()) + ")";
    for (int round = 0; round < 20; ++round) {
        const std::string dir = m_dir + "/d" + std::to_string(round);
        fs::create_directories(dir);
        constexpr int kTakers = 6;
        std::atomic<int> ready{0};
        std::vector<std::string> errors(kTakers);
        std::vector<int> held(kTakers, 0);
        std::vector<std::thread> takers;
        for (int i = 0; i < kTakers; ++i)
            takers.emplace_back([&, i] {
                ++ready;
                while (ready.load() < kTakers) {}
                held[i] = platform::Files::LockDataDir(dir, &errors[i]) ? 1 : 0;
            });
        for (auto& t : takers) t.join();
        int holders = 0;
        for (int i = 0; i < kTakers; ++i) {
            holders += held[i];
            if (!held[i]) {
                EXPECT_NE(errors[i].find(says), std::string::npos) << errors[i];
            }
        }
        EXPECT_EQ(holders, 1);
    }
}

// The lock file removed or replaced, or the folder moved away, while a game holds it: the game
// writes nothing more under the folder's path (another game could hold what is there now), says so
// once with a standing fault in Korean, and a second taker is still refused while the folder is
// the held one. Writes elsewhere go on.
TEST_F(FilesTest, AHolderWhoseLockNoLongerHoldsItsPathWritesNothingMoreThere) {
    const struct {
        const char* name;
        bool sameFolder; // the held folder is still at its path: a second taker must be refused
        std::function<void(const std::string& dir)> lose;
    } cases[] =
        {
            {"lock file removed", true, [](const std::string& dir) { fs::remove(dir + "/pelmora.lock"); }},
            {"lock file replaced", true,
             [](const std::string& dir) {
        std::ofstream(dir + "/new.lock") << "1\n";
        fs::rename(dir + "/new.lock", dir + "/pelmora.lock");
             }},
            {"folder moved and made again", false,
             [](const std::string& dir) {
        fs::rename(dir, dir + "-moved");
        fs::create_directories(dir);
             }},
      };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ErrorLog::Reset();
        const std::string dir = m_dir + "/" + std::string(c.name).substr(0, 6) + std::to_string(&c - cases);
        fs::create_directories(dir);
        std::string error;
        ASSERT_TRUE(platform::Files::LockDataDir(dir, &error)) << error;
        ASSERT_TRUE(platform::Files::WriteAtomic(dir + "/prefs.json", "{}"));
        ASSERT_TRUE(platform::Files::Append(dir + "/events.jsonl", "a\n"));
        c.lose(dir);

        EXPECT_FALSE(platform::Files::WriteAtomic(dir + "/prefs.json", "{\"lost\":1}", &error));
        EXPECT_NE(error.find("lock on the data folder"), std::string::npos) << error;
        EXPECT_FALSE(platform::Files::Append(dir + "/events.jsonl", "b\n"));
        EXPECT_FALSE(engine::FileIO::WriteAtomic(dir + "/cloud/snapshot.json", "{}"));
        EXPECT_FALSE(fs::exists(dir + "/cloud/snapshot.json"));
        EXPECT_EQ(platform::Files::SetAside(dir + "/prefs.json"), "") << "nothing renamed there either";
        std::ifstream in(dir + "/prefs.json");
        const std::string kept(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(kept, c.sameFolder ? "{}" : "") << "nothing written over the folder's files";
        EXPECT_TRUE(platform::Files::WriteAtomic(m_dir + "/elsewhere.json", "{}")) << "outside the folder";

        const auto reports = engine::ErrorLog::reports();
        ASSERT_EQ(reports.size(), 1u) << "told once";
        EXPECT_NE(reports[0].find("another game may use the folder"), std::string::npos) << reports[0];
        ASSERT_EQ(engine::ErrorLog::faults().size(), 1u);
        EXPECT_EQ(engine::ErrorLog::faultNotices()[0],
                  "데이터 폴더의 잠금 파일이 지워져 이제부터 진행 상황을 저장하지 않습니다.");
        if (c.sameFolder) {
            EXPECT_FALSE(platform::Files::LockDataDir(dir, &error)) << "a second game after the removal";
            EXPECT_NE(error.find("in use by another game"), std::string::npos) << error;
        }
    }
    // Tests only: the checks of this process end with its last folder.
    engine::HeldFolder::Hold("", -1, "", -1);
    engine::ErrorLog::Reset();
}

// The held folder is known by its real folder: once its lock is lost, no spelling of a path in it
// (through a link, through "..", with "." and doubled slashes) makes, writes, appends to or renames
// anything there, the error log's lines and its move to pelmora.log.1 included; a folder moved
// away is not made again at its old place, and what is written where it went is refused too.
TEST_F(FilesTest, AHeldFolderIsKnownByItsRealFolderHoweverAPathIsSpelled) {
    const std::string dir = m_dir + "/data";
    fs::create_directories(dir);
    fs::create_directories(m_dir + "/other");
    fs::create_directory_symlink(dir, m_dir + "/link");
    const std::string spellings[] = {m_dir + "/link", m_dir + "/other/../data", m_dir + "//./data/."};
    // What the folder holds, each file by its size and a hash of its bytes: a log of a megabyte
    // does not fill the message.
    const auto held = [&] {
        std::map<std::string, std::string> out;
        for (const auto& [name, bytes] : testsupport::FolderContents(dir, {.folders = true}))
            out[name] = std::to_string(bytes.size()) + " bytes, " + std::to_string(std::hash<std::string>{}(bytes));
        return out;
    };
    std::string error;
    ASSERT_TRUE(platform::Files::LockDataDir(dir, &error)) << error;
    engine::ErrorLog::Reset();
    ASSERT_TRUE(platform::Files::WriteAtomic(spellings[0] + "/prefs.json", "{}")) << "written while it is held";
    // A log past a megabyte moves to pelmora.log.1 at its next line; past it again when the lock
    // goes, it would move at every line after the loss.
    const std::string full((1 << 20) + 1, 'x');
    std::ofstream(dir + "/pelmora.log") << full;
    engine::ErrorLog::SetFile(spellings[1] + "/pelmora.log");
    engine::ErrorLog::Add("a line while it is held");
    ASSERT_EQ(fs::file_size(dir + "/pelmora.log.1"), full.size()) << "moved while it is held";
    ASSERT_LT(fs::file_size(dir + "/pelmora.log"), 100u);
    std::ofstream(dir + "/pelmora.log", std::ios::app) << full;
    const auto kept = held();
    ASSERT_EQ(kept.count("prefs.json"), 1u);

    fs::remove(dir + "/pelmora.lock");
    for (const std::string& at : spellings) {
        SCOPED_TRACE(at);
        EXPECT_FALSE(platform::Files::WriteAtomic(at + "/cloud/snapshot.json", "{}", &error));
        EXPECT_NE(error.find("lock on the data folder"), std::string::npos) << error;
        EXPECT_FALSE(platform::Files::MakeDirs(at + "/cloud/leaderboards"));
        EXPECT_FALSE(platform::Files::Append(at + "/analytics.jsonl", "b\n"));
        EXPECT_EQ(platform::Files::SetAside(at + "/prefs.json"), "");
        engine::ErrorLog::SetFile(at + "/pelmora.log");
        engine::ErrorLog::Add("a line after the loss, by " + at);
    }
    EXPECT_EQ(held(), kept);
    const auto faults = engine::ErrorLog::faults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], "nothing was written to the data folder after its lock was lost");

    // Moved away: nothing is made at the old place, and the new place is the lost folder.
    engine::ErrorLog::SetFile("");
    const std::string moved = m_dir + "/moved";
    fs::rename(dir, moved);
    EXPECT_FALSE(platform::Files::MakeDirs(m_dir + "/other/../data/cloud"));
    EXPECT_FALSE(platform::Files::WriteAtomic(dir + "/prefs.json", "{}"));
    EXPECT_FALSE(platform::Files::WriteAtomic(moved + "/prefs.json", "{}"));
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_TRUE(platform::Files::WriteAtomic(m_dir + "/other/elsewhere.json", "{}")) << "outside the folder";
    engine::HeldFolder::Hold("", -1, "", -1);
    engine::ErrorLog::Reset();
}

// A folder taken after another lets go of the descriptors of the one before.
TEST_F(FilesTest, ANewHoldClosesTheDescriptorsOfTheOneBefore) {
    const auto open = [] {
        int n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
        return n;
    };
    std::string error;
    ASSERT_TRUE(platform::Files::LockDataDir(m_dir, &error)) << error;
    const int first = open();
    for (int i = 0; i < 3; ++i) {
        const std::string dir = m_dir + "/d" + std::to_string(i);
        fs::create_directories(dir);
        ASSERT_TRUE(platform::Files::LockDataDir(dir, &error)) << error;
    }
    EXPECT_EQ(open(), first);
    engine::HeldFolder::Hold("", -1, "", -1);
}

TEST_F(FilesTest, AnAppendNeverWritesThroughALink) {
    const std::string victim = m_dir + "/victim.txt";
    std::ofstream(victim) << "keep me\n";
    const std::string viaSymlink = m_dir + "/events.jsonl";
    const std::string viaHardLink = m_dir + "/other.jsonl";
    fs::create_symlink(victim, viaSymlink);
    fs::create_hard_link(victim, viaHardLink);
    EXPECT_FALSE(platform::Files::Append(viaSymlink, "line\n"));
    EXPECT_FALSE(platform::Files::Append(viaHardLink, "line\n"));
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me\n");
    EXPECT_TRUE(platform::Files::Append(m_dir + "/plain.jsonl", "line\n"));
}

// A pipe or a device in a file's place, also behind a link, reads as unreadable at once.
TEST_F(FilesTest, OnlyPlainFilesAreRead) {
    const std::string fifo = m_dir + "/pipe.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", m_dir + "/zero.json");
    EXPECT_FALSE(platform::Files::ReadAll(fifo));
    EXPECT_FALSE(platform::Files::ReadAll(m_dir + "/zero.json"));
    EXPECT_FALSE(platform::Files::ReadAll(m_dir));
    std::ofstream(m_dir + "/plain.json") << "{}";
    EXPECT_EQ(platform::Files::ReadAll(m_dir + "/plain.json"), "{}");
}

} // namespace
