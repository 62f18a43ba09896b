// The one error path: a report reaches the log file, stderr and the on-screen banner, from any
// thread, once; faults decide whether a run ended well.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/EngineFixture.h"

#include "engine/ErrorBanner.h"
#include "engine/ErrorLog.h"
#include "engine/ui/Text.h"

namespace fs = std::filesystem;
using engine::ErrorLog;

namespace {

class ErrorLogTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::ErrorBanner::Show(false);
        ErrorLog::Reset();
        char tmpl[] = "/tmp/pelmora-errlog-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        engine::ErrorBanner::Show(false);
        ErrorLog::Reset();
        EngineTest::TearDown();
        fs::remove_all(dir);
    }
    std::vector<std::string> FileLines(const std::string& path) const {
        std::vector<std::string> out;
        std::ifstream in(path);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    std::string dir;
};

} // namespace

TEST_F(ErrorLogTest, AReportReachesTheFileStderrAndTheScreenOnce) {
    const std::string log = dir + "/pelmora.log";
    ErrorLog::SetFile(log);
    ErrorLog::SetEcho(true);
    engine::ErrorBanner::Show(true);
    testing::internal::CaptureStderr();
    engine::Engine::ReportError("PlayerPrefs", "cannot save prefs.json: No space left on device");
    engine::Engine::ReportError("PlayerPrefs", "cannot save prefs.json: No space left on device"); // a repeat
    std::thread([] { engine::Engine::ReportError("Analytics", "cannot append"); }).join();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(err,
              "pelmora: PlayerPrefs: cannot save prefs.json: No space left on device\n"
              "pelmora: Analytics: cannot append\n");
    const auto lines = FileLines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(" PlayerPrefs: cannot save prefs.json: No space left on device")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" Analytics: cannot append")) << lines[1];
    EXPECT_EQ(enginetest::Errors().size(), 3u) << "a sink still hears every call";

    // The banner shows both at the end of the frame, takes no input and goes after a while.
    Frame();
    engine::GameObject* banner = engine::GameObject::Find("ErrorBanner");
    ASSERT_NE(banner, nullptr);
    auto* text = banner->GetComponentInChildren<engine::ui::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->text.find("No space left"), std::string::npos) << text->text;
    EXPECT_NE(text->text.find("cannot append"), std::string::npos) << text->text;
    EXPECT_FALSE(text->raycastTarget);
    EXPECT_TRUE(ErrorLog::TakeNotices().empty());
    Frame(60 * 9);
    EXPECT_EQ(engine::GameObject::Find("ErrorBanner"), nullptr);
}

TEST_F(ErrorLogTest, PendingNoticesAreBoundedAndFaultsStandUntilCleared) {
    for (int i = 0; i < 100; ++i) engine::Engine::ReportError("x", "report " + std::to_string(i));
    const auto notices = ErrorLog::TakeNotices();
    ASSERT_EQ(notices.size(), 16u);
    EXPECT_EQ(notices.back(), "x: report 99");

    ErrorLog::SetFault("store", "progress not saved");
    ErrorLog::SetFault("tables", "no level table");
    ErrorLog::SetFault("store", "progress not saved (again)");
    EXPECT_EQ(ErrorLog::faults(), (std::vector<std::string>{"progress not saved (again)", "no level table"}));
    ErrorLog::SetFault("store", "");
    EXPECT_EQ(ErrorLog::faults(), std::vector<std::string>{"no level table"});
}
