// The character preview: loading from the pools, placement, layer and scale, turning by drag,
// clicks and clearing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/RenderLayers.h"
#include "actors/UICharacterModel.h"
#include "data/AssetManager.h"
#include "data/ObjectPoolManager.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/res/Resources.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"

using namespace Tamri;

namespace {

// Exercises a UI character preview against pooled fake models. This type supplies the model path
// and scale that a preview is initialised with; the fixture registers templates under matching
// names and fills their pools, then MakePreview builds a preview with a root for the model. A test
// starts a load, ticks frames until it has ended, and inspects the root, the model or the pool.
// Pools, layers and the engine are shared global state, so the fixture resets them around a test,
// and pools must be filled before a load is asked for.
struct Data : IActorData {
    std::string path = "hero";
    float scale = 2.f;
    std::string name() const override { return "data"; }
    std::string modelPath() const override { return path; }
    float modelScale() const override { return scale; }
    float fActorSpeed() const override { return 1.f; }
    float fActorWeight() const override { return 0.f; }
    bool bThrowable() const override { return true; }
};

using Preview = UICharacterModel<int>;

class PreviewTest : public ::testing::Test {
protected:
    // Differs from 0, the layer a model keeps when no layer is applied, so a test can tell the two
    // apart.
    static constexpr int kPreviewLayer = 8;

    void SetUp() override {
        Tamri::ResetAll();
        engine::Engine::SetScreenSize(1280, 720);
        Tamri::ResetAll();
        RenderLayers::SetLayerName(kPreviewLayer, "Preview");
        ObjectPoolManager::Instance();
        RegisterModel("hero");
        RegisterModel("villain");
        // Has no ActorObject, unlike the templates from RegisterModel, so the pool can deliver it
        // but the preview cannot show it.
        Register("plain", [] {
            auto* go = engine::GameObject::Create("plain");
            go->SetActive(false);
            return go;
        });
        // Idle instances waiting in the pools, so that requests are served without the asset
        // manager's start-up; a pool left empty keeps its requests pending.
        Cache("hero", 2);
        Cache("villain", 2);
        Cache("plain", 1);
    }
    // Takes all n instances out before putting one back. Returning each at once could hand out the
    // same instance again and leave a single idle one instead of n.
    static void Cache(const std::string& name, int n) {
        std::vector<ManagedObject*> made;
        for (int i = 0; i < n; ++i) made.push_back(ObjectPoolManager::PopInstance(name));
        for (ManagedObject* m : made) ObjectPoolManager::PushInstance(m);
    }
    void TearDown() override { Tamri::ResetAll(); }
    // Registers the factory as a resource and then as a managed asset under the same name, so that
    // one string serves as model path, asset name and pool name.
    static void Register(const std::string& name, engine::Prefab::Factory f) {
        engine::Resources::RegisterTemplate(name, std::move(f));
        AssetManager::ManagedAssetFromResource::AddManagedResource(name, name);
    }
    // A model with one child part, so that the layer reaches descendants.
    static void RegisterModel(const std::string& name) {
        // The name is captured by value because the factory runs later, after the argument may be
        // gone.
        Register(name, [name] {
            auto* go = engine::GameObject::Create(name);
            go->SetActive(false);
            go->AddComponent<ActorObject>();
            engine::GameObject::Create("part", &go->transform());
            return go;
        });
    }
    static void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0 / 60.0);
    }
    // Frames until the pending load has ended (a bounded wait).
    static void WaitLoaded(Preview* p) {
        // Gives up after 30 frames without failing, so callers check isLoaded or actorObject
        // afterwards.
        for (int i = 0; i < 30 && p->isLoading(); ++i) Frames();
    }
    // An object counts as returned when it is managed, inactive and parented to the pool of its
    // own name; null gives false.
    static bool InPool(ActorObject* obj) {
        return obj && obj->isManaged() && !obj->gameObject().activeSelf() &&
               obj->transform().parent() == &ObjectPool::GetPool(obj->poolName())->transform();
    }
    // Builds a new preview and points the fixture's root and preview at it, so a second call
    // leaves the earlier one reachable only through pointers the test kept. The fields are set
    // before a frame runs.
    Preview* MakePreview() {
        auto* go = engine::GameObject::Create("preview");
        root = engine::GameObject::Create("root", &go->transform());
        preview = go->AddComponent<Preview>();
        preview->m_tranModelRoot = root;
        preview->m_layer = "Preview";
        preview->modelScale = 1.5f;
        preview->modelRotation = {10.f, 30.f, 5.f};
        return preview;
    }
    // The height is fixed, so that pointer movement is purely horizontal.
    static void PointerAt(float x) { engine::Input::InjectPointerMove({x, 300.f}); }

    std::shared_ptr<Data> data = std::make_shared<Data>();
    engine::GameObject* root = nullptr;
    Preview* preview = nullptr;
};

TEST_F(PreviewTest, AspectRatioScalesTheRoot) {
    struct Case {
        int w, h;
        float scale;
    };
    // The expected value is modelScale 1.5 times the data's scale 2 times the aspect factor, 16:9
    // divided by the screen's ratio. For 1024 x 768 that is 3 * 1.778 / 1.333 = 4; for the upright
    // 720 x 1280 it is about 9.48.
    const Case cases[] = {{1280, 720, 3.f}, {1024, 768, 4.f}, {720, 1280, 3.f * (1280.f / 720.f) / 0.5625f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        engine::Engine::SetScreenSize(c.w, c.h);
        MakePreview()->InitCharacter(1, data, 3, true);
        // The scale is known as soon as InitCharacter returns; the root is checked for it after
        // the load.
        EXPECT_NEAR(preview->applyScale(), c.scale, 1e-4f);
        WaitLoaded(preview);
        ASSERT_TRUE(preview->isLoaded());
        EXPECT_NEAR(root->transform().localScale.value().x, c.scale, 1e-4f);
        EXPECT_NEAR(root->transform().localScale.value().z, c.scale, 1e-4f);
        // The frame after Destroy lets the old preview go before the next case builds its own.
        engine::Destroy(&preview->gameObject());
        Frames();
    }
}

TEST(PreviewScale, ScreenWithoutAreaGivesTheNeutralScale) {
    struct Case {
        float w, h, scale;
    };
    // A width or height that is zero or negative gives 1, since dividing by it would give an
    // infinite, undefined or negative scale for the root.
    const Case cases[] = {{1280.f, 720.f, 1.f}, {1024.f, 768.f, 4.f / 3.f}, {0.f, 720.f, 1.f},
                          {-1.f, 720.f, 1.f},   {1280.f, 0.f, 1.f},         {0.f, 0.f, 1.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const float scale = Preview::GetScaleByAspectRatio(c.w, c.h);
        EXPECT_TRUE(std::isfinite(scale));
        EXPECT_NEAR(scale, c.scale, 1e-5f);
    }
}

TEST_F(PreviewTest, LoadedModelSitsUnderTheRootOnTheNamedLayer) {
    MakePreview();
    root->SetActive(false);
    preview->InitCharacter(7, data, 1, false);
    // Even with an idle instance in the pool, the load is not finished within the call; it takes a
    // frame to be shown.
    EXPECT_TRUE(preview->isLoading());
    EXPECT_FALSE(preview->isLoaded());
    WaitLoaded(preview);
    EXPECT_TRUE(root->activeSelf()); // shown when the preview first ran
    ActorObject* obj = preview->actorObject();
    ASSERT_TRUE(obj);
    EXPECT_FALSE(preview->isLoading());
    EXPECT_EQ(obj->poolName(), "hero");
    EXPECT_EQ(obj->transform().parent(), &root->transform());
    EXPECT_EQ(obj->transform().localPosition(), glm::vec3(0.f));
    EXPECT_EQ(obj->gameObject().layer, kPreviewLayer);
    // The layer has to reach child parts too, or they would be drawn on a different layer from
    // their model.
    EXPECT_EQ(obj->transform().GetChild(0)->gameObject().layer, kPreviewLayer);
    const glm::vec3 e = root->transform().localEulerAngles();
    EXPECT_NEAR(e.x, 10.f, 1e-3f);
    EXPECT_NEAR(e.y, 30.f, 1e-3f);
    EXPECT_NEAR(e.z, 5.f, 1e-3f);
}

TEST_F(PreviewTest, UnknownLayerLeavesTheModelsLayer) {
    MakePreview()->m_layer = "Nowhere";
    preview->InitCharacter(1, data, 1, false);
    WaitLoaded(preview);
    ASSERT_TRUE(preview->actorObject());
    // A name that matches no layer is ignored, and the model stays on layer 0.
    EXPECT_EQ(preview->actorObject()->gameObject().layer, 0);
}

TEST_F(PreviewTest, ReloadsCancelPendingRequestsAndReturnEarlierModels) {
    // No template is registered under this name and its pool has nothing idle, so the request
    // stays pending until it is withdrawn.
    MakePreview()->LoadModel("empty"); // nothing idle: it waits
    EXPECT_TRUE(preview->isLoading());
    EXPECT_EQ(ObjectRequest::pendingCount(), 1u);
    preview->LoadModel("hero"); // the waiting request is withdrawn
    EXPECT_EQ(ObjectRequest::pendingCount(), 0u);
    preview->LoadModel("villain"); // a delivered hero goes back
    ObjectPool* heroes = ObjectPool::GetPool("hero");
    // All heroes are idle again, although the preview had asked for one and no frame has run
    // since.
    EXPECT_EQ(heroes->remainSize(), heroes->size());
    WaitLoaded(preview);
    ActorObject* villain = preview->actorObject();
    ASSERT_TRUE(villain);
    EXPECT_EQ(villain->poolName(), "villain");

    preview->LoadModel("hero"); // the shown model goes back
    // The shown model returns within the LoadModel call, before its replacement has arrived.
    EXPECT_TRUE(InPool(villain));
    EXPECT_FALSE(preview->isLoaded());
    WaitLoaded(preview);
    ASSERT_TRUE(preview->actorObject());
    EXPECT_EQ(preview->actorObject()->poolName(), "hero");

    // The load ends with nothing shown, and the instance without an ActorObject goes back to its
    // pool, as the equal sizes below prove.
    preview->LoadModel("plain"); // not a model: nothing is shown
    WaitLoaded(preview);
    EXPECT_FALSE(preview->isLoaded());
    ObjectPool* plain = ObjectPool::GetPool("plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->remainSize(), plain->size());
}

TEST_F(PreviewTest, InitWithoutDataClearsThePreview) {
    MakePreview()->InitCharacter(1, data, 1, false);
    WaitLoaded(preview);
    ActorObject* obj = preview->actorObject();
    ASSERT_TRUE(obj);
    preview->InitActor(nullptr, false);
    EXPECT_FALSE(preview->isLoaded());
    EXPECT_TRUE(InPool(obj));

    preview->InitCharacter(2, data, 1, false); // pending, then cleared
    preview->InitCharacter(2, nullptr, 1, false);
    EXPECT_FALSE(preview->isLoading());
    // Leaves time for a late delivery, which must not bring the cleared model back.
    Frames(5);
    EXPECT_FALSE(preview->isLoaded());
}

TEST_F(PreviewTest, DragTurnsTheRootByTheFramesMovement) {
    MakePreview()->InitCharacter(1, data, 1, false);
    WaitLoaded(preview);
    // The pointer rests here for a frame before the press, so that the first drag step is measured
    // from x = 600.
    PointerAt(600.f);
    Frames();
    preview->OnPointerDown();
    PointerAt(550.f); // 50 px to the left
    Frames();
    const float left = root->transform().localEulerAngles().y;
    // 50 pixels turn the root by 20 degrees, which is 0.4 degrees a pixel. The absolute value
    // leaves the direction of the turn open.
    EXPECT_NEAR(std::abs(left - 30.f), 20.f, 1e-3f);
    // The turn comes from the movement since the last frame and not from the distance to the
    // press, so a resting pointer adds nothing.
    PointerAt(550.f); // no movement: no turn
    Frames();
    EXPECT_NEAR(root->transform().localEulerAngles().y, left, 1e-3f);
    PointerAt(575.f); // 25 px back: half of it undone
    Frames();
    EXPECT_NEAR(std::abs(root->transform().localEulerAngles().y - 30.f), 10.f, 1e-3f);
    const glm::vec3 e = root->transform().localEulerAngles();
    EXPECT_NEAR(e.x, 10.f, 1e-3f); // x and z stay at rest
    EXPECT_NEAR(e.z, 5.f, 1e-3f);

    preview->OnPointerUp();
    // These 475 pixels would turn the root by 190 degrees if the drag were still on.
    PointerAt(100.f);
    Frames();
    EXPECT_NEAR(root->transform().localEulerAngles().y, e.y, 1e-3f); // released: no turn
}

TEST_F(PreviewTest, ClickReportsTheIdWhenACallbackIsSet) {
    std::vector<int> clicks;
    MakePreview()->InitCharacter(42, data, 1, false, [&](int id) { clicks.push_back(id); });
    // The click needs no loaded model: the callback gets its id straight after InitCharacter.
    preview->OnClick();
    EXPECT_EQ(clicks, std::vector<int>{42});
    // Leaving the callback out drops the previous one, so the click on 43 adds nothing to the
    // list.
    preview->InitCharacter(43, data, 1, false); // no callback now
    preview->OnClick();
    EXPECT_EQ(clicks, std::vector<int>{42});
    EXPECT_EQ(preview->charID(), 43);
}

TEST_F(PreviewTest, DestroyingThePreviewReturnsOrForgetsItsModel) {
    // The model under a root of its own goes back to its pool with the preview.
    auto* standalone = engine::GameObject::Create("standalone");
    // The root lies outside the preview's object, so destroying the preview does not take the
    // model along, and it has to be handed back.
    MakePreview()->m_tranModelRoot = standalone;
    preview->InitCharacter(1, data, 1, false);
    WaitLoaded(preview);
    ActorObject* obj = preview->actorObject();
    ASSERT_TRUE(obj);
    engine::Destroy(preview);
    Frames();
    EXPECT_TRUE(InPool(obj));

    // A model inside the preview's own hierarchy dies with it.
    MakePreview()->InitCharacter(1, data, 1, false);
    WaitLoaded(preview);
    // A Ref turns false once its object is destroyed, whereas a raw pointer could not be tested
    // after that.
    engine::Ref<ActorObject> inner = preview->actorObject();
    ASSERT_TRUE(inner);
    engine::Destroy(&preview->gameObject());
    Frames(2);
    EXPECT_FALSE(inner);
}

} // namespace
