/*
 * Checks how four component base classes register a shared instance, hand it out and let it go.
 * Small types derived from each base count their calls or append to a shared log, and the tests
 * compare that log to prove the order of events as well as the result. Destroyed objects disappear
 * when a frame runs, so the tests destroy, run a frame and only then look. Counters and registry
 * entries are static and outlive a test, which is why the fixture clears them before each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameworkFixture.h"
#include "engine/Scene.h"
#include "framework/MonoManager.h"
#include "framework/MonoSingleton.h"
#include "framework/RegisteredMonoBehaviour.h"
#include "framework/StaticMonoBehaviour.h"

using namespace Tamri;
using fwtest::Log;
using Strings = std::vector<std::string>;

namespace fwtest {

class Manager : public MonoSingleton<Manager> {
public:
    Manager() = default;
    // Static counters can still be read after the instance is gone, and they add up the calls of
    // all copies, so a second awake cannot hide.
    static inline int awakes = 0;
    static inline int quits = 0;
    // A static forwarder: tests Instance() for none.
    static bool Ping() {
        // The increment comes before the comparison, so the first ping already returns true; false
        // means that there was no instance. Because Instance() may create one, a ping can itself
        // bring the manager to life.
        if (auto* m = Instance()) return ++m->pings > 0;
        return false;
    }
    int pings = 0;

protected:
    void OnAwake() override {
        ++awakes;
        // The object's name tells which copy became the instance: one placed by a test carries the
        // test's name, one made on demand carries the type's name.
        Log().push_back("awake:" + gameObject().name());
    }
    void OnQuit() override {
        ++quits;
        Log().push_back("quit");
    }
};

// Asks for the manager from its own creation step.
class EarlyUser : public engine::Component {
protected:
    // The log entry comes before the request, so an awake triggered by the request is recorded
    // after it.
    void OnCreate() override {
        Log().push_back("user.create");
        Manager::Instance();
    }
};

class Screen : public StaticMonoBehaviour<Screen> {};

class Sound : public RegisteredMonoBehaviour {
public:
    // The member is set before the flag goes up, so BehaviourKey() already gives the right key.
    // Inside the body, key means the parameter that was just moved from; code added there must use
    // this->key.
    explicit Sound(std::string key) : key(std::move(key)) { isRegistered(true); }
    std::string BehaviourKey() const override { return key; }
    std::string key;
};

// Has a usable key but never raises the flag, so a failed lookup can only come from the flag.
class Unlisted : public RegisteredMonoBehaviour {
public:
    std::string BehaviourKey() const override { return "unlisted"; }
};

class LogOutManager : public MonoManager<LogOutManager> {
public:
    LogOutManager() = default;
    int logouts = 0;
    void OnLogOut() override { ++logouts; }
};

} // namespace fwtest

using namespace fwtest;

namespace {

class BehaviourTest : public fwtest::EngineCase {
protected:
    // The base set-up runs first. The counters are then zeroed so that each test can expect exact
    // totals, and the registry is emptied so that keys such as "click" start free.
    void SetUp() override {
        EngineCase::SetUp();
        Manager::awakes = 0;
        Manager::quits = 0;
        RegisteredMonoBehaviour::ClearAllCachedBehaviour();
    }
    static int CountObjectsNamed(const std::string& name) {
        int n = 0;
        for (auto* go : engine::SceneManager::activeScene().roots())
            if (go->name() == name) ++n;
        for (auto* m : engine::SceneManager::FindObjectsOfType<Manager>())
            if (m->gameObject().name() == name && m->gameObject().scene() != &engine::SceneManager::activeScene()) ++n;
        return n;
    }
};

} // namespace

// ---------------------------------------------------------------- MonoSingleton

TEST_F(BehaviourTest, InstanceCreatesOneObjectNamedAfterTheTypeOnFirstUse) {
    // Asking whether an instance exists must not create one, so this check has to come before the
    // first Instance() call.
    EXPECT_FALSE(Manager::IsInstantiated());
    Manager* m = Manager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->gameObject().name(), "fwtest::Manager");
    EXPECT_EQ(Manager::Instance(), m);
    EXPECT_TRUE(Manager::IsInstantiated());
    EXPECT_EQ(Manager::awakes, 1);
    EXPECT_EQ(engine::SceneManager::FindObjectsOfType<Manager>().size(), 1u);
}

TEST_F(BehaviourTest, SecondCopyDestroysItsOwnObjectWithoutAwake) {
    auto* first = engine::GameObject::Create("first")->AddComponent<Manager>();
    auto* copy = engine::GameObject::Create("copy")->AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), first);
    Frame();
    // The single entry shows that the copy was turned away before its OnAwake. After the frame the
    // copy is destroyed, so its pointer must not be followed.
    EXPECT_EQ(Log(), (Strings{"awake:first"}));
    EXPECT_TRUE(engine::IsAlive(first));
    (void)copy;
    EXPECT_EQ(engine::SceneManager::FindObjectsOfType<Manager>().size(), 1u);
    EXPECT_EQ(Manager::quits, 0); // the destroyed duplicate changes nothing
    EXPECT_EQ(Manager::Instance(), first);
}

TEST_F(BehaviourTest, InstanceAskedFromAnotherCreationStepRegistersTheSceneCopyAtOnce) {
    engine::SceneManager::Register("s", [] {
        // The asking object is built before the manager, so its creation step runs while the
        // manager's own step is still to come.
        engine::GameObject::Create("user")->AddComponent<EarlyUser>();
        engine::GameObject::Create("placed")->AddComponent<Manager>();
    });
    engine::SceneManager::LoadScene("s");
    Frame();
    // "placed" in the second entry shows that Instance() found the scene's copy and woke it on the
    // spot. Had it made a new object, the name would be fwtest::Manager.
    EXPECT_EQ(Log(), (Strings{"user.create", "awake:placed"}));
    EXPECT_EQ(Manager::awakes, 1); // its own creation step later did nothing
    EXPECT_EQ(Manager::Instance()->gameObject().name(), "placed");
}

TEST_F(BehaviourTest, InstanceSurvivesASceneReload) {
    engine::SceneManager::Register("s", [] { engine::GameObject::Create("placed")->AddComponent<Manager>(); });
    engine::SceneManager::LoadScene("s");
    Frame();
    Manager* m = Manager::Instance();
    // Reloading runs the builder again and makes a second object called "placed". The names are
    // equal, so only comparing pointers can tell the survivor from the new copy.
    engine::SceneManager::ReloadActiveScene();
    Frame(2);
    // The reloaded scene's copy destroyed itself; the run-long instance stayed.
    EXPECT_EQ(Manager::Instance(), m);
    EXPECT_EQ(Manager::awakes, 1);
    EXPECT_EQ(Manager::quits, 0);
    EXPECT_EQ(engine::SceneManager::FindObjectsOfType<Manager>().size(), 1u);
}

TEST_F(BehaviourTest, AfterTheInstanceWasDestroyedNoneIsCreatedAgain) {
    Manager* m = Manager::Instance();
    engine::Destroy(&m->gameObject());
    Frame();
    EXPECT_EQ(Log(), (Strings{"awake:fwtest::Manager", "quit"}));
    // From here on Instance() returns null and does not build a replacement, so every caller has
    // to handle null, as Ping() does.
    EXPECT_EQ(Manager::Instance(), nullptr);
    EXPECT_FALSE(Manager::IsInstantiated());
    EXPECT_FALSE(Manager::Ping());
    EXPECT_TRUE(engine::SceneManager::FindObjectsOfType<Manager>().empty());
    // Instance() and Ping() have both asked since the destruction; a total still at 1 proves that
    // neither woke a new manager.
    EXPECT_EQ(Manager::awakes, 1);

    // Clears the memory of the destroyed instance, after which creation on demand works again.
    Manager::ResetStatics();
    EXPECT_NE(Manager::Instance(), nullptr);
}

TEST_F(BehaviourTest, NothingIsCreatedWhileTheEngineQuits) {
    struct AsksAtQuit : engine::Component {
        // The answer is logged from inside the quit callback, because that is the moment when
        // creation has to be refused. No manager existed before, so Instance() would otherwise
        // have to make one.
        void OnAppQuit() override { Log().push_back(Manager::Instance() ? "created" : "none"); }
    };
    engine::GameObject::Create("asker")->AddComponent<AsksAtQuit>();
    engine::Engine::Quit();
    Frame();
    EXPECT_EQ(Log(), (Strings{"none"}));
    EXPECT_EQ(Manager::awakes, 0);
}

// ---------------------------------------------------------------- StaticMonoBehaviour

TEST_F(BehaviourTest, StaticInstanceIsTheFirstCopyUntilItIsDestroyed) {
    // Unlike the singleton above, this base never creates an object: without a placed copy the
    // answer is null.
    EXPECT_EQ(Screen::instance(), nullptr);
    auto* first = engine::GameObject::Create("a")->AddComponent<Screen>();
    auto* second = engine::GameObject::Create("b")->AddComponent<Screen>();
    EXPECT_EQ(Screen::instance(), first);
    EXPECT_EQ(Screen::GetInstance<Screen>(), first);
    // An instance is registered at this point, but it is not a Sound, so the typed lookup gives
    // null instead of a wrongly typed pointer.
    EXPECT_EQ(Screen::GetInstance<Sound>(), nullptr);
    // The second copy goes first, to show that a copy which is not the instance leaves the slot
    // alone. Only the death of the first copy empties it, and the next one created then takes its
    // place.
    engine::Destroy(&second->gameObject()); // the unregistered copy
    Frame();
    EXPECT_EQ(Screen::instance(), first);
    engine::Destroy(&first->gameObject());
    Frame();
    EXPECT_EQ(Screen::instance(), nullptr);
    auto* third = engine::GameObject::Create("c")->AddComponent<Screen>();
    EXPECT_EQ(Screen::instance(), third);
}

// ---------------------------------------------------------------- RegisteredMonoBehaviour

TEST_F(BehaviourTest, RegistryFindsLiveBehavioursByKeyAndType) {
    auto* click = engine::GameObject::Create("a")->AddComponent<Sound>("click");
    auto* unlisted = engine::GameObject::Create("b")->AddComponent<Unlisted>(); // flag off
    EXPECT_EQ(RegisteredMonoBehaviour::GetCachedBehaviour<Sound>("click"), click);
    EXPECT_EQ(RegisteredMonoBehaviour::GetCachedBehaviour<Unlisted>("click"), nullptr); // other type
    EXPECT_EQ(RegisteredMonoBehaviour::GetCachedBehaviour<Sound>(""), nullptr);
    EXPECT_EQ(RegisteredMonoBehaviour::GetCachedBehaviour<Sound>("missing"), nullptr);
    // The object is alive and both key and type match, so the flag that was never raised is the
    // only reason for null.
    EXPECT_EQ(RegisteredMonoBehaviour::GetCachedBehaviour<Unlisted>("unlisted"), nullptr);
    (void)unlisted;
    engine::GameObject::Create("e")->AddComponent<Sound>(""); // empty key: not registered
    EXPECT_EQ(RegisteredMonoBehaviour::GetCachedBehaviour<Sound>(""), nullptr);
}

// The first behaviour to claim a key keeps it. Removal has to compare the object as well as the
// key, since erasing by key alone would drop the first entry when the duplicate dies. Once the
// owner itself is gone the key is free, and a later behaviour can claim it.
TEST_F(BehaviourTest, DestroyedDuplicateRemovesOnlyItsOwnEntry) {
    auto* first = engine::GameObject::Create("a")->AddComponent<Sound>("click");
    auto* dup = engine::GameObject::Create("b")->AddComponent<Sound>("click");
    EXPECT_EQ(RegisteredMonoBehaviour::GetCachedBehaviour<Sound>("click"), first);
    engine::Destroy(&dup->gameObject());
    Frame();
    EXPECT_EQ(RegisteredMonoBehaviour::GetCachedBehaviour<Sound>("click"), first);
    engine::Destroy(&first->gameObject());
    Frame();
    EXPECT_EQ(RegisteredMonoBehaviour::GetCachedBehaviour<Sound>("click"), nullptr);
    auto* again = engine::GameObject::Create("c")->AddComponent<Sound>("click");
    EXPECT_EQ(RegisteredMonoBehaviour::GetCachedBehaviour<Sound>("click"), again);
}

// ---------------------------------------------------------------- MonoManager

TEST_F(BehaviourTest, LogOutReachesTheLiveManagerUntilItQuits) {
    // Instance() creates the manager here, so the log-out that follows has a live object to reach.
    LogOutManager* m = LogOutManager::Instance();
    LogOutManager::LogOut();
    EXPECT_EQ(m->logouts, 1);
    engine::Destroy(&m->gameObject());
    Frame();
    LogOutManager::LogOut(); // nothing left to call
    // The log-out after destruction did not bring a manager back, and asking for one directly does
    // not either.
    EXPECT_EQ(LogOutManager::Instance(), nullptr);
}
