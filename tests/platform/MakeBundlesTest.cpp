// The bundle tool run as a maintainer runs it: an option of the wrong type in bundles.json ends
// with one line naming the bundle and the option, and a non-zero exit, never an abort.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int exitCode = -1; // -1: ended by a signal
    std::string output;
};

// The single quotes keep paths with spaces whole for the shell, so the paths must not hold a
// single quote themselves. 2>&1 joins the error text to the output, which lets the tests look at
// both in one string.
ToolRun MakeBundles(const fs::path& src, const fs::path& out) {
    const std::string command =
        std::string("'") + PELMORA_MAKE_BUNDLES + "' '" + src.string() + "' '" + out.string() + "' 2>&1";
    ToolRun r;
    FILE* p = popen(command.c_str(), "r");
    // When the shell cannot be started, the exit code stays at -1 with no output.
    if (!p) return r;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) r.output.append(buffer, n);
    // Closed after the output has been read to its end, so the tool is not cut off while still
    // writing. pclose gives a wait status, from which the exit code has to be extracted.
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class MakeBundlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/pelmora-make-bundles-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        for (const char* bundle : {"a", "b"}) {
            fs::create_directories(m_dir / "src" / bundle);
            std::ofstream(m_dir / "src" / bundle / "text.txt") << bundle;
        }
    }
    void TearDown() override {
        // With an error code, remove_all does not throw for a file system error during clean-up.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    ToolRun WithOptions(const std::string& json) {
        // The temporary stream is closed at the end of this statement, so the options are on disk
        // before the tool starts.
        std::ofstream(m_dir / "src" / "bundles.json") << json;
        return MakeBundles(m_dir / "src", m_dir / "out");
    }
    fs::path m_dir;
};

TEST_F(MakeBundlesTest, OptionOfTheWrongTypeIsOneLineAndAFailure) {
    struct Case {
        const char* json;
        const char* mentions;
    };
    const Case cases[] = {
        {R"({"b": {"preload": "yes"}})", "\"preload\" must be true or false"},
        {R"({"b": {"streaming": 1}})", "\"streaming\" must be true or false"},
        {R"({"b": {"dependencies": "a"}})", "\"dependencies\" must be a list"},
        {R"({"b": {"dependencies": ["a", 7]}})", "\"dependencies\" must be a list"},
        {R"({"b": 3})", "must be a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const ToolRun r = WithOptions(c.json);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.output.find("make_bundles: bundles.json: \"b\": "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << r.output;
        // The first line break is also the last character, which means exactly one line.
        EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << r.output;
        // The options must therefore be checked before the output directory is made.
        EXPECT_FALSE(fs::exists(m_dir / "out")) << "nothing is written";
    }
}

TEST_F(MakeBundlesTest, OptionsOfTheRightTypeBuild) {
    const ToolRun r = WithOptions(R"({"b": {"dependencies": ["a"], "preload": true, "streaming": false}})");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(m_dir / "out" / "Standalones" / "BundleInfo.txt")) << r.output;
}

} // namespace
