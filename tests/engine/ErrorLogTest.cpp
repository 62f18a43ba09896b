// The one error path: a report reaches the log file, stderr and the on-screen banner, from any
// thread, once; faults decide whether a run ended well.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/DiskFull.h"
#include "tests/engine/EngineFixture.h"

#include "engine/ErrorBanner.h"
#include "engine/ErrorLog.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectUtil.h"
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
    // The sentences of the banner's rows, top to bottom.
    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        if (engine::GameObject* banner = engine::GameObject::Find("ErrorBanner"))
            for (auto* t : banner->GetComponentsInChildren<engine::ui::Text>())
                if (t->gameObject().activeInHierarchy()) {
                    // Each sentence on a line of its own.
                    std::string row = t->text;
                    std::replace(row.begin(), row.end(), '\n', ' ');
                    out.push_back(row);
                }
        return out;
    }
    std::vector<engine::ui::Color> RowColors() const {
        std::vector<engine::ui::Color> out;
        if (engine::GameObject* banner = engine::GameObject::Find("ErrorBanner"))
            for (auto* i : banner->GetComponentsInChildren<engine::ui::Image>())
                if (i->gameObject().activeInHierarchy()) out.push_back(i->color);
        return out;
    }
    std::string dir;
};

} // namespace

// A line that a full disk took only part of is cut off again: the log holds whole lines only.
TEST_F(ErrorLogTest, ALineAFullDiskTookOnlyPartOfIsCutOff) {
    const std::string log = dir + "/pelmora.log";
    ErrorLog::SetFile(log);
    ErrorLog::Add("first");
    {
        testsupport::DiskFull full(fs::file_size(log) + 10);
        ErrorLog::Add("a line that the disk has no room for");
    }
    ErrorLog::Add("after");
    const auto lines = FileLines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(" first")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" after")) << lines[1];
    EXPECT_EQ(lines[1].size(), lines[0].size()) << "the time and the text, nothing left of the cut line: " << lines[1];
}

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

    // The banner shows a sentence for each at the end of the frame (the general one for reports
    // without their own, once), no file names; it takes no input and goes after a while.
    Frame();
    EXPECT_EQ(Rows(), std::vector<std::string>{ErrorLog::kGeneralNotice});
    EXPECT_TRUE(ErrorLog::TakeNotices().empty());
    Frame(60 * 9);
    EXPECT_EQ(engine::GameObject::Find("ErrorBanner"), nullptr);
}

// A fault and its mending, twice in one run: while it stands its repeats are folded (file,
// stderr, screen); once mended, the same fault and the same mending are news again.
TEST_F(ErrorLogTest, RepeatsAreFoldedOnlyWhileTheFaultStands) {
    const std::string log = dir + "/pelmora.log";
    ErrorLog::SetFile(log);
    engine::ErrorBanner::Show(true);
    const std::string failed = "진행 상황을 저장하지 못했습니다.", saved = "다시 저장했습니다.";
    auto fail = [&] {
        engine::Engine::ReportError("store", "cannot save /d/prefs.json: No space left on device", failed);
        ErrorLog::SetFault("store", "progress not saved to /d/prefs.json", failed);
    };
    auto mend = [&] {
        engine::Engine::ReportError("store", "saved /d/prefs.json again", saved);
        ErrorLog::SetFault("store", "");
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        fail();
        Frame();
        fail(); // the next flush fails too
        engine::Engine::ReportError("other", "cannot append to /d/events.jsonl");
        engine::Engine::ReportError("other", "cannot append to /d/events.jsonl");
        Frame(60 * 20);
        // The fault stands in red for as long as it lasts, over the other report.
        EXPECT_EQ(Rows(), std::vector<std::string>{failed});
        EXPECT_EQ(RowColors(), std::vector<engine::ui::Color>{engine::ui::Color::Bytes(120, 0, 0, 235)});
        mend();
        Frame();
        // Mended: the fault's sentence goes, the mending shows for a few seconds.
        EXPECT_EQ(Rows(), std::vector<std::string>{saved});
        Frame(60 * 9);
        EXPECT_EQ(engine::GameObject::Find("ErrorBanner"), nullptr);
    }
    const auto lines = FileLines(log);
    ASSERT_EQ(lines.size(), 6u);
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(lines[3 * round].ends_with("store: cannot save /d/prefs.json: No space left on device"));
        EXPECT_TRUE(lines[3 * round + 1].ends_with("other: cannot append to /d/events.jsonl"));
        EXPECT_TRUE(lines[3 * round + 2].ends_with("store: saved /d/prefs.json again"));
    }
    EXPECT_EQ(ErrorLog::reports().size(), 6u);
}

// As many sentences as come, the banner keeps to one row in the screen's bottom-right corner, each
// sentence whole, so that none hides another: every standing fault's together, in red, for as long
// as they stand, and each report (one said in the same frame as another among them) in its turn,
// in the order they came.
TEST_F(ErrorLogTest, EverySentenceHasItsTurnOnOneRowWhole) {
    engine::ErrorBanner::Show(true);
    const engine::ui::Color red = engine::ui::Color::Bytes(120, 0, 0, 235),
                            dark = engine::ui::Color::Bytes(24, 24, 24, 235);
    const std::string fault = "진행 상황을 저장하지 못했습니다. 게임이 계속 다시 시도합니다.";
    ErrorLog::SetFault("store", "progress not saved", fault);
    ErrorLog::SetFault("tables", "no level table");
    const auto sentence = [](int i) {
        return "알림 " + std::to_string(i) + ": 조금 긴 문장이 두 줄로 나뉘어도 다 보여야 합니다.";
    };
    const auto report = [&](int i) { engine::Engine::ReportError("x", "report " + std::to_string(i), sentence(i)); };
    for (int i = 0; i < 6; ++i) report(i);
    Frame();
    const auto wholeInTheCorner = [] {
        engine::GameObject* banner = engine::GameObject::Find("ErrorBanner");
        ASSERT_NE(banner, nullptr);
        for (auto* t : banner->GetComponentsInChildren<engine::ui::Text>()) {
            if (!t->gameObject().activeInHierarchy()) continue;
            EXPECT_FALSE(t->raycastTarget);
            EXPECT_LE(t->preferredHeight(), engine::ui::LocalRect(*t->gameObject().rectTransform()).height + 0.5f)
                << t->text << " is cut";
        }
    };
    const auto expectRow = [&](const std::string& row, const engine::ui::Color& color) {
        EXPECT_EQ(Rows(), std::vector<std::string>{row});
        EXPECT_EQ(RowColors(), std::vector<engine::ui::Color>{color});
        wholeInTheCorner();
    };
    const int turn = 60 * 8 + 6; // a few frames past a sentence's turn
    const std::string faults = fault + " " + ErrorLog::kGeneralNotice;
    expectRow(faults, red);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        Frame(turn);
        expectRow(sentence(i), dark);
    }
    Frame(turn);
    expectRow(faults, red); // for as long as they stand
    Frame(turn * 3);
    expectRow(faults, red);
    ErrorLog::SetFault("tables", "");
    Frame();
    expectRow(fault, red);

    // Mended, with nothing left to say: the banner goes.
    ErrorLog::SetFault("store", "");
    ErrorLog::SetFault("tables", "");
    Frame();
    EXPECT_EQ(engine::GameObject::Find("ErrorBanner"), nullptr);
    report(6);
    Frame();
    expectRow(sentence(6), dark);
    // The same sentence, now for a fault that stands: the row turns red, once.
    ErrorLog::SetFault("store", "progress not saved", sentence(6));
    Frame();
    expectRow(sentence(6), red);
    Frame(turn);
    expectRow(sentence(6), red);
}

// A fault that comes to stand while a report has its turn takes the row at once, and the report
// has its whole turn after it.
TEST_F(ErrorLogTest, AFaultThatComesToStandGoesBeforeTheReportItInterrupts) {
    engine::ErrorBanner::Show(true);
    engine::Engine::ReportError("a", "the first", "첫 번째 알림입니다.");
    Frame(60 * 4);
    EXPECT_EQ(Rows(), std::vector<std::string>{"첫 번째 알림입니다."});
    ErrorLog::SetFault("store", "progress not saved", "저장하지 못했습니다.");
    Frame();
    EXPECT_EQ(Rows(), std::vector<std::string>{"저장하지 못했습니다."});
    Frame(60 * 8 + 6);
    EXPECT_EQ(Rows(), std::vector<std::string>{"첫 번째 알림입니다."});
    Frame(60 * 6);
    EXPECT_EQ(Rows(), std::vector<std::string>{"첫 번째 알림입니다."}) << "its whole turn";
    Frame(60 * 3);
    EXPECT_EQ(Rows(), std::vector<std::string>{"저장하지 못했습니다."});
}

TEST_F(ErrorLogTest, PendingNoticesAreBoundedAndFaultsStandUntilCleared) {
    for (int i = 0; i < 100; ++i) engine::Engine::ReportError("x", "report " + std::to_string(i));
    const auto notices = ErrorLog::TakeNotices();
    ASSERT_EQ(notices.size(), 16u);
    EXPECT_EQ(notices.back(), ErrorLog::kGeneralNotice);

    ErrorLog::SetFault("store", "progress not saved", "저장하지 못했습니다.");
    ErrorLog::SetFault("tables", "no level table");
    ErrorLog::SetFault("store", "progress not saved (again)", "저장하지 못했습니다.");
    EXPECT_EQ(ErrorLog::faults(), (std::vector<std::string>{"progress not saved (again)", "no level table"}));
    EXPECT_EQ(ErrorLog::faultNotices(), (std::vector<std::string>{"저장하지 못했습니다.", ErrorLog::kGeneralNotice}));
    ErrorLog::SetFault("store", "");
    EXPECT_EQ(ErrorLog::faults(), std::vector<std::string>{"no level table"});

    // Two faults of one sentence (two boards waiting for one folder): the player reads it once, and
    // while either stands.
    ErrorLog::SetFault("board.a", "board a not written", "순위표에 올리지 못했습니다.");
    ErrorLog::SetFault("board.b", "board b not written", "순위표에 올리지 못했습니다.");
    EXPECT_EQ(ErrorLog::faults().size(), 3u);
    EXPECT_EQ(ErrorLog::faultNotices(),
              (std::vector<std::string>{"순위표에 올리지 못했습니다.", ErrorLog::kGeneralNotice}));
    ErrorLog::SetFault("board.a", "");
    EXPECT_EQ(ErrorLog::faultNotices(),
              (std::vector<std::string>{"순위표에 올리지 못했습니다.", ErrorLog::kGeneralNotice}));
}
