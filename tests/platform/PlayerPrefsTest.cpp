#include "engine/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/DiskFull.h"

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/ErrorLog.h"
#include "engine/GameObject.h"
#include "engine/Time.h"

namespace fs = std::filesystem;
using engine::PlayerPrefs;

namespace {

class PlayerPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Reset();
        PlayerPrefs::Reset();
        char tmpl[] = "/tmp/pelmora-prefs-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        file = dir + "/prefs.json";
        engine::Engine::SetErrorSink([this](const std::string& line) { errors.push_back(line); });
    }
    void TearDown() override {
        PlayerPrefs::Reset();
        engine::Engine::SetErrorSink(nullptr);
        engine::Engine::Reset();
        fs::remove_all(dir);
    }
    static std::string ReadFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteFile(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    std::vector<fs::path> SetAsideFiles() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("prefs.json.bad-", 0) == 0) out.push_back(e.path());
        return out;
    }
    std::string dir, file;
    std::vector<std::string> errors;
};

} // namespace

TEST_F(PlayerPrefsTest, TypedValuesAndDefaults) {
    PlayerPrefs::SetInt("i", 5);
    PlayerPrefs::SetFloat("f", 1.5f);
    PlayerPrefs::SetString("s", "텍스트");
    EXPECT_EQ(PlayerPrefs::GetInt("i"), 5);
    EXPECT_EQ(PlayerPrefs::GetFloat("f"), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetString("s"), "텍스트");
    // Another type, or no key: the caller's default.
    EXPECT_EQ(PlayerPrefs::GetInt("f", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetFloat("s", 2.0f), 2.0f);
    EXPECT_EQ(PlayerPrefs::GetString("i", "d"), "d");
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 7), 7);
    // Setting another type replaces the value.
    PlayerPrefs::SetString("i", "now text");
    EXPECT_EQ(PlayerPrefs::GetInt("i", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("i"), "now text");

    EXPECT_TRUE(PlayerPrefs::HasKey("f"));
    PlayerPrefs::DeleteKey("f");
    EXPECT_FALSE(PlayerPrefs::HasKey("f"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("i"));
    EXPECT_FALSE(PlayerPrefs::HasKey("s"));
}

TEST_F(PlayerPrefsTest, SavedValuesReadBackExactly) {
    PlayerPrefs::SetPath(file);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    PlayerPrefs::SetInt("min", INT32_MIN);
    PlayerPrefs::SetInt("max", INT32_MAX);
    PlayerPrefs::SetFloat("tiny", std::numeric_limits<float>::denorm_min());
    PlayerPrefs::SetFloat("third", 1.0f / 3.0f);
    PlayerPrefs::SetFloat("negzero", -0.0f);
    PlayerPrefs::SetFloat("nan", nan);
    PlayerPrefs::SetFloat("inf", inf);
    PlayerPrefs::SetFloat("-inf", -inf);
    PlayerPrefs::SetString("empty", "");
    PlayerPrefs::SetString("quote \"key\"\n", "line\nbreak \\ and \"quotes\"");
    PlayerPrefs::SetString("PREFS_KEY_LANGUAGE", "한국어");
    EXPECT_TRUE(PlayerPrefs::isDirty());
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_FALSE(PlayerPrefs::isDirty());

    PlayerPrefs::Reset();
    PlayerPrefs::SetPath(file);
    EXPECT_TRUE(PlayerPrefs::setAsideFile().empty());
    EXPECT_EQ(PlayerPrefs::GetInt("min"), INT32_MIN);
    EXPECT_EQ(PlayerPrefs::GetInt("max"), INT32_MAX);
    EXPECT_EQ(PlayerPrefs::GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(PlayerPrefs::GetFloat("third"), 1.0f / 3.0f);
    EXPECT_TRUE(std::signbit(PlayerPrefs::GetFloat("negzero", 1.0f)));
    EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan")));
    EXPECT_EQ(PlayerPrefs::GetFloat("inf"), inf);
    EXPECT_EQ(PlayerPrefs::GetFloat("-inf"), -inf);
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    EXPECT_EQ(PlayerPrefs::GetString("empty", "x"), "");
    EXPECT_EQ(PlayerPrefs::GetString("quote \"key\"\n"), "line\nbreak \\ and \"quotes\"");
    EXPECT_EQ(PlayerPrefs::GetString("PREFS_KEY_LANGUAGE"), "한국어");
    EXPECT_TRUE(errors.empty());
}

TEST_F(PlayerPrefsTest, FlushedAtFrameEndAndAtQuit) {
    PlayerPrefs::SetPath(file);
    engine::Engine::Tick(1.0 / 60);
    EXPECT_FALSE(fs::exists(file)); // nothing changed, nothing written

    PlayerPrefs::SetInt("frame", 1);
    engine::Engine::Tick(1.0 / 60);
    EXPECT_FALSE(PlayerPrefs::isDirty());
    EXPECT_NE(ReadFile(file).find("\"frame\": 1"), std::string::npos);

    // A value stored by a component at quit is written by the quit flush after it.
    struct SavesAtQuit : engine::Component {
        void OnAppQuit() override { PlayerPrefs::SetInt("quit", 2); }
    };
    engine::GameObject::Create("saver")->AddComponent<SavesAtQuit>();
    engine::Engine::Tick(1.0 / 60);

    // Going to the background (a pause) or losing the focus writes at once: the frame's updates,
    // which come before its end, find it written.
    struct ReadsAtUpdate : engine::Component {
        std::function<void()> read;
        void OnUpdate() override {
            if (read) read();
        }
    };
    auto* reader = engine::GameObject::Create("reader")->AddComponent<ReadsAtUpdate>();
    for (const bool pause : {true, false}) {
        SCOPED_TRACE(pause ? "a pause" : "the focus lost");
        const std::string key = pause ? "paused" : "unfocused";
        PlayerPrefs::SetInt(key, 3);
        bool written = false;
        reader->read = [&] { written = ReadFile(file).find("\"" + key + "\": 3") != std::string::npos; };
        if (pause) engine::Engine::NotifyPause(true);
        else engine::Engine::NotifyFocus(false);
        engine::Engine::Tick(1.0 / 60);
        EXPECT_TRUE(written);
        reader->read = nullptr;
        if (pause) engine::Engine::NotifyPause(false);
        else engine::Engine::NotifyFocus(true);
        engine::Engine::Tick(1.0 / 60);
    }

    engine::Engine::Quit();
    engine::Engine::Tick(1.0 / 60);
    EXPECT_NE(ReadFile(file).find("\"quit\": 2"), std::string::npos);
}

TEST_F(PlayerPrefsTest, EqualWritesDoNotDirtyTheStore) {
    PlayerPrefs::SetPath(file);
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetString("b", "x");
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetString("b", "x");
    EXPECT_FALSE(PlayerPrefs::isDirty());
    PlayerPrefs::SetInt("new", 0); // a new key is a change even with value 0
    EXPECT_TRUE(PlayerPrefs::isDirty());
}

// Unreadable files: set aside with their content intact, the store starts from what it can read,
// and the loss is reported. The file itself stays where it is until the store's next write
// replaces it, so that a kill before that finds it again; it is never lost before.
TEST_F(PlayerPrefsTest, UnreadableFilesAreSetAside) {
    const std::string good =
        "{\"format\":\"pelmora-prefs\",\"version\":1,\"int\":{\"keep\":4},\"string\":{\"s\":\"t\"}}";
    struct Case {
        const char* what;
        std::string text;
        bool keepsReadable;
    } cases[] = {
        {"garbage", "\x01\x02 not json at all", false},
        {"empty file", "", false},
        {"truncated", good.substr(0, good.size() / 2), false},
        {"a JSON array", "[1,2,3]", false},
        {"padded with zeros (the file made longer)", good + std::string(4096, '\0'), false},
        {"another format", "{\"format\":\"other\",\"version\":1}", false},
        {"a later version", "{\"format\":\"pelmora-prefs\",\"version\":2,\"int\":{\"keep\":4}}", false},
        // Its entries cannot be told apart: the file is damaged, the other sections read.
        {"a section that is no object",
         "{\"format\":\"pelmora-prefs\",\"version\":1,\"int\":{\"keep\":4},\"float\":[1,2],\"string\":{\"s\":\"t\"}}",
         true},
        // 800 KB of brackets: refused as a whole before anything walks it.
        {"a value nested too deeply",
         "{\"format\":\"pelmora-prefs\",\"version\":1,\"int\":{\"keep\":4},\"string\":{\"s\":" +
             std::string(400'000, '[') + std::string(400'000, ']') + "}}",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerPrefs::Reset();
        for (const auto& p : SetAsideFiles()) fs::remove(p);
        errors.clear();
        WriteFile(file, c.text);

        PlayerPrefs::SetPath(file);
        auto aside = SetAsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(PlayerPrefs::setAsideFile(), aside[0].string());
        EXPECT_TRUE(PlayerPrefs::foundUnreadable());
        EXPECT_EQ(ReadFile(aside[0].string()), c.text);
        EXPECT_EQ(ReadFile(file), c.text) << "the file stays until it is written again";
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_EQ(PlayerPrefs::GetInt("keep", -1), c.keepsReadable ? 4 : -1);
        EXPECT_EQ(PlayerPrefs::GetString("s"), c.keepsReadable ? "t" : "");

        // A start that ends before it writes finds the same file, and names the same copy.
        PlayerPrefs::Reset();
        errors.clear();
        PlayerPrefs::SetPath(file);
        ASSERT_EQ(SetAsideFiles().size(), 1u);
        EXPECT_EQ(PlayerPrefs::setAsideFile(), aside[0].string());

        // The game goes on and saves a new file; the set-aside one stays as it was.
        PlayerPrefs::SetInt("after", 1);
        ASSERT_TRUE(PlayerPrefs::Save());
        EXPECT_EQ(ReadFile(aside[0].string()), c.text);
        PlayerPrefs::Reset();
        PlayerPrefs::SetPath(file);
        EXPECT_EQ(PlayerPrefs::GetInt("after"), 1);
        EXPECT_EQ(PlayerPrefs::GetInt("keep", -1), c.keepsReadable ? 4 : -1);
        EXPECT_TRUE(PlayerPrefs::setAsideFile().empty());
        EXPECT_FALSE(PlayerPrefs::foundUnreadable());
    }
}

// An entry the file reader cannot take (a value that is not of its section's kind, a key in two
// sections) is that entry's damage, not the file's: it is there (HasKey), every read of it gives
// the default and says why it holds no text, nothing is set aside or reported by the store, every
// other entry reads, and the file keeps it as it was found until a set replaces it.
TEST_F(PlayerPrefsTest, AnEntryTheReaderCannotTakeStaysAsItWasFound) {
    WriteFile(file,
              "{\"format\":\"pelmora-prefs\",\"version\":1,"
              "\"int\":{\"keep\":4,\"text\":\"x\",\"big\":99999999999,\"half\":1.5,\"twice\":1},"
              "\"float\":{\"f\":0.5,\"word\":\"many\"},"
              "\"string\":{\"s\":\"t\",\"number\":5,\"null\":null,\"object\":{\"a\":1},\"array\":[1],"
              "\"flag\":true,\"twice\":\"y\"}}");
    PlayerPrefs::SetPath(file);
    EXPECT_TRUE(SetAsideFiles().empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(PlayerPrefs::foundUnreadable());
    const std::vector<std::string> unreadable = {"array",  "big",    "flag", "half",  "null",
                                                 "number", "object", "text", "twice", "word"};
    std::vector<std::string> listed;
    for (const auto& [key, why] : PlayerPrefs::UnreadableEntries()) {
        listed.push_back(key);
        EXPECT_FALSE(why.empty()) << key;
    }
    EXPECT_EQ(listed, unreadable);
    for (const std::string& key : unreadable) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(PlayerPrefs::HasKey(key));
        EXPECT_EQ(PlayerPrefs::GetInt(key, -7), -7);
        EXPECT_EQ(PlayerPrefs::GetString(key, "d"), "d");
        const auto text = PlayerPrefs::ReadText(key);
        ASSERT_TRUE(text.has_value());
        EXPECT_FALSE(text->noText.empty());
        EXPECT_EQ(PlayerPrefs::OriginOf(key), 1);
    }
    EXPECT_NE(PlayerPrefs::ReadText("null")->noText.find("null"), std::string::npos);
    EXPECT_NE(PlayerPrefs::ReadText("twice")->noText.find("2 sections"), std::string::npos);
    EXPECT_EQ(PlayerPrefs::ReadText("s")->text, "t");
    EXPECT_FALSE(PlayerPrefs::ReadText("missing").has_value());
    EXPECT_FALSE(PlayerPrefs::ReadText("keep")->noText.empty()) << "a whole number is no text";
    EXPECT_EQ(PlayerPrefs::GetInt("keep"), 4);
    EXPECT_EQ(PlayerPrefs::GetFloat("f"), 0.5f);

    // Written back as they were found; one set replaces its entry, which reads from then on.
    PlayerPrefs::SetInt("number", 6);
    EXPECT_EQ(PlayerPrefs::OriginOf("number"), 0);
    ASSERT_TRUE(PlayerPrefs::Save());
    const nlohmann::json written = nlohmann::json::parse(ReadFile(file));
    EXPECT_EQ(written["string"]["null"], nullptr);
    EXPECT_EQ(written["string"]["object"], nlohmann::json({{"a", 1}}));
    EXPECT_EQ(written["string"]["array"], nlohmann::json::array({1}));
    EXPECT_EQ(written["int"]["big"], 99999999999);
    EXPECT_EQ(written["int"]["twice"], 1);
    EXPECT_EQ(written["string"]["twice"], "y");
    EXPECT_EQ(written["int"]["number"], 6);
    EXPECT_FALSE(written["string"].contains("number"));
    PlayerPrefs::Reset();
    PlayerPrefs::SetPath(file);
    EXPECT_EQ(PlayerPrefs::GetInt("number"), 6);
    EXPECT_EQ(PlayerPrefs::UnreadableEntries().size(), unreadable.size() - 1);
    EXPECT_TRUE(errors.empty());
}

// A store path planted as a link to a device, a pipe in its place, or a file past the store's bound
// (64 MB) is not read (that would never end, stall the start or fill the memory): it is set aside
// as unreadable, the link's target is left alone, and the game saves a plain store in its place.
TEST_F(PlayerPrefsTest, APipeOrADeviceInTheStoresPlaceIsSetAsideUnread) {
    for (const std::string what : {"a link to a device", "a pipe", "a file past the store's bound"}) {
        SCOPED_TRACE(what);
        PlayerPrefs::Reset();
        for (const auto& p : SetAsideFiles()) fs::remove(p);
        errors.clear();
        fs::remove(file);
        if (what == "a pipe") ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        else if (what == "a link to a device") fs::create_symlink("/dev/zero", file);
        else {
            WriteFile(file, "{\"format\":\"pelmora-prefs\",\"version\":1}");
            fs::resize_file(file, (64u << 20) + 1); // 64 MB and a byte, sparse: many times any store
        }
        PlayerPrefs::SetPath(file);
        ASSERT_EQ(SetAsideFiles().size(), 1u);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("cannot be read"), std::string::npos) << errors[0];
        PlayerPrefs::SetInt("after", 1);
        ASSERT_TRUE(PlayerPrefs::Save());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    }
}

TEST_F(PlayerPrefsTest, FailedWriteKeepsChangesAndReportsOnce) {
    WriteFile(dir + "/blocker", "a file, not a folder");
    PlayerPrefs::SetPath(dir + "/blocker/prefs.json");
    PlayerPrefs::SetInt("a", 1);
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_TRUE(PlayerPrefs::isDirty());
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(PlayerPrefsTest, LeftoverTemporaryFilesAreRemoved) {
    WriteFile(dir + "/.prefs.json.tmp-abc123", "half a write");
    PlayerPrefs::SetPath(file);
    EXPECT_FALSE(fs::exists(dir + "/.prefs.json.tmp-abc123"));
}

// A child process saves again and again and is killed at random moments; after every kill the
// file holds one whole generation of values, never a mix and never nothing.
TEST_F(PlayerPrefsTest, KilledWhileSavingLeavesOldOrNewValues) {
    constexpr int kKeys = 40;
    auto key = [](int k) { return "key" + std::to_string(k); };
    auto text = [](int gen, int k) {
        return "generation " + std::to_string(gen) + " of key " + std::to_string(k) + std::string(200, '.');
    };

    PlayerPrefs::SetPath(file);
    for (int k = 0; k < kKeys; ++k) {
        PlayerPrefs::SetInt(key(k), 0);
        PlayerPrefs::SetString("s" + key(k), text(0, k));
    }
    ASSERT_TRUE(PlayerPrefs::Save());

    std::mt19937 rng(2024);
    int last = 0;
    for (int round = 0; round < 40; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::alarm(10); // never outlives a failed parent
            ::close(ready[0]);
            for (int gen = last + 1;; ++gen) {
                for (int k = 0; k < kKeys; ++k) {
                    PlayerPrefs::SetInt(key(k), gen);
                    PlayerPrefs::SetString("s" + key(k), text(gen, k));
                }
                PlayerPrefs::Save();
                if (gen == last + 1) {
                    char c = 1;
                    (void)!::write(ready[1], &c, 1);
                }
            }
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1); // one whole save has happened
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(rng() % 4000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);

        PlayerPrefs::Reset();
        PlayerPrefs::SetPath(file);
        ASSERT_TRUE(PlayerPrefs::setAsideFile().empty()) << "round " << round;
        int gen = PlayerPrefs::GetInt(key(0), -1);
        ASSERT_GT(gen, last) << "round " << round;
        for (int k = 0; k < kKeys; ++k) {
            ASSERT_EQ(PlayerPrefs::GetInt(key(k), -1), gen) << "round " << round << " key " << k;
            ASSERT_EQ(PlayerPrefs::GetString("s" + key(k)), text(gen, k)) << "round " << round << " key " << k;
        }
        last = gen;
    }
    EXPECT_TRUE(errors.empty());
}

using testsupport::DiskFull;

TEST_F(PlayerPrefsTest, AFullDiskKeepsTheLastGoodFileAndTheChangesUntilSpaceReturns) {
    PlayerPrefs::SetPath(file);
    PlayerPrefs::SetInt("hands", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    const std::string good = ReadFile(file);
    {
        DiskFull full(16);
        for (int hand = 2; hand <= 20; ++hand) {
            PlayerPrefs::SetInt("hands", hand);
            EXPECT_FALSE(PlayerPrefs::Save());
        }
        EXPECT_EQ(ReadFile(file), good) << "the last good store stays";
        ASSERT_EQ(engine::ErrorLog::faults().size(), 1u);
        EXPECT_NE(engine::ErrorLog::faults()[0].find("not saved"), std::string::npos);
        ASSERT_EQ(errors.size(), 1u) << "one report while it lasts";
        EXPECT_NE(errors[0].find("cannot save"), std::string::npos) << errors[0];
    }
    // Space is back: the next flush writes what was kept in memory and says so.
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(engine::ErrorLog::faults().empty());
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("again"), std::string::npos) << errors[1];
    PlayerPrefs::Reset();
    PlayerPrefs::SetPath(file);
    EXPECT_EQ(PlayerPrefs::GetInt("hands"), 20);
}

// A damaged store found on a full disk cannot be copied aside: it stays as it is and nothing is
// written over it while the copy waits; once space is back the copy is made first, then the store.
TEST_F(PlayerPrefsTest, ADamagedStoreOnAFullDiskIsCopiedAsideBeforeItIsWrittenOver) {
    const std::string damaged =
        "{\"format\":\"pelmora-prefs\",\"version\":1,\"int\":{\"hands\":" + std::string(64, ' ');
    WriteFile(file, damaged);
    {
        DiskFull full(16);
        PlayerPrefs::SetPath(file);
        EXPECT_TRUE(PlayerPrefs::foundUnreadable());
        EXPECT_TRUE(PlayerPrefs::setAsideFile().empty());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("could not be set aside yet"), std::string::npos) << errors[0];
        PlayerPrefs::SetInt("hands", 3);
        EXPECT_FALSE(PlayerPrefs::Save());
        EXPECT_EQ(ReadFile(file), damaged) << "not written over";
        EXPECT_TRUE(SetAsideFiles().empty());
    }
    ASSERT_TRUE(PlayerPrefs::Save());
    const auto aside = SetAsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0].string()), damaged);
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
        return e.find("set aside as " + aside[0].string() + " before it was written again") != std::string::npos;
    }));
    PlayerPrefs::Reset();
    PlayerPrefs::SetPath(file);
    EXPECT_EQ(PlayerPrefs::GetInt("hands"), 3);
}

namespace {

// The temporary files made in the watched folder since the last call whose names start with
// `prefix`: one for each try to write the store.
int Created(int watch, const std::string& prefix) {
    int n = 0;
    alignas(inotify_event) char buf[8192];
    for (ssize_t len; (len = ::read(watch, buf, sizeof buf)) > 0;) {
        for (char* p = buf; p < buf + len;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len > 0 && std::string(e->name).rfind(prefix, 0) == 0) ++n;
            p += sizeof(inotify_event) + e->len;
        }
    }
    return n;
}

} // namespace

// A store whose rename keeps failing (a folder stands at its name) is tried again after growing
// intervals, and a second after the last try when something changed, never at every frame; the
// fault stays shown the whole time, and once the way is clear everything kept is saved.
TEST_F(PlayerPrefsTest, AWriteThatKeepsFailingIsRetriedAfterGrowingIntervalsNotAtEveryFrame) {
    engine::Time::SetFixedClock(true);
    PlayerPrefs::SetPath(file);
    PlayerPrefs::SetInt("hands", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    fs::remove(file);
    fs::create_directories(file + "/in-the-way");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);
    const auto seconds = [](double s, const std::function<void(int)>& each = {}) {
        for (int f = 0; f < static_cast<int>(s * 60); ++f) {
            if (each) each(f);
            engine::Engine::Tick(1.0 / 60);
        }
    };

    PlayerPrefs::SetInt("hands", 2);
    seconds(20); // tries at 0, 1, 3, 7 and 15 s
    EXPECT_EQ(Created(watch, ".prefs.json.tmp-"), 5);
    EXPECT_TRUE(PlayerPrefs::isDirty());
    ASSERT_EQ(engine::ErrorLog::faults().size(), 1u);
    EXPECT_NE(engine::ErrorLog::faults()[0].find("not saved"), std::string::npos);
    EXPECT_EQ(errors.size(), 1u) << "one report while it lasts";

    // A change at every frame for three seconds: one try a second.
    int hands = 2;
    seconds(3, [&](int) { PlayerPrefs::SetInt("hands", ++hands); });
    const int tries = Created(watch, ".prefs.json.tmp-");
    EXPECT_GE(tries, 3);
    EXPECT_LE(tries, 4);
    EXPECT_EQ(engine::ErrorLog::faults().size(), 1u);

    // The way is clear: the next try saves everything kept, and says so.
    fs::remove_all(file);
    seconds(2);
    EXPECT_FALSE(PlayerPrefs::isDirty());
    EXPECT_TRUE(engine::ErrorLog::faults().empty());
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("again"), std::string::npos) << errors[1];
    ::close(watch);
    engine::Time::SetFixedClock(false);
    PlayerPrefs::Reset();
    PlayerPrefs::SetPath(file);
    EXPECT_EQ(PlayerPrefs::GetInt("hands"), hands);
}

// Another writer's held writes that keep failing are tried on the same growing pause, also while
// the store itself saves (a hand in play changes it at every frame): after 1, 3, 7 and 15 s, then a
// second after the last try while something changes, never at every frame.
TEST_F(PlayerPrefsTest, AWriterThatKeepsFailingIsRetriedAfterThePauseWhileTheStoreSaves) {
    engine::Time::SetFixedClock(true);
    PlayerPrefs::SetPath(file);
    const PlayerPrefs::Unwritten board{"the board: cannot write c", "순위표에 올리지 못했습니다."};
    int tries = 0;
    const int writer = PlayerPrefs::AddWriter([&] {
        ++tries;
        return std::vector<PlayerPrefs::Unwritten>{board};
    });
    PlayerPrefs::WriteFailed(writer, {board});
    const auto seconds = [](double s, const std::function<void()>& each = {}) {
        for (int f = 0; f < static_cast<int>(s * 60); ++f) {
            if (each) each();
            engine::Engine::Tick(1.0 / 60);
        }
    };

    seconds(20);
    EXPECT_EQ(tries, 4);

    int hands = 0;
    seconds(3, [&] { PlayerPrefs::SetInt("hands", ++hands); });
    EXPECT_GE(tries - 4, 3);
    EXPECT_LE(tries - 4, 4) << "tried at every frame";
    EXPECT_EQ(engine::ErrorLog::faultNotices(), std::vector<std::string>{board.notice});
    engine::Time::SetFixedClock(false);
}

// Writes that another writer holds stand each in that writer's own words, and the store's sentence
// only while the store itself is not written; "saved again" comes once, when everything is. What a
// writer removed while it held a write still stands, and is never told saved.
TEST_F(PlayerPrefsTest, EachHeldWriteStandsInItsWritersWordsAndSavedAgainWaitsForAll) {
    using Unwritten = PlayerPrefs::Unwritten;
    const std::string storeNotice = "진행 상황을 저장하지 못했습니다. 게임이 계속 다시 시도합니다.";
    const Unwritten backup{"the backup: cannot write b", "백업하지 못했습니다."};
    const Unwritten board{"the board: cannot write c", "순위표에 올리지 못했습니다."};
    bool backupHeld = true, boardHeld = true;
    const auto held = [&] {
        std::vector<Unwritten> out;
        if (backupHeld) out.push_back(backup);
        if (boardHeld) out.push_back(board);
        return out;
    };
    const auto notices = [] { return engine::ErrorLog::faultNotices(); };
    const auto toldSaved = [&] {
        return std::count_if(errors.begin(), errors.end(),
                             [](const std::string& e) { return e.find("nothing was lost") != std::string::npos; });
    };
    PlayerPrefs::SetPath(file);
    const int writer = PlayerPrefs::AddWriter(held);
    PlayerPrefs::WriteFailed(writer, held());
    EXPECT_EQ(notices(), (std::vector<std::string>{backup.notice, board.notice}));

    PlayerPrefs::SetInt("hands", 1);
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_FALSE(PlayerPrefs::isDirty()) << "the store itself was written";
    EXPECT_EQ(notices(), (std::vector<std::string>{backup.notice, board.notice}));
    {
        DiskFull full(16);
        PlayerPrefs::SetInt("hands", 2);
        EXPECT_FALSE(PlayerPrefs::Save());
        EXPECT_EQ(notices(), (std::vector<std::string>{storeNotice, backup.notice, board.notice}));
    }
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_EQ(notices(), (std::vector<std::string>{backup.notice, board.notice}));
    backupHeld = false;
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_EQ(notices(), std::vector<std::string>{board.notice});
    EXPECT_EQ(toldSaved(), 0);
    boardHeld = false;
    EXPECT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(toldSaved(), 1);

    boardHeld = true;
    PlayerPrefs::WriteFailed(writer, held());
    PlayerPrefs::RemoveWriter(writer);
    boardHeld = false;
    PlayerPrefs::SetInt("hands", 3);
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_EQ(notices(), std::vector<std::string>{board.notice});
    EXPECT_EQ(toldSaved(), 1) << "a write lost with its writer is never told saved";
}
