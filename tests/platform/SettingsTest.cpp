// The settings file: values merged key by key from the shipped and the override file, and a file
// that is not a usable JSON object refused with a message naming it.
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "tests/FuzzInput.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char t[] = "/tmp/pelmora-settings-XXXXXX";
        m_dir = ::mkdtemp(t);
        platform::Settings::Reset();
    }
    void TearDown() override {
        platform::Settings::Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string File(const std::string& name, const std::string& text) const {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string m_dir;
};

TEST_F(SettingsTest, OverrideFileWinsKeyByKey) {
    const std::string shipped = File("shipped.json", R"({"A": "one", "B": 2, "C": {"x": [1]}})");
    const std::string override = File("override.json", R"({"B": 3})");
    ASSERT_TRUE(platform::Settings::Load(shipped, override));
    EXPECT_EQ(platform::Settings::GetString("A"), "one");
    EXPECT_EQ(platform::Settings::GetInt("B"), 3);
    EXPECT_EQ(platform::Settings::GetString("C"), R"({"x":[1]})");
}

// Readers that keep a setting (the cipher key) read it again when the generation moved: every
// kind of change moves it, and reads do not.
TEST_F(SettingsTest, EveryChangeMovesTheGenerationAndReadsDoNot) {
    using platform::Settings;
    const std::string file = File("s.json", R"({"K": "v"})");
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"set text", [] { Settings::Set("K", std::string("a")); }},
        {"set number", [] { Settings::Set("K", int64_t{1}); }},
        {"set float", [] { Settings::Set("K", 0.5); }},
        {"set bool", [] { Settings::Set("K", true); }},
        {"erase", [] { Settings::Erase("K"); }},
        {"load", [&] { Settings::Load(file, ""); }},
        {"reset", [] { Settings::Reset(); }},
    };
    for (const auto& [what, change] : changes) {
        const uint64_t before = Settings::generation();
        (void)Settings::GetString("K");
        (void)Settings::Has("K");
        EXPECT_EQ(Settings::generation(), before) << what;
        change();
        EXPECT_NE(Settings::generation(), before) << what;
    }
}

// About 2 MB of brackets: refused before anything walks the value, the values already loaded
// stay, and the game can report the file by name. A value as deep as the limit still loads.
TEST_F(SettingsTest, DeeplyNestedFileIsRefused) {
    const std::string shipped = File("shipped.json", R"({"A": "one"})");
    const std::string deep = File("deep.json", "{\"A\": \"two\", \"DEEP\": " + fuzz::Nested(400'000) + "}");
    std::string error;
    EXPECT_FALSE(platform::Settings::Load(shipped, deep, &error));
    EXPECT_EQ(error, "settings file " + deep + " is nested too deeply");
    EXPECT_EQ(platform::Settings::GetString("A"), "one");
    EXPECT_FALSE(platform::Settings::Has("DEEP"));

    const std::string limit = File("limit.json", "{\"DEEP\": " + fuzz::Nested(63, "1") + "}");
    ASSERT_TRUE(platform::Settings::Load("", limit, &error));
    EXPECT_EQ(platform::Settings::GetString("DEEP"), fuzz::Nested(63, "1"));
}

TEST_F(SettingsTest, UnusableFilesAreRefusedByName) {
    std::string error;
    EXPECT_FALSE(platform::Settings::Load(m_dir + "/none.json", "", &error));
    EXPECT_EQ(error, "cannot read settings file " + m_dir + "/none.json");
    for (const char* text : {"", "[1, 2]", "{\"A\": ", "\"text\""}) {
        const std::string path = File("bad.json", text);
        EXPECT_FALSE(platform::Settings::Load(path, "", &error)) << text;
        EXPECT_EQ(error, "settings file " + path + " is not a JSON object") << text;
    }
    // A folder, a pipe (whose open would wait for a writer) and a device are refused without a read.
    const std::string fifo = m_dir + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> special = {
        {m_dir, " is a folder"}, {fifo, " is not a plain file"}, {"/dev/zero", " is not a plain file"}};
    for (const auto& [path, says] : special) {
        EXPECT_FALSE(platform::Settings::Load("", path, &error)) << path;
        EXPECT_EQ(error, "settings file " + path + says);
    }
    // A huge sparse file is refused by its size, before a byte of it is read; a file at the cap
    // still loads.
    const std::string huge = m_dir + "/huge.json";
    std::filesystem::resize_file(File("huge.json", "{}"), 1ull << 30);
    EXPECT_FALSE(platform::Settings::Load("", huge, &error));
    EXPECT_EQ(error, "settings file " + huge + " is larger than 1 MB");
    std::string padded = R"({"A": "one"})";
    padded.resize(1 << 20, ' ');
    EXPECT_TRUE(platform::Settings::Load("", File("cap.json", padded), &error)) << error;
    padded += ' ';
    EXPECT_FALSE(platform::Settings::Load("", File("over.json", padded), &error));
}

} // namespace
