// The data folder's lock and appends: a second taker is told who holds the folder, however close
// the two starts are, and an append never writes through a link.
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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
