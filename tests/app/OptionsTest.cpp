/*
 * Checks how command-line arguments become a running configuration, in two stages. Parsing is
 * tested as a pure step from a list of strings to either options or a one-line error, and the
 * built binary is then run on the same bad arguments to show that it prints that very line and
 * exits with 2. Applying the options is tested against real files in a scratch folder, because it
 * loads settings and creates the data folder. Settings and file locations are process-wide state,
 * so they are put back between tests.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/Options.h"
#include "platform/Files.h"
#include "platform/Settings.h"

using app::ParseOptions;

TEST(Options, EveryOptionOfTheTableIsRead) {
    // Both spellings are covered here: a value as the next argument, and a value joined with "="
    // as in --seed. That seed is 2^64 - 1, the largest unsigned 64-bit value, so it would be lost
    // by parsing through a signed integer or a double.
    const auto r =
        ParseOptions({"--data-dir", "/tmp/d", "--settings", "s.json", "--headless", "--frames", "100", "--dt", "0.02",
                      "--seed=18446744073709551615", "--hands", "3", "--screenshot", "shot.png"});
    ASSERT_TRUE(r.ok) << r.error;
    const app::Options& o = r.options;
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.settingsFile, "s.json");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 100);
    EXPECT_DOUBLE_EQ(o.dt, 0.02);
    // An assertion rather than an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(o.seed);
    EXPECT_EQ(*o.seed, UINT64_MAX);
    EXPECT_EQ(o.hands, 3);
    EXPECT_EQ(o.screenshot, "shot.png");
    EXPECT_FALSE(o.help);

    // With no arguments frames is -1, which stays distinct from an explicit --frames 0, a valid
    // value checked below.
    const auto none = ParseOptions(std::vector<std::string>{});
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.options.frames, -1);
    EXPECT_FALSE(none.options.seed);
    EXPECT_TRUE(ParseOptions({"--help"}).options.help);
    EXPECT_TRUE(ParseOptions({"--frames", "0"}).ok);
}

TEST(Options, BadArgumentsGiveOneLineNamingTheProblem) {
    struct Case {
        std::vector<std::string> args;
        // Text the error has to contain. It is usually the option's name, but for --screenshot it
        // is the folder that does not exist.
        const char* mentions;
    };
    // The numeric rows sit at the edges: 18446744073709551616 is one more than the largest seed
    // accepted above, "1e3" and "0.1s" start with valid digits but have a tail, and nan and inf
    // are floating-point values that cannot serve as a time step.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-h"}, "-h"},
        {{"stray"}, "stray"},
        {{"--frames"}, "--frames"},
        {{"--frames", "ten"}, "--frames"},
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "99999999999999999999"}, "--frames"},
        {{"--frames", "1e3"}, "--frames"},
        {{"--dt", "0"}, "--dt"},
        {{"--dt", "-0.1"}, "--dt"},
        {{"--dt", "nan"}, "--dt"},
        {{"--dt", "inf"}, "--dt"},
        {{"--dt", "0.1s"}, "--dt"},
        {{"--seed", "-3"}, "--seed"},
        {{"--seed", "18446744073709551616"}, "--seed"},
        {{"--hands", "0"}, "--hands"},
        {{"--data-dir"}, "--data-dir"},
        {{"--data-dir="}, "--data-dir"},
        {{"--settings"}, "--settings"},
        {{"--screenshot", "/no/such/folder/x.png"}, "/no/such/folder"},
        {{"--headless=yes"}, "--headless"},
    };
    // The binary says the parser's line, and nothing else, and ends with 2. Without a display and
    // with a home of its own, an option it took by mistake cannot start a game anywhere that counts.
    char tmpl[] = "/tmp/pelmora-options-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so the template has to be a writable array and not a
    // string literal.
    const std::string home = ::mkdtemp(tmpl);
    const std::string log = home + "/out.log";
    for (const auto& c : cases) {
        const auto r = ParseOptions(c.args);
        std::string joined, quoted;
        for (auto& a : c.args) {
            joined += a + " ";
            quoted += " '" + a + "'";
        }
        EXPECT_FALSE(r.ok) << joined;
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << joined << "-> " << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line";

        // Single quotes pass each argument through the shell unchanged, which works as long as no
        // case contains a quote itself. If the binary hangs, timeout ends it after 20 seconds with
        // status 124, which fails the check for 2. The log is truncated on each run, so it holds
        // one case's output.
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME='" + home +
                                "' SDL_AUDIODRIVER=dummy timeout 20 '" PELMORA_BINARY "'" + quoted + " >'" + log +
                                "' 2>&1";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << joined;
        EXPECT_EQ(WEXITSTATUS(status), 2) << joined;
        std::ifstream in(log);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "pelmora: " + r.error + "\n") << joined;
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

class ApplyOptionsTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        dir = std::filesystem::temp_directory_path() / ("pelmora-app-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        platform::Settings::Reset();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        platform::Settings::Reset();
    }
    std::string Write(const std::string& name, const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, so the text is flushed
        // and the file closed before the path is handed out.
        std::ofstream((dir / name).string()) << text;
        return (dir / name).string();
    }
};

TEST_F(ApplyOptionsTest, WithoutAKeySettingTheBuiltInKeyServes) {
    app::Options o;
    o.settingsFile = Write("empty.json", "{}");
    o.dataDir = (dir / "data").string();
    platform::Files::SetAssetsDir((dir / "no-assets").string()); // no shipped settings file either
    std::string error;
    // An expectation, so that a failure still reaches the line below that puts the process-wide
    // assets folder back.
    EXPECT_TRUE(app::ApplyOptions(o, &error)) << error;
    platform::Files::SetAssetsDir("");
}

TEST_F(ApplyOptionsTest, SettingsOverrideAndDataFolderAreSetUp) {
    app::Options o;
    o.settingsFile = Write("s.json", R"({"test.key": "override"})");
    // Neither "data" nor "deep" exists yet, so this passes only if missing parent folders are
    // created too.
    o.dataDir = (dir / "data" / "deep").string();
    std::string error;
    ASSERT_TRUE(app::ApplyOptions(o, &error)) << error;
    EXPECT_EQ(platform::Settings::GetString("test.key"), "override");
    EXPECT_TRUE(std::filesystem::is_directory(o.dataDir));
    EXPECT_EQ(platform::Files::DataDir(), o.dataDir);
}

TEST_F(ApplyOptionsTest, UnreadableSettingsOrUnusableDataFolderFail) {
    const std::string file = Write("plain-file", "x");
    struct Case {
        const char* name;
        std::string settings, data;
    };
    // The files are written while this table is built, before the first case runs. Cases expected
    // to fail on their settings each name a data folder of their own, so none meets a folder left
    // by another.
    const Case cases[] = {
        {"missing settings file", (dir / "nope.json").string(), (dir / "d1").string()},
        {"settings not JSON", Write("bad.json", "{not json"), (dir / "d2").string()},
        {"data folder is a file", "", file},
        {"data folder below a file", "", file + "/sub"},
        {"empty cipher key", Write("nokey.json", R"({"ENCRYPT_PREFS_KEY": ""})"), (dir / "d3").string()},
        {"short cipher key", Write("shortkey.json", R"({"ENCRYPT_PREFS_KEY": "tooShort"})"), (dir / "d4").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app::Options o;
        o.settingsFile = c.settings;
        o.dataDir = c.data;
        std::string error;
        // SetUp resets only once for the whole test, so without this a setting loaded by one case
        // could decide the result of the next.
        platform::Settings::Reset();
        EXPECT_FALSE(app::ApplyOptions(o, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}
