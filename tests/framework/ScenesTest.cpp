// Scene roots: the play-scene root with its switches and the title scene's start-up sequence.
#include <gtest/gtest.h>

#include <vector>

#include "engine/GameObject.h"
#include "engine/res/Resources.h"
#include "framework/EngineManager.h"
#include "framework/SceneObject.h"
#include "framework/SceneTitleBase.h"
#include "tests/framework/FrameworkFixture.h"

using namespace Tamri;

namespace {

// Answers the auto-play setting from a field and counts the saves, so the test depends on no
// stored preference.
class CountingScene : public SceneObject {
public:
    int saves = 0;
    bool stored = true;

protected:
    bool LoadAutoPlaySetting() override { return stored; }
    void SaveAutoPlaySetting() override { ++saves; }
};

class SceneRootTest : public fwtest::EngineCase {
protected:
    void SetUp() override { EngineCase::SetUp(); }
    void TearDown() override { EngineCase::TearDown(); }
};

TEST_F(SceneRootTest, FirstLiveRootStaysCurrentAndSwitchesNotifyOnAChange) {
    auto* first = engine::GameObject::Create("Root")->AddComponent<CountingScene>();
    // A root made while another is alive does not take its place, and it does not move up later
    // when the first one is destroyed.
    auto* second = engine::GameObject::Create("Root2")->AddComponent<SceneObject>();
    EXPECT_EQ(SceneObject::currentScene(), first);
    EXPECT_TRUE(SceneObject::IsScene<CountingScene>());

    std::vector<bool> heard;
    SceneObject::onToggleAutoPlay = EventEx::On<bool>([&](bool v) { heard.push_back(v); });
    // Auto-play starts off, so loading a stored true is a change: it is announced and saved once.
    // The toggle further down turns it off for the second announcement and the second save.
    first->LoadAutoPlay();
    first->SetAutoPlay(true); // unchanged: neither saved nor announced
    SceneObject::ToggleAutoPlay();
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_EQ(first->saves, 2);

    engine::Destroy(&first->gameObject());
    Frame();
    EXPECT_EQ(SceneObject::currentScene(), nullptr);
    // With no current root the toggles have nothing to act on, and both queries answer false.
    SceneObject::ToggleAutoPlay();
    SceneObject::ToggleSpeedUp();
    EXPECT_FALSE(SceneObject::IsAutoPlay());
    EXPECT_FALSE(SceneObject::IsSpeedUp());
    (void)second;
}

TEST_F(SceneRootTest, StartPutsTheExtraObjectsUnderTheRoot) {
    engine::GameObject* go = engine::GameObject::Create("Root");
    // Inactive while it is being set up, so that the component does not start before its list of
    // prefabs is filled.
    go->SetActive(false);
    auto* root = go->AddComponent<SceneObject>();
    engine::Prefab::Placement at;
    at.position = {1.f, 2.f, 0.f};
    root->arrPostScenePrefabs = {
        std::make_shared<engine::Prefab>(
            "A", [] { return engine::GameObject::Create("A"); }, at),
        nullptr,
        std::make_shared<engine::Prefab>(
            "B", [] { return engine::GameObject::Create("B"); }, engine::Prefab::Placement{}),
    };
    go->SetActive(true);
    Frame();
    // Three entries give two children: the null one is skipped and the others keep their order.
    ASSERT_EQ(go->transform().childCount(), 2);
    EXPECT_EQ(go->transform().GetChild(0)->gameObject().name(), "A");
    // The placement given with the prefab is applied relative to the root.
    EXPECT_EQ(go->transform().GetChild(0)->localPosition(), glm::vec3(1.f, 2.f, 0.f));
    EXPECT_EQ(go->transform().GetChild(1)->gameObject().name(), "B");
}

// ---------------------------------------------------------------------------------------------

class ScriptedTitle : public SceneTitleBase {
public:
    // With NONE the build check leaves the progress alone. Any other value is reported from inside
    // that step, which is how a test makes the check fail.
    GAME_INIT_PROGRESS buildResult = GAME_INIT_PROGRESS::NONE;
    std::vector<std::string> calls;

protected:
    // Each scripted step logs its name and ends without yielding, so calls lists exactly the steps
    // the base class reached, in order.
    engine::Routine CoCheckBuild() override {
        calls.push_back("build");
        if (buildResult != GAME_INIT_PROGRESS::NONE) initProgress(buildResult);
        co_return;
    }
    engine::Routine CoLoadTable() override {
        calls.push_back("table");
        co_return;
    }
    engine::Routine CoPlatformLogin() override {
        calls.push_back("login");
        co_return;
    }
    engine::Routine CoLoginProgress() override {
        calls.push_back("progress");
        co_return;
    }
    void PlatformLogin(const std::string& id) override { calls.push_back("id:" + id); }
    void PlatformFailed(int req, int err) override {
        calls.push_back("fail:" + std::to_string(req) + "," + std::to_string(err));
    }
};

class TitleSceneTest : public fwtest::EngineCase {
protected:
    void SetUp() override {
        EngineCase::SetUp();
        // The handler is static and captures this fixture, so it must not stay registered after
        // the test.
        SceneTitleBase::onInitProgress =
            EventEx::On<GAME_INIT_PROGRESS>([this](GAME_INIT_PROGRESS p) { states.push_back(p); });
    }
    void TearDown() override {
        // Removed before the base teardown, so that nothing that happens while the engine shuts
        // down can still write to states.
        SceneTitleBase::onInitProgress = {};
        EngineCase::TearDown();
    }
    ScriptedTitle* MakeTitle(GAME_INIT_PROGRESS buildResult) {
        engine::GameObject* go = engine::GameObject::Create("Title");
        // The component is added to an inactive object so that buildResult is in place before
        // activation lets the start-up sequence begin.
        go->SetActive(false);
        auto* t = go->AddComponent<ScriptedTitle>();
        t->buildResult = buildResult;
        go->SetActive(true);
        return t;
    }
    std::vector<GAME_INIT_PROGRESS> states;
};

TEST_F(TitleSceneTest, BuildCheckErrorEndsTheSequence) {
    ScriptedTitle* title = MakeTitle(GAME_INIT_PROGRESS::CHECK_BUILD_ERROR);
    // Several frames are run to give the later steps their chance. After the error no table, login
    // or progress step follows, and the error is the only state announced.
    Frame(5);
    EXPECT_EQ(title->calls, (std::vector<std::string>{"build"}));
    EXPECT_EQ(states, (std::vector<GAME_INIT_PROGRESS>{GAME_INIT_PROGRESS::CHECK_BUILD_ERROR}));
    EXPECT_EQ(SceneTitleBase::currentInitProgress(), GAME_INIT_PROGRESS::CHECK_BUILD_ERROR);
    EXPECT_EQ(EngineDevice::sleepTimeout(), EngineDevice::SLEEP_NEVER);
}

TEST_F(TitleSceneTest, OnlyOneTitleSceneAndStaticAnswersReachIt) {
    SceneTitleBase::OnPlatformLogin("nobody"); // no title scene: only a diagnostic
    ScriptedTitle* first = MakeTitle(GAME_INIT_PROGRESS::CHECK_BUILD_ERROR);
    // The first title scene stays current, and the static answers below go to it alone.
    ScriptedTitle* second = MakeTitle(GAME_INIT_PROGRESS::CHECK_BUILD_ERROR);
    EXPECT_EQ(SceneTitleBase::CurrentScene(), first);
    EXPECT_EQ(SceneTitleBase::GetCurrentScene<ScriptedTitle>(), first);
    SceneTitleBase::OnPlatformLogin("P-1");
    SceneTitleBase::OnPlatformFailed(3, 7);
    // The login answer moves the progress before it is passed on, and the failure answer after it
    // leaves that state as it is. No frame has run yet, so the scripted build step is not among
    // the calls.
    EXPECT_EQ(first->initProgress(), GAME_INIT_PROGRESS::RPY_PLATFORM_LOGIN);
    EXPECT_EQ(first->calls, (std::vector<std::string>{"id:P-1", "fail:3,7"}));
    EXPECT_TRUE(second->calls.empty());

    engine::Destroy(&first->gameObject());
    Frame();
    // The refused second scene does not take over, and without a current scene the progress reads
    // as NONE.
    EXPECT_EQ(SceneTitleBase::CurrentScene(), nullptr);
    EXPECT_EQ(SceneTitleBase::currentInitProgress(), GAME_INIT_PROGRESS::NONE);
}

} // namespace
