// The loading scene: its lists and counts, and whole switches through it (pools filled, assets
// preloaded, the previous memory scope closed, the target loaded), with and without auto-destroy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/AssetManager.h"
#include "data/ObjectPoolManager.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "framework/EngineManager.h"
#include "framework/LoadingScene.h"
#include "framework/MemoryScope.h"
#include "framework/StaticReset.h"
#include "tests/data/ContentFixture.h"

using namespace Tamri;
using engine::GameObject;
using engine::SceneManager;

namespace {

class LoadingListsTest : public ::testing::Test {
protected:
    void SetUp() override { Tamri::ResetAll(); }
    void TearDown() override { Tamri::ResetAll(); }
};

TEST_F(LoadingListsTest, PrecacheCountsAddUpAndNeverDropBelowTheLastReset) {
    EXPECT_FLOAT_EQ(LoadingScene::currentLoadingRate(), 1.f); // nothing registered

    LoadingScene::AddPrecacheList("", 3);
    LoadingScene::AddPrecacheList("pool/a", 0);
    LoadingScene::AddPrecacheList("pool/a", -2);
    EXPECT_TRUE(LoadingScene::s_lstPrecacheObjects.empty());

    LoadingScene::AddPrecacheList("pool/a", 3);
    LoadingScene::AddPrecacheList("pool/b", 1);
    LoadingScene::AddPrecacheList("pool/a", 2);
    ASSERT_EQ(LoadingScene::s_lstPrecacheObjects.size(), 2u);
    EXPECT_EQ(LoadingScene::s_lstPrecacheObjects[0].Name(), "pool/a"); // first-asked order
    EXPECT_EQ(LoadingScene::s_lstPrecacheObjects[0].Count(), 5);

    LoadingScene::ResetPrecacheCount();
    LoadingScene::AddPrecacheList("pool/a", 2); // smaller than remembered: 5 holds
    LoadingScene::AddPrecacheList("pool/b", 4); // larger: the new request wins
    EXPECT_EQ(LoadingScene::s_lstPrecacheObjects[0].Count(), 5);
    EXPECT_EQ(LoadingScene::s_lstPrecacheObjects[1].Count(), 4);
    LoadingScene::AddPrecacheList("pool/a", 4); // 2 + 4 passes the remembered 5
    EXPECT_EQ(LoadingScene::s_lstPrecacheObjects[0].Count(), 6);

    LoadingScene::AddPreloadList("");
    LoadingScene::AddPreloadList("ui/hero");
    LoadingScene::AddPreloadList("ui/hero");
    LoadingScene::AddPreloadList("ui/map");
    EXPECT_EQ(LoadingScene::s_lstPreloadAssets, (std::vector<std::string>{"ui/hero", "ui/map"}));

    LoadingScene::maxPrecachingCount = 2;
    LoadingScene::maxPreloadingCount = 2;
    LoadingScene::currentPrecachingCount = 2;
    LoadingScene::currentPreloadingCount = 1;
    EXPECT_EQ(LoadingScene::maxTotalCount(), 4);
    EXPECT_FLOAT_EQ(LoadingScene::currentLoadingRate(), 0.75f);

    LoadingScene::ClearAllList();
    EXPECT_TRUE(LoadingScene::s_lstPrecacheObjects.empty());
    EXPECT_TRUE(LoadingScene::s_lstPreloadAssets.empty());
    EXPECT_EQ(LoadingScene::maxTotalCount(), 0);
    EXPECT_EQ(LoadingScene::currentTotalCount(), 0);
    EXPECT_FLOAT_EQ(LoadingScene::currentLoadingRate(), 1.f);
}

// Scenes "Title", "Loading" (the loading scene) and "Game", a pool template and text resources.
class LoadingSwitchTest : public contenttest::ContentCase {
protected:
    void SetUp() override {
        ContentCase::SetUp();
        EngineManager::onSceneFailed =
            EventEx::On<std::string>([this](const std::string& t) { failures.push_back(t); });

        engine::Resources::RegisterTemplate("fx/spark", [] { return GameObject::Create("spark"); });
        engine::Resources::RegisterTemplate("fx/smoke", [] { return GameObject::Create("smoke"); });
        WriteAsset("notes/hello.txt", "hello");
        WriteAsset("notes/old.txt", "old");
        UseSettings(true);
        BuildBundles(StreamingDir(), "{}", {});
        StartManagers();
        ASSERT_TRUE(AssetManager::isInitialized());

        SceneManager::Register("Title", [] { GameObject::Create("title"); });
        SceneManager::Register("Loading", [] { GameObject::Create("loading")->AddComponent<LoadingScene>(); });
        SceneManager::Register("Game", [] { GameObject::Create("game"); });
        ASSERT_TRUE(SceneManager::LoadScene("Title"));
        Frame();
    }
    void TearDown() override { ContentCase::TearDown(); }

    std::shared_ptr<LoadingScene::Option> MakeOption(const std::string& target, bool autoDestroy) {
        return std::make_shared<LoadingScene::Option>(target, "", autoDestroy, EventEx::On<>([this] { ++loaded; }),
                                                      EventEx::On<>([this] { ++failed; }));
    }
    // Steps frames until the load callback has run `count` times (or the limit), noting the
    // loading rate.
    void RunUntilLoaded(int count, int maxFrames = 200) {
        for (int i = 0; i < maxFrames && loaded < count; ++i) {
            Frame();
            rates.push_back(LoadingScene::currentLoadingRate());
        }
    }

    int loaded = 0;
    int failed = 0;
    std::vector<std::string> failures;
    std::vector<float> rates;
};

TEST_F(LoadingSwitchTest, ShortFormIsRefusedForTheEmptyLoadingSceneName) {
    LoadingScene::RequestSceneAsync("Game", "", true, EventEx::On<>([this] { ++loaded; }),
                                    EventEx::On<>([this] { ++failed; }));
    Frame(3);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("LoadSceneAsync(''"), std::string::npos);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(failed, 0); // refused before any load: the option's callbacks are not called
    EXPECT_EQ(SceneManager::activeScene().name(), "Title");
    ASSERT_TRUE(LoadingScene::s_loadingOption);
    EXPECT_EQ(LoadingScene::s_loadingOption->sceneName(), "Game");

    // Without an option nothing is asked for.
    LoadingScene::ResetStatics();
    LoadingScene::RequestSceneAsync(std::shared_ptr<LoadingScene::Option>{}, "Loading", "");
    Frame(3);
    EXPECT_FALSE(LoadingScene::s_loadingOption);
    EXPECT_EQ(SceneManager::activeScene().name(), "Title");
}

TEST_F(LoadingSwitchTest, SwitchFillsPoolsPreloadsAndUnloadsWhatTheTargetDidNotReuse) {
    ManagedObject* inUse = ObjectPoolManager::PopInstance("fx/smoke");
    ASSERT_TRUE(inUse);
    engine::Ref<ManagedObject> inUseRef(inUse);
    MemoryScope::BeginScope("Title"); // the pool above is in no scope and stays
    auto old = AssetManager::LoadAsset<engine::TextAsset>("notes/old");
    ASSERT_TRUE(old);
    old.reset(); // held by its record only, recorded in the title's scope

    LoadingScene::AddPrecacheList("fx/spark", 3);
    LoadingScene::AddPreloadList("notes/hello");
    LoadingScene::RequestSceneAsync(MakeOption("Game", true), "Loading", "");
    RunUntilLoaded(1);

    EXPECT_EQ(SceneManager::activeScene().name(), "Game");
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(failures.empty());
    // The instance in use went back to its pool and the pool was filled to the asked size.
    ASSERT_TRUE(inUseRef);
    EXPECT_FALSE(inUseRef->gameObject().activeSelf());
    ObjectPool* pool = ObjectPool::GetPool("fx/spark");
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->size(), 3);
    EXPECT_EQ(pool->remainSize(), 3);
    // The preloaded asset is held; the title's asset, not read during the switch, was unloaded.
    EXPECT_TRUE(AssetManager::ManagedAsset::GetManagedAsset("notes/hello")->hasMemoryObject());
    EXPECT_FALSE(AssetManager::ManagedAsset::GetManagedAsset("notes/old")->hasMemoryObject());
    ASSERT_TRUE(MemoryScope::currentScope());
    EXPECT_EQ(MemoryScope::currentScope()->name(), "Game");
    EXPECT_FALSE(MemoryScope::previousScope());
    // Before the loading scene starts there is nothing to count (rate 1); from its start the rate
    // grows from 0 through partial values, and the lists are cleared.
    size_t first = 0;
    while (first < rates.size() && rates[first] == 1.f) ++first;
    ASSERT_LT(first, rates.size());
    EXPECT_FLOAT_EQ(rates[first], 0.f);
    bool partial = false;
    for (size_t i = first + 1; i < rates.size(); ++i) {
        EXPECT_GE(rates[i], rates[i - 1]);
        partial = partial || (rates[i] > 0.f && rates[i] < 1.f);
    }
    EXPECT_TRUE(partial);
    EXPECT_TRUE(LoadingScene::isPreLoadingCompleted());
    EXPECT_TRUE(LoadingScene::s_lstPrecacheObjects.empty());
    EXPECT_TRUE(LoadingScene::s_lstPreloadAssets.empty());
    // Auto-destroy: the loading scene went away with the target's load.
    EXPECT_FALSE(LoadingScene::s_loadingScene);
    EXPECT_FALSE(GameObject::Find("loading"));
    EXPECT_TRUE(LoadingScene::s_loadingOption); // kept for a later loading scene
}

TEST_F(LoadingSwitchTest, MissingPoolAndAssetStillCountAndAFailedTargetCallsOnFailed) {
    LoadingScene::AddPrecacheList("fx/missing", 2);
    LoadingScene::AddPreloadList("notes/missing");
    LoadingScene::RequestSceneAsync(MakeOption("Nowhere", true), "Loading", "");
    for (int i = 0; i < 100 && failed == 0; ++i) Frame();

    EXPECT_EQ(failed, 1);
    EXPECT_EQ(loaded, 0);
    EXPECT_TRUE(LoadingScene::isPreLoadingCompleted());
    EXPECT_EQ(SceneManager::activeScene().name(), "Loading");
    EXPECT_FALSE(EngineManager::isSceneLoading()); // a later request is not blocked
}

TEST_F(LoadingSwitchTest, KeptLoadingSceneSurvivesUntilExitOrTheNextOne) {
    LoadingScene::RequestSceneAsync(MakeOption("Game", false), "Loading", "");
    RunUntilLoaded(1);
    ASSERT_EQ(SceneManager::activeScene().name(), "Game");
    EXPECT_EQ(loaded, 1);
    Frame(2);
    LoadingScene* kept = LoadingScene::s_loadingScene.get();
    ASSERT_TRUE(kept);
    engine::Ref<GameObject> keptObject(&kept->gameObject());
    const int keptId = kept->instanceId();

    // The next loading scene removes the old one and, with the stored option, switches again.
    LoadingScene::RequestSceneAsync(MakeOption("Title", false), "Loading", "");
    RunUntilLoaded(2);
    Frame(2);
    EXPECT_EQ(SceneManager::activeScene().name(), "Title");
    EXPECT_EQ(loaded, 2);
    EXPECT_FALSE(keptObject);
    ASSERT_TRUE(LoadingScene::s_loadingScene);
    EXPECT_NE(LoadingScene::s_loadingScene->instanceId(), keptId);

    LoadingScene::ExitLoadingScene();
    EXPECT_FALSE(LoadingScene::s_loadingScene);
    Frame();
    EXPECT_FALSE(GameObject::Find("loading"));
}

} // namespace
