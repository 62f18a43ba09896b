/*
 * Exercises loading, reloading and unloading scenes whose contents are built by lambdas registered
 * under a name. A test that changes scenes makes its request and then runs Frame() before it looks
 * at the result. Recorder components write their lifecycle steps to the shared Log(), from which
 * the reload test reads the order of teardown and rebuild.
 */
#include "EngineFixture.h"
#include "engine/Routine.h"

using namespace engine;
using namespace enginetest;
using Strings = std::vector<std::string>;

namespace {
// Never finishes by itself, so a handle to it stops running only when something else ends the
// routine.
Routine Forever() {
    for (;;) co_yield nullptr;
}
} // namespace

TEST_F(EngineTest, ReloadKeepsPersistentObjectsAndRecreatesTheRest) {
    int builds = 0;
    SceneManager::Register("Main", [&] {
        ++builds;
        // The build number goes into the tag, so the log tells the first level (level1) from its
        // replacement (level2).
        GameObject::Create("level")->AddComponent<Recorder>("level" + std::to_string(builds));
    });
    SceneManager::LoadScene("Main");
    Frame();
    auto* keeper = GameObject::Create("keeper");
    keeper->AddComponent<Recorder>("keeper");
    DontDestroyOnLoad(keeper);
    // Attached after its parent was marked persistent, and still expected to survive with it.
    auto* keptChild = GameObject::Create("kchild", &keeper->transform());
    const int keeperId = keeper->instanceId();

    auto* level = GameObject::Find("level");
    ASSERT_NE(level, nullptr);
    // Turns false once the object is destroyed; the raw pointer must not be used after the reload.
    Ref<GameObject> oldLevel = level;
    auto* host = level->AddComponent<Host>();
    RoutineHandle moving = host->StartRoutine(Forever());
    // Starts true so that the check below also fails if the destroy callback never runs.
    bool routineRanAtDestroy = true;
    level->GetComponent<Recorder>()->onDestroyed = [&] { routineRanAtDestroy = moving.running(); };
    Frame();
    Log().clear();

    ASSERT_TRUE(SceneManager::ReloadActiveScene());
    Frame();
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(oldLevel);
    EXPECT_FALSE(routineRanAtDestroy) << "routines of the old scene end before any of it is destroyed";
    EXPECT_TRUE(keeper->alive());
    EXPECT_TRUE(keptChild->alive());
    EXPECT_EQ(keeper->instanceId(), keeperId);
    EXPECT_EQ(keeper->scene(), keptChild->scene());
    Strings steps;
    for (auto& e : Log())
        if (e.find("Update") == std::string::npos) steps.push_back(e);
    // The old object is gone, destructor included, before the new one is created.
    EXPECT_EQ(steps, (Strings{"level1.Disabled", "level1.Destroyed", "level1.~", "level2.Create", "level2.Enabled"}))
        << "the keeper sees no disable or destroy step";
    EXPECT_EQ(SceneManager::activeScene().name(), "Main");
    // Only the rebuilt level is a root here; the keeper is not counted in the active scene.
    EXPECT_EQ(SceneManager::activeScene().roots().size(), 1u);
}

TEST_F(EngineTest, AdditiveLoadKeepsTheOpenSceneAndUnloadRemovesIt) {
    SceneManager::Register("A", [] { GameObject::Create("a"); });
    SceneManager::Register("B", [] { GameObject::Create("b"); });
    SceneManager::LoadScene("A");
    Frame();
    SceneManager::LoadScene("B", LoadMode::Additive);
    Frame();
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(SceneManager::activeScene().name(), "A");
    ASSERT_NE(GameObject::Find("a"), nullptr);
    ASSERT_NE(GameObject::Find("b"), nullptr);
    EXPECT_EQ(GameObject::Find("b")->scene()->name(), "B");
    EXPECT_FALSE(SceneManager::UnloadScene("A")) << "the active scene stays";
    EXPECT_TRUE(SceneManager::UnloadScene("B"));
    Frame();
    EXPECT_EQ(GameObject::Find("b"), nullptr);
    EXPECT_NE(GameObject::Find("a"), nullptr);
    EXPECT_EQ(SceneManager::sceneCount(), 1);
}

TEST_F(EngineTest, UnknownSceneIsRefused) {
    EXPECT_FALSE(SceneManager::LoadScene("nope"));
    EXPECT_EQ(SceneManager::LoadSceneAsync("nope"), nullptr);
    EXPECT_FALSE(SceneManager::isLoading());
}

TEST_F(EngineTest, AsyncLoadReportsProgressAndCanBeAwaited) {
    SceneManager::Register("S", [] { GameObject::Create("s"); });
    auto* h = GameObject::Create("loader")->AddComponent<Host>();
    // The load replaces the open scene, and the routine awaiting it has to outlive that.
    DontDestroyOnLoad(h);
    std::vector<float> seen;
    std::shared_ptr<AsyncOperation> op;
    // The closure needs a name that outlives the frames below: a coroutine lambda reads its
    // captures through the closure object, which a temporary would take away at the first yield.
    auto body = [&]() -> Routine {
        op = SceneManager::LoadSceneAsync("S");
        while (!op->isDone()) {
            seen.push_back(op->progress());
            co_yield nullptr;
        }
        Log().push_back("loaded");
    };
    h->StartRoutine(body());
    Frame(4);
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.f);
    EXPECT_EQ(Log(), Strings{"loaded"});
    ASSERT_GE(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen.front(), 0.f);
    // Progress waits at 0.9 until the scene is in place, and reads 1 only together with isDone().
    EXPECT_FLOAT_EQ(seen.back(), 0.9f);
    EXPECT_NE(GameObject::Find("s"), nullptr);
}

TEST_F(EngineTest, SceneLoadedHookSeesTheBuiltScene) {
    SceneManager::Register("S", [] { GameObject::Create("s"); });
    std::string seen;
    SceneManager::AddSceneLoadedHook(
        [&](Scene& s, LoadMode) { seen = s.name() + ":" + std::to_string(s.roots().size()); });
    SceneManager::LoadScene("S");
    Frame();
    // A hook called before the builder would have seen no roots and given "S:0".
    EXPECT_EQ(seen, "S:1");
}
