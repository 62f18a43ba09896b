// The engine manager's pause, log-out, scene loading and country lookup; haptics, the platform
// switch, the dormant play log and the empty components and records nothing creates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "framework/EngineManager.h"
#include "framework/HapticManager.h"
#include "framework/LogManager.h"
#include "framework/MemoryScope.h"
#include "framework/PlatformSwitch.h"
#include "framework/SceneObject.h"
#include "framework/UserIdentity.h"
#include "platform/Settings.h"
#include "tests/framework/ClockServerFixture.h"
#include "tests/framework/FrameworkFixture.h"

using namespace Tamri;

namespace {

// Exercises EngineManager's static calls together with several small framework pieces. Cases hook
// listeners into static events, drive the engine through Frame or pause and focus notices, and
// compare what the listeners heard with the flags and the time scale. Scene loads run as routines
// over several frames, while the country lookup asks local test servers and returns directly.
// Because events, settings and the time scale outlive a case, the fixtures reset them around each
// one.
class EngineManagerTest : public fwtest::EngineCase {
protected:
    void SetUp() override {
        EngineCase::SetUp();
        // The time scale belongs to the whole engine and is changed by the pause and speed calls,
        // so each case starts from 1.
        engine::Time::SetTimeScale(1.f);
    }
    void TearDown() override {
        // Listeners set by a case capture its locals by reference, and those are gone by now. The
        // statics holding them must not reach the next case.
        EngineManager::ResetStatics();
        platform::Settings::Erase(EngineManager::GEO_IP_URL_SETTING);
        platform::Settings::Erase(EngineManager::GEO_IP_URL_2_SETTING);
        EngineCase::TearDown();
    }
};

TEST_F(EngineManagerTest, PauseIsAFlagAndTimeStopIsSeparate) {
    int pauses = 0, resumes = 0;
    EngineManager::onPauseGame = EventEx::On<>([&] { ++pauses; });
    EngineManager::onResumeGame = EventEx::On<>([&] { ++resumes; });
    EngineManager::SetGameSpeed(2.f);
    EngineManager::PauseGame(false);
    // A second pause while already paused raises no further event, so the count stays at 1.
    EngineManager::PauseGame(false);
    EXPECT_EQ(pauses, 1);
    EXPECT_TRUE(EngineManager::IsPaused());
    EngineManager::ResumeGame();
    EXPECT_EQ(resumes, 1);
    // The speed of 2 set before the pause is in force again afterwards.
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 2.f);

    // Releasing a stop while paused, or resuming while stopped, keeps time still.
    EngineManager::PauseGame(true);
    EXPECT_EQ(pauses, 1); // silent
    EngineManager::TimeStop(true);
    EngineManager::TimeStop(false);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.f);
    // Pause and stop each hold time still on their own. Here both are on, resuming removes only
    // the pause, and time runs at 2 again once the stop is released as well.
    EngineManager::TimeStop(true);
    EngineManager::ResumeGame();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.f);
    EngineManager::TimeStop(false);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 2.f);

    EngineManager::SetGameBaseSpeed(0.5f);
    // The scale is the product of both speeds: 2 * 0.5 = 1.
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.f);
}

TEST_F(EngineManagerTest, LongAbsenceLogsOutAndACheckCanKeepThePause) {
    EngineManager* m = EngineManager::Instance();
    ASSERT_NE(m, nullptr);
    int logOuts = 0;
    EngineManager::onLogOut = EventEx::On<>([&] { ++logOuts; });
    struct Manager : ISingletonManager {
        int calls = 0;
        void OnLogOut() override { ++calls; }
    } registered;
    EngineManager::AddManager(&registered);
    // Adding the same manager twice has no effect: two log-outs below give two calls, not four.
    EngineManager::AddManager(&registered);
    // A check that answers false refuses the resume, so the game stays paused after the return.
    EngineManager::onCheckResume = EventEx::Check<>([] { return false; });

    engine::Engine::NotifyPause(true);
    engine::Engine::NotifyFocus(false);
    Frame();
    EXPECT_TRUE(EngineManager::isGamePaused);
    // The two frames add up to 601 s away, against the 10 s of the short absence further down.
    Frame(1, 300.0);
    Frame(1, 301.0);
    engine::Engine::NotifyPause(false);
    engine::Engine::NotifyFocus(true);
    Frame();
    EXPECT_TRUE(EngineManager::isGamePaused); // refused by the check
    EXPECT_EQ(logOuts, 2); // resume and focus each test the same time
    EXPECT_EQ(registered.calls, 2);

    // A short absence does nothing.
    EngineManager::onCheckResume = {};
    engine::Engine::NotifyPause(true);
    Frame(1, 10.0);
    engine::Engine::NotifyPause(false);
    Frame();
    EXPECT_FALSE(EngineManager::isGamePaused);
    EXPECT_EQ(logOuts, 2);
    // The manager was registered by pointer and is a local, so it has to be taken out before it
    // goes out of scope.
    EngineManager::DelManager(&registered);
}

class SceneLoadTest : public EngineManagerTest {
protected:
    void SetUp() override {
        EngineManagerTest::SetUp();
        // Each scene builds one root object with a name of its own, so a case can tell by name
        // that the scene was really built.
        engine::SceneManager::Register("Play", [] { engine::GameObject::Create("PlayRoot"); });
        engine::SceneManager::Register("Side", [] { engine::GameObject::Create("SideRoot"); });
        // Both listeners capture the fixture, and the inherited TearDown calls ResetStatics while
        // the fixture still exists.
        EngineManager::onSceneFailed =
            EventEx::On<std::string>([this](const std::string& t) { failures.push_back(t); });
        EngineManager::onSceneLoaded = EventEx::On<std::string>([this](const std::string& n) { loaded.push_back(n); });
    }
    std::vector<std::string> failures, loaded;
};

TEST_F(SceneLoadTest, SingleLoadRunsWithProgressAndWaitingHooks) {
    EngineManager* m = EngineManager::Instance();
    int waiting = 0, peak = 0, calledBack = 0;
    // The first hook raises the count and the second lowers it. The copy in peak remains after the
    // count is back at 0, which proves that the waiting display was shown at all.
    m->SetWaitingUI(EventEx::On<>([&] { peak = ++waiting; }), EventEx::On<>([&] { --waiting; }));
    // The pause is set only to see the load end it.
    EngineManager::PauseGame(false);
    std::vector<std::string> requests;
    EngineManager::onSceneRequest = EngineManager::EventSceneRequest(
        [&](const std::string& from, const std::string& to) { requests.push_back(from + ">" + to); });

    auto handle = EngineManager::RequestSceneAsync("Play", engine::LoadMode::Single, "",
                                                   EventEx::On<>([&] { ++calledBack; }), {});
    // No frame has run yet: the routine is already running, the loading flag is set and the
    // request was announced, all within the call.
    EXPECT_TRUE(handle.running());
    EXPECT_FALSE(EngineManager::isGamePaused); // a load ends any pause first
    EXPECT_TRUE(EngineManager::isSceneLoading());
    ASSERT_EQ(requests.size(), 1u);
    // Only the part from the arrow on is compared, so the name of the scene being left does not
    // matter.
    EXPECT_EQ(requests[0].substr(requests[0].find('>')), ">Play");

    // A second single load is refused; an additive one is accepted meanwhile.
    EXPECT_FALSE(m->LoadSceneAsync("Play", engine::LoadMode::Single, "", {}, {}).running());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "EngineManager.LoadSceneAsync('Play', '') is failed. loading is in progress now.");
    EXPECT_TRUE(m->LoadSceneAsync("Side", engine::LoadMode::Additive, "", {}, {}).running());

    std::vector<float> progress;
    // The limit of six frames keeps a load that never ends from hanging the case; the check after
    // the loop then fails instead.
    for (int i = 0; i < 6 && EngineManager::isSceneLoading(); ++i) {
        Frame();
        progress.push_back(EngineManager::sceneLoadingProgress());
    }
    EXPECT_FALSE(EngineManager::isSceneLoading());
    EXPECT_FLOAT_EQ(EngineManager::sceneLoadingProgress(), 1.f);
    // Progress may stand still between frames but must not fall.
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
    // Further frames give the callback, the hook that lowers the waiting count and the additive
    // load time to finish before they are checked.
    Frame(3);
    EXPECT_EQ(calledBack, 1);
    EXPECT_EQ(waiting, 0);
    EXPECT_GE(peak, 1);
    EXPECT_NE(engine::GameObject::Find("PlayRoot"), nullptr);
    // The scenes are reported in the order they were requested, the single load first.
    EXPECT_EQ(loaded, (std::vector<std::string>{"Play", "Side"}));
    EXPECT_NE(EngineManager::Instance(), nullptr); // kept across the load
}

TEST_F(SceneLoadTest, RefusedAndFailedLoads) {
    EngineManager* m = EngineManager::Instance();
    int failedBack = 0;
    const EventEx::On<> onFailed([&] { ++failedBack; });

    // An empty name is refused before the routine: the caller's callback is not called.
    EXPECT_FALSE(m->LoadSceneAsync("", engine::LoadMode::Single, "b", {}, onFailed).running());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "EngineManager.LoadSceneAsync('', 'b') is failed.");
    EXPECT_EQ(failedBack, 0);
    EXPECT_FALSE(EngineManager::isSceneLoading());

    // An unknown scene fails inside the routine: the caller hears it and the busy flag clears.
    m->LoadSceneAsync("Nowhere", engine::LoadMode::Single, "", {}, onFailed);
    // The failure arises while the routine runs, so frames are given before the second message is
    // expected.
    Frame(2);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[1],
              "SceneManager.LoadSceneAsync('Nowhere') is failed. check scene name('Nowhere') or bundle name('').");
    EXPECT_EQ(failedBack, 1);
    EXPECT_FALSE(EngineManager::isSceneLoading());
    // A failed load leaves the progress at 0, where the successful one above ended at 1.
    EXPECT_FLOAT_EQ(EngineManager::sceneLoadingProgress(), 0.f);
    EXPECT_TRUE(loaded.empty());
}

TEST_F(EngineManagerTest, CountryCodeFromTheFirstServiceThatAnswers) {
    clocktest::TimeServer server;
    // Both spellings carry a different code here, so the expected KR shows that country_code is
    // preferred; the answer of the next path shows that countryCode alone is enough.
    server.Set("/a", 200, R"({"country_code":"KR","countryCode":"JP"})");
    server.Set("/b", 200, R"({"countryCode":"DE"})");
    // The body holds a usable code, but the status is an error. Expecting DE from the second
    // service proves that the body is then ignored.
    server.Set("/err", 503, R"({"country_code":"FR"})");
    server.Set("/junk", 200, "not json");
    struct Case {
        std::string first, second, code;
    };
    const std::vector<Case> cases = {
        {server.Url("/a"), server.Url("/b"), "KR"},
        {server.Url("/b"), "", "DE"},
        {server.Url("/err"), server.Url("/b"), "DE"},
        {server.Url("/junk"), server.Url("/missing"), "US"},
        {"", "", "US"},
    };
    for (const Case& c : cases) {
        platform::Settings::Set(EngineManager::GEO_IP_URL_SETTING, c.first);
        platform::Settings::Set(EngineManager::GEO_IP_URL_2_SETTING, c.second);
        EXPECT_EQ(EngineManager::GetCountryCode(), c.code) << c.first << " | " << c.second;
    }
    // A refused connection moves on to the next service instead of failing the lookup.
    const std::string dead = server.Url("/a");
    server.Stop();
    clocktest::TimeServer live;
    live.Set("/b", 200, R"({"countryCode":"DE"})");
    platform::Settings::Set(EngineManager::GEO_IP_URL_SETTING, dead);
    platform::Settings::Set(EngineManager::GEO_IP_URL_2_SETTING, live.Url("/b"));
    EXPECT_EQ(EngineManager::GetCountryCode(), "DE");
}

// ---------------------------------------------------------------------------------------------

class SmallPiecesTest : public fwtest::EngineCase {
protected:
    void SetUp() override {
        EngineCase::SetUp();
        // The event is static: clearing it here drops foreign listeners, and clearing it again in
        // TearDown drops those that capture a finished case's locals.
        HapticManager::onVibration.DeleteAll();
    }
    void TearDown() override {
        HapticManager::onVibration.DeleteAll();
        EngineCase::TearDown();
    }
};

TEST_F(SmallPiecesTest, VibrationSwitchStoresAndNotifiesOnAChange) {
    std::vector<bool> heard;
    HapticManager::onVibration.Add(EventEx::On<bool>([&](bool v) { heard.push_back(v); }));
    EXPECT_TRUE(HapticManager::isVibrationOn());
    // Vibration is already on by default, so this is no change: nobody is told and no key is
    // written. Switching it off below does both.
    HapticManager::isVibrationOn(true);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(HapticManager::PREFS_KEY_VIBRATION));
    HapticManager::isVibrationOn(false);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(HapticManager::PREFS_KEY_VIBRATION, -1), 0);
    EXPECT_EQ(heard, (std::vector<bool>{false}));
    EXPECT_FALSE(HapticManager::isVibrationOn());
    EXPECT_FALSE(HapticManager::IsSupport());
}

TEST_F(SmallPiecesTest, PlatformSwitchHidesObjectsOfAnotherPlatform) {
    auto make = [](PlatformSwitch::Kind kind) {
        engine::GameObject* go = engine::GameObject::Create("Switch");
        // The object is inactive while the kind is filled in, because the component decides on
        // activation and would otherwise act on its default kind.
        go->SetActive(false);
        go->AddComponent<PlatformSwitch>()->ActivateKind = kind;
        go->SetActive(true);
        return go;
    };
    // Android counts as the current platform here: the iOS object switches itself off, while
    // Android and Global stay on.
    EXPECT_FALSE(make(PlatformSwitch::Kind::IOS)->activeSelf());
    EXPECT_TRUE(make(PlatformSwitch::Kind::Android)->activeSelf());
    EXPECT_TRUE(make(PlatformSwitch::Kind::Global)->activeSelf());
}

TEST_F(SmallPiecesTest, PlayLogComposesLinesButNeverOpensItsFile) {
    // The first LogLine call creates the manager, so this must be asked before any line is logged.
    EXPECT_FALSE(LogManager::IsInstantiated());
    LogManager::LogLine("PLAY", "hello");
    LogManager::LogLine("custom");
    ASSERT_TRUE(LogManager::IsInstantiated());
    EXPECT_FALSE(LogManager::isWriterOpen());
    LogManager* m = LogManager::Instance();

    EXPECT_EQ(m->GetColumnNames(), "시간,로그");
    EXPECT_EQ(m->emptyPrefix(), ",, --> ,");
    EXPECT_TRUE(m->GetLogFilePath().ends_with("/LOG_PLAY_test.csv"));

    // A separate object takes the added columns, so the shared instance keeps its two.
    LogManager fresh;
    fresh.AddColumn("level", EventEx::Check<std::string>([] { return std::string("7"); }));
    fresh.AddColumn("money", EventEx::Check<std::string>([] { return std::string(); }));
    EXPECT_EQ(fresh.GetColumnNames(), "시간,로그,level,money");
    // Each added column puts a comma and a space before the arrow: ",," then ", " twice, then "
    // --> ,".
    EXPECT_EQ(fresh.emptyPrefix(), ",,, ,  --> ,");
    EXPECT_TRUE(fresh.GetLogPrefix("WIN").ends_with(",WIN,7")); // an empty value adds nothing
}

// The empty components mark the object a scene places them on: the marked object is found by
// them, and they take no part in its frames (its own component starts once and updates every
// frame, and the object stays where it is). A copy of the scene value record carries its key and
// calls its listener.
TEST_F(SmallPiecesTest, EmptyComponentsMarkTheirObjectAndTakeNoPartInItsFrames) {
    // An ordinary component placed beside the empty ones; its counts would show if they disturbed
    // the object's frames.
    struct Steps : engine::Component {
        int starts = 0, updates = 0;
        void OnStart() override { ++starts; }
        void OnUpdate() override { ++updates; }
    };
    engine::GameObject* marked = engine::GameObject::Create("Marked");
    marked->transform().SetPosition(glm::vec3(3.f, 4.f, 0.f));
    auto* steps = marked->AddComponent<Steps>();
    auto* identity = marked->AddComponent<UserIdentity>();
    auto* memory = marked->AddComponent<MemoryManager>();
    // This object carries Steps but neither empty component, so the search has to pass it over.
    engine::GameObject::Create("Other")->AddComponent<Steps>();
    for (int i = 0; i < 3; ++i) engine::Engine::Tick(0.1);

    EXPECT_EQ(engine::SceneManager::FindObjectOfType<UserIdentity>(), identity);
    EXPECT_EQ(engine::SceneManager::FindObjectOfType<MemoryManager>(), memory);
    for (const engine::Component* c : std::vector<const engine::Component*>{identity, memory}) {
        EXPECT_TRUE(c->isActiveAndEnabled());
        EXPECT_EQ(&c->gameObject(), marked);
    }
    EXPECT_EQ(steps->starts, 1);
    // The start falls in the first of the three ticks together with an update, so there are three
    // updates and not two.
    EXPECT_EQ(steps->updates, 3);
    EXPECT_EQ(marked->transform().position(), glm::vec3(3.f, 4.f, 0.f));

    std::vector<bool> heard;
    const SceneObject::SceneValue value{"AUTO", EventEx::On<bool>([&](bool b) { heard.push_back(b); })};
    // The copy and the original call the same listener: true arrives through the copy and false
    // through the original, in that order.
    const SceneObject::SceneValue copy = value;
    EXPECT_EQ(copy.m_szKey, "AUTO");
    copy.m_onBool.Invoke(true);
    value.m_onBool.Invoke(false);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

} // namespace
