// The analytics service: silent until up, start-up on first use and after a failed check, the
// main-thread start-up hook, and the funnel's once-and-in-order steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "framework/StaticReset.h"
#include "platform/Analytics.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "services/FirebaseManager.h"

namespace fs = std::filesystem;
using Tamri::FirebaseManager;
using Funnel = Tamri::FirebaseManager::Funnel;

namespace funnel_test {

// Registration and logging go by these numbers, not by the position in the list. The gaps let a
// test ask for a value that no step has, such as 250 between SECOND_PLAY_END and THIRD_PLAY_START.
enum class FUNNEL {
    TITLE_SCREEN = 1,
    FIRST_PLAY_START = 100,
    FIRST_PLAY_END = 110,
    SECOND_PLAY_START = 200,
    SECOND_PLAY_END = 210,
    THIRD_PLAY_START = 300,
    THIRD_PLAY_END = 310,
    LEVEL_UP_5 = 500,
    LEVEL_UP_10 = 1000,
    LEVEL_UP_20 = 2000,
};

// Listed out of order on purpose: registration sorts by value.
inline std::vector<std::pair<FUNNEL, std::string_view>> EnumNames(FUNNEL) {
    // The argument is not read: its type alone picks this overload, and an unqualified call with a
    // FUNNEL finds it through the enumeration's namespace. The views stay valid after the return
    // because they point at string literals.
    return {{FUNNEL::LEVEL_UP_5, "LEVEL_UP_5"},
            {FUNNEL::TITLE_SCREEN, "TITLE_SCREEN"},
            {FUNNEL::FIRST_PLAY_START, "FIRST_PLAY_START"},
            {FUNNEL::FIRST_PLAY_END, "FIRST_PLAY_END"},
            {FUNNEL::SECOND_PLAY_START, "SECOND_PLAY_START"},
            {FUNNEL::SECOND_PLAY_END, "SECOND_PLAY_END"},
            {FUNNEL::THIRD_PLAY_START, "THIRD_PLAY_START"},
            {FUNNEL::THIRD_PLAY_END, "THIRD_PLAY_END"},
            {FUNNEL::LEVEL_UP_10, "LEVEL_UP_10"},
            {FUNNEL::LEVEL_UP_20, "LEVEL_UP_20"}};
}

} // namespace funnel_test

using funnel_test::FUNNEL;

namespace {

// Counts the runs of the start-up hook and keeps the thread of the latest one, so a test can tell
// a late, repeated or wrong-thread call apart.
class CountingFirebase : public FirebaseManager {
public:
    int hooks = 0;
    // Until the hook has run this is the id of no thread, which equals no running thread's id.
    std::thread::id hookThread;

protected:
    void OnInitialized() override {
        ++hooks;
        hookThread = std::this_thread::get_id();
    }
};

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Services and settings are cleared before the new data directory is set, so a test starts
        // without what an earlier one left.
        Tamri::ResetAll();
        platform::Settings::Reset();
        // mkdtemp writes the final name into its argument, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/pelmora-fb-XXXXXX";
        root = mkdtemp(tmpl);
        platform::Files::SetDataDir(root);
    }
    void TearDown() override {
        Tamri::ResetAll();
        platform::Settings::Reset();
        std::error_code ec;
        // The error_code form reports a failed removal through ec instead of throwing out of the
        // teardown.
        fs::remove_all(root, ec);
    }
    // Brings the service up without a component.
    static void StartService() {
        FirebaseManager::InitFirebase();
        platform::Analytics::WaitIdle();
        // A failed ASSERT leaves only this helper, not the calling test; it also requires the void
        // return type.
        ASSERT_NE(FirebaseManager::baseInstance(), nullptr);
    }
    // Reads the log back in file order, one JSON object a line. An event gives its bare name, a
    // user property gives for example "property:GUEST_USER=false". With no file the loop ends at
    // once and the result is empty, which the cases that expect no events rely on.
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        std::ifstream in(root + "/analytics.jsonl");
        std::string line;
        while (std::getline(in, line)) {
            auto j = nlohmann::json::parse(line);
            if (j.contains("event")) out.push_back(j["event"]);
            else out.push_back("property:" + j["property"].get<std::string>() + "=" + j["value"].get<std::string>());
        }
        return out;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0 / 60);
    }
    std::string root;
};

TEST_F(AnalyticsTest, CallsBeforeTheServiceIsUpAreDroppedAndStartItOnce) {
    // Holding the check keeps the service in its starting state, so the calls that follow meet it
    // while it is neither up nor failed.
    platform::Analytics::HoldChecks(true);
    // The count is compared as a difference, so the test does not depend on it starting at zero.
    const int before = platform::Analytics::checksStarted();
    FirebaseManager::Analytics::LogEvent("early");
    EXPECT_TRUE(FirebaseManager::isInitializing());
    EXPECT_EQ(platform::Analytics::checksStarted(), before + 1);
    FirebaseManager::Analytics::SetUserProperty("GUEST_USER", "true");
    FirebaseManager::Funnel::LogStep(5);
    EXPECT_EQ(platform::Analytics::checksStarted(), before + 1) << "a call during the check starts nothing new";
    platform::Analytics::WaitIdle();
    EXPECT_FALSE(FirebaseManager::isInitializing());
    EXPECT_TRUE(FirebaseManager::isInitialized.value());

    FirebaseManager::Analytics::LogEvent(); // the empty form logs nothing
    FirebaseManager::Analytics::LogEvent("late");
    FirebaseManager::Analytics::LogEvent("p", "n", 3);
    FirebaseManager::Analytics::SetUserProperty("GUEST_USER", "false");
    // None of the three calls made during start-up shows up later: they are dropped, not queued.
    // The earlier GUEST_USER value "true" is missing for the same reason.
    EXPECT_EQ(Events(), (std::vector<std::string>{"late", "p", "property:GUEST_USER=false"}));
    EXPECT_EQ(Funnel::currentStep(), 0) << "a funnel step asked for while down is not stored";
}

TEST_F(AnalyticsTest, FailedCheckIsRetriedByTheNextCallOnly) {
    // Set before the first call, because that call is what starts the check.
    platform::Settings::Set("ANALYTICS_FAIL_CHECK", true);
    const int before = platform::Analytics::checksStarted();
    FirebaseManager::Analytics::LogEvent("a");
    platform::Analytics::WaitIdle();
    EXPECT_FALSE(FirebaseManager::isInitializing());
    EXPECT_EQ(FirebaseManager::isInitialized.value(), false);
    // These frames give a retry driven by the frame loop the chance to show itself.
    Frames(5);
    EXPECT_EQ(platform::Analytics::checksStarted(), before + 1) << "nothing retries on its own";

    platform::Settings::Set("ANALYTICS_FAIL_CHECK", false);
    FirebaseManager::Analytics::LogEvent("b"); // dropped, but starts a new check
    platform::Analytics::WaitIdle();
    EXPECT_EQ(platform::Analytics::checksStarted(), before + 2);
    FirebaseManager::Analytics::LogEvent("c");
    // "a" was lost to the failed check and "b" to the one it started, so "c" is the first event
    // that finds the service up.
    EXPECT_EQ(Events(), (std::vector<std::string>{"c"}));
}

TEST_F(AnalyticsTest, StartUpHookRunsOnTheMainThreadOnceTheServiceIsUp) {
    platform::Analytics::HoldChecks(true);
    auto* first = engine::GameObject::Create("Firebase")->AddComponent<CountingFirebase>();
    Frames(3);
    EXPECT_EQ(first->hooks, 0);
    platform::Analytics::WaitIdle(); // the worker has set the flag; nobody has heard it yet
    // Still zero although the check is done: the hook is not run by the worker but waits for the
    // next frame.
    EXPECT_EQ(first->hooks, 0);
    Frames(1);
    EXPECT_EQ(first->hooks, 1);
    EXPECT_EQ(first->hookThread, std::this_thread::get_id());
    Frames(3);
    EXPECT_EQ(first->hooks, 1);

    // A component that starts after the service is up (a scene reload) runs its hook at once.
    engine::Destroy(&first->gameObject());
    // A frame passes between the destruction and the second component. The first pointer is not
    // used after this.
    Frames(1);
    const int checks = platform::Analytics::checksStarted();
    auto* second = engine::GameObject::Create("Firebase")->AddComponent<CountingFirebase>();
    Frames(1);
    EXPECT_EQ(second->hooks, 1);
    EXPECT_EQ(platform::Analytics::checksStarted(), checks) << "the service is up: no new check";
}

TEST_F(AnalyticsTest, RegisteringTwiceKeepsOneCopyOfEachStep) {
    Funnel::AddSteps<FUNNEL>();
    Funnel::AddSteps<FUNNEL>();
    Funnel::AddStep(Funnel::StepInfo(100, "OTHER_NAME")); // same number, other name: kept
    // Ten enumeration members plus OTHER_NAME make 11; the second registration added nothing.
    ASSERT_EQ(Funnel::steps().size(), 11u);
    EXPECT_EQ(Funnel::steps().front(), Funnel::StepInfo(1, "TITLE_SCREEN")) << "ascending by value";
    EXPECT_EQ(Funnel::StepInfo(FUNNEL::LEVEL_UP_10).ToString(), "LEVEL_UP_10");
    EXPECT_EQ(static_cast<int32_t>(Funnel::StepInfo(FUNNEL::LEVEL_UP_10)), 1000);
    // No member has the value 7, so the text falls back to the number.
    EXPECT_EQ(Funnel::StepInfo(static_cast<FUNNEL>(7)).ToString(), "7");
    // The result is the difference of the numbers, 3 - 1 = 2, and not just a sign.
    EXPECT_EQ(Funnel::StepInfo(3, "a").CompareTo(Funnel::StepInfo(1, "b")), 2);
    // The hash leaves the name out while equality takes it in, as the two kept steps numbered 100
    // show. Unequal steps may share a hash; equal ones must.
    EXPECT_EQ(std::hash<Funnel::StepInfo>()(Funnel::StepInfo(3, "a")),
              std::hash<Funnel::StepInfo>()(Funnel::StepInfo(3, "b")));
}

// One call of LogStep: the step stored before it, the step asked for, and the stored step and
// logged names expected after it.
struct StepCase {
    int stored;
    int asked;
    int storedAfter;
    std::vector<std::string> logged;
};

TEST_F(AnalyticsTest, LogStepLogsEachStepOnceAndInOrder) {
    Funnel::AddSteps<FUNNEL>();
    StartService();
    // A call logs the registered steps above the stored value up to and including the asked one.
    // From 310 to 1000 that is 500 and 1000, but not 310 again. 250 names no step, yet it is
    // stored. Asking for 100 with 500 stored changes nothing, so the stored step does not go back.
    const StepCase cases[] = {
        {310, 1000, 1000, {"LEVEL_UP_5", "LEVEL_UP_10"}},
        {210, 250, 250, {}},
        {300, 300, 300, {}},
        {500, 100, 500, {}},
        {0, 210, 210, {"TITLE_SCREEN", "FIRST_PLAY_START", "FIRST_PLAY_END", "SECOND_PLAY_START", "SECOND_PLAY_END"}},
        {1000, 99999, 99999, {"LEVEL_UP_20"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " -> " << c.asked);
        std::error_code ec;
        // Each case starts with no log, so Events() returns this case's steps alone. A file that
        // is not there yet is no error here.
        fs::remove(root + "/analytics.jsonl", ec);
        // Written straight to the preferences, so a case can begin at any step without logging the
        // ones below it.
        engine::PlayerPrefs::SetInt(Funnel::PREFS_KEY_FUNNEL_STEP, c.stored);
        Funnel::LogStep(c.asked);
        EXPECT_EQ(Funnel::currentStep(), c.storedAfter);
        EXPECT_EQ(Events(), c.logged);
    }
    // The enumeration form unboxes the value.
    std::error_code ec;
    fs::remove(root + "/analytics.jsonl", ec);
    engine::PlayerPrefs::SetInt(Funnel::PREFS_KEY_FUNNEL_STEP, 0);
    Funnel::LogStep(FUNNEL::TITLE_SCREEN);
    // The first call stored 1, so nothing lies above the stored step and the repeat logs nothing.
    Funnel::LogStep(FUNNEL::TITLE_SCREEN);
    EXPECT_EQ(Events(), (std::vector<std::string>{"TITLE_SCREEN"}));
}

} // namespace
