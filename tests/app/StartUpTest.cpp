// The first minute of a newcomer: the pelmora binary started without --headless where there is
// no display ends at once with exit code 1 and one line that names --headless and xvfb-run; in a
// window on a machine without a sound device it plays silently and prints nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(StartUpTest, NoDisplayIsAOneLineErrorNamingTheWaysOut) {
    char tmpl[] = "/tmp/pelmora-start-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    for (const char* driver : {"", "SDL_VIDEODRIVER=offscreen "}) {
        SCOPED_TRACE(*driver ? driver : "no driver named");
        const std::string log = dir + "/start.log";
        const std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") + driver +
                                "SDL_AUDIODRIVER=dummy timeout 20 '" PELMORA_BINARY "' --frames 600 --data-dir '" +
                                dir + "/data' >'" + log + "' 2>&1";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << "124: it ran instead of stopping";
        std::ifstream in(log);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_NE(text.find("--headless"), std::string::npos) << text;
        EXPECT_NE(text.find("xvfb-run"), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(StartUpTest, AWindowWithoutASoundDevicePrintsNothing) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
    char tmpl[] = "/tmp/pelmora-start-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    std::ofstream(dir + "/settings.json") << R"({"AD_CONSENT": "denied"})";
    const std::string log = dir + "/start.log";
    // The machine's own sound set-up: no audio driver is forced.
    const std::string cmd = "env -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER timeout 60 xvfb-run -a '" PELMORA_BINARY
                            "' --frames 30 --data-dir '" +
                            dir + "/data' --settings '" + dir + "/settings.json' >'" + log + "' 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(log);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text, "");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace
