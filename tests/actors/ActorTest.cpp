// Actors: controller broadcasts, model loading and scale, navigation, knock-back, gaps and the
// actor manager.
#include <gtest/gtest.h>

#include "actors/ActorController.h"
#include "actors/ActorMngManagedObject.h"
#include "actors/ActorModel.h"
#include "actors/ActorNavAgent.h"
#include "actors/ActorSociety.h"
#include "data/AssetManager.h"
#include "data/ObjectPoolManager.h"
#include "engine/Engine.h"
#include "engine/res/Resources.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "platform/NavGrid.h"

using namespace Tamri;

namespace {

// A test sets the fields before it creates an actor. The actors share this one object and the
// overrides read its fields at each call, so a later change also reaches an actor that already
// holds it.
struct Data : IActorData {
    std::string path = "model";
    float scale = 1.f, speed = 2.f, weight = 0.f;
    bool throwable = true;
    std::string name() const override { return "data"; }
    std::string modelPath() const override { return path; }
    float modelScale() const override { return scale; }
    float fActorSpeed() const override { return speed; }
    float fActorWeight() const override { return weight; }
    bool bThrowable() const override { return throwable; }
};

// Records what the controller tells it, and what the controller held at that moment.
struct Probe : ActorComponent {
    // Points at the fixture's log. The factory in RegisterActor sets it, and both hooks write
    // through it without a null check.
    std::vector<std::string>* log = nullptr;
    // The suffix " stored" is added only when the controller already returns the same object as
    // `d`, so the entry records the order of the two steps and not just the call.
    void InitActor(const std::shared_ptr<IActorData>& d) override {
        log->push_back(std::string("init ") + gameObject().name() +
                       (actorController()->actorData() == d ? " stored" : ""));
    }
    // "empty" means that the controller had let go of its data before it told its parts.
    void Clear() override {
        log->push_back(std::string("clear ") + (actorController()->actorData() ? "held" : "empty"));
    }
};

// Gives each test freshly registered models, an actor prefab with a Probe in it and an open
// navigation grid. Tests change `data` or `grid`, create actors through Manager() and move time on
// with Frames().
class ActorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tamri::ResetAll();
        platform::NavGrid::SetCurrent(nullptr);
        // These hooks are static, and a handler that a test puts here refers to that test's
        // locals, so each test starts without one.
        ActorManager<ActorController>::onActorRegistered = nullptr;
        ActorManager<ActorController>::onActorUnregistered = nullptr;
        ObjectPoolManager::Instance();
        // "model" brings a radius of its own. "model2" has 0, which makes ActorModel fall back to
        // its default radius.
        RegisterModel("model", 0.4f);
        RegisterModel("model2", 0.f);
        RegisterActor();
        // Cells of size 1 from the origin: cell 8 spans 8 to 9, and the grid ends at 20 on both
        // axes.
        grid = std::make_shared<platform::NavGrid>(glm::vec3(0.f), 20, 20, 1.f);
        platform::NavGrid::SetCurrent(grid);
    }
    void TearDown() override {
        Tamri::ResetAll();
        platform::NavGrid::SetCurrent(nullptr);
    }
    // Both registrations use the same name, so that name can serve directly as the data's
    // modelPath.
    static void Register(const std::string& name, engine::Prefab::Factory f) {
        engine::Resources::RegisterTemplate(name, std::move(f));
        AssetManager::ManagedAssetFromResource::AddManagedResource(name, name);
    }
    static void RegisterModel(const std::string& name, float radius) {
        // Name and radius are captured by value because the stored factory can run after this call
        // has returned.
        Register(name, [name, radius] {
            auto* go = engine::GameObject::Create(name);
            go->SetActive(false);
            go->AddComponent<ActorObject>()->m_fRadius = radius;
            return go;
        });
    }
    void RegisterActor() {
        // The factory keeps `this` to hand out the address of `log`, so it may run only while this
        // fixture lives. SetUp registers it anew for each test.
        Register(ActorManager<ActorController>::PATH_ACTOR_PREFAB, [this] {
            auto* go = engine::GameObject::Create("actor");
            go->SetActive(false);
            go->AddComponent<ActorController>();
            go->AddComponent<ActorModel>();
            go->AddComponent<platform::NavAgent>();
            go->AddComponent<ActorNavAgent>();
            go->AddComponent<ActorSociety>();
            auto* probe = go->AddComponent<Probe>();
            probe->log = &log;
            // The centre of cell (5, 5). The navigation test relies on it: its destination lies at
            // the same z, behind the wall.
            go->transform().SetPosition({5.5f, 0.f, 5.5f});
            return go;
        });
    }
    // With the default step, ten frames make one second of game time; the blend and knock-back
    // numbers below are worked out from that.
    static void Frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(dt);
    }
    ActorMngManagedObject* Manager() {
        auto* go = engine::GameObject::Create("actors");
        return go->AddComponent<ActorMngManagedObject>();
    }
    std::shared_ptr<Data> data = std::make_shared<Data>();
    std::vector<std::string> log;
    std::shared_ptr<platform::NavGrid> grid;
};

// A part may read the controller's data in InitActor but finds none in Clear: the data is stored
// before the parts are told and dropped before they are cleared.
TEST_F(ActorTest, ControllerStoresDataBeforeItsPartsRunAndClearsItFirst) {
    auto* mgr = Manager();
    ActorController* c = mgr->CreateActor(data);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->model() && c->movement() && c->society());
    // A single entry: one InitActor for one CreateActor. The new object also carries the prefab's
    // plain name, "actor".
    EXPECT_EQ(log, (std::vector<std::string>{"init actor stored"}));
    c->Clear();
    EXPECT_EQ(log.back(), "clear empty");
    EXPECT_EQ(c->actorData(), nullptr);
    int calls = 0;
    c->LoadModelAsync([&](ActorController*) { ++calls; }); // no data: never completes
    Frames(3);
    EXPECT_EQ(calls, 0);
}

TEST_F(ActorTest, ModelScaleRadiusAndNodes) {
    data->scale = 2.f;
    auto* mgr = Manager();
    ActorController* c = mgr->CreateActor(data);
    ActorModel* m = c->model();
    ASSERT_TRUE(m->isModelLoaded() && m->actorObject());
    // The data's scale and the play scale multiply: 2 * 1.5 = 3. The model's 0.4 then becomes a
    // radius of 0.4 * 3 = 1.2, squared 1.44, while the movement part keeps the unscaled 0.4.
    m->playScale(1.5f);
    EXPECT_FLOAT_EQ(c->transform().localScale.value().x, 3.f);
    EXPECT_FLOAT_EQ(c->transform().localScale.value().z, 3.f);
    EXPECT_FLOAT_EQ(m->actorRadius(), 1.2f);
    EXPECT_FLOAT_EQ(m->actorSqrRadius(), 1.44f);
    EXPECT_FLOAT_EQ(c->movement()->radius(), 0.4f);
    EXPECT_EQ(&m->actorObject()->transform(), m->actorObject()->nodeHeight()); // no nodes set: its own transform
    // An unset node falls back to the transform of the ActorModel here, not to that of the loaded
    // object as nodeHeight() does above.
    EXPECT_EQ(m->GetNode(ActorObject::NODE::BOTTOM), &m->transform());
    // An expansion of 0 leaves the radius at 1.2 and does not scale it to nothing.
    m->ExpandRadius(0.f);
    EXPECT_FLOAT_EQ(m->actorRadius(), 1.2f);

    // A model without a radius of its own: the default, and the movement radius in scaled space.
    ActorObject* first = m->actorObject();
    m->LoadModel("model2");
    EXPECT_FALSE(first->gameObject().activeSelf()); // back in its pool
    EXPECT_EQ(first->ownerController(), nullptr);
    EXPECT_FLOAT_EQ(m->actorRadius(), ActorModel::DEFAULT_RADIUS);
    EXPECT_FLOAT_EQ(m->actorSqrRadius(), ActorModel::DEFAULT_SQR_RADIUS);
    EXPECT_FLOAT_EQ(c->movement()->radius(), 0.1f);
}

TEST_F(ActorTest, BlendScaleOverGameTime) {
    ActorController* c = Manager()->CreateActor(data);
    ActorModel* m = c->model();
    // So short a duration sets the scale within the call, with no frame in between.
    m->BlendScale(2.f, 0.049f);
    EXPECT_FLOAT_EQ(m->playScale(), 2.f);
    m->playScale(1.f);
    Frames(1);
    // A longer blend starts from the present scale and moves only with the frames: after 5 * 0.1 s
    // of 1 s it stands at 1 + 0.5 * (2 - 1) = 1.5.
    m->BlendScale(2.f, 1.f);
    EXPECT_FLOAT_EQ(m->playScale(), 1.f);
    Frames(5);
    EXPECT_NEAR(m->playScale(), 1.5f, 1e-4);
    // This takes the time to 1.5 s, past the end of the blend; the scale has to stop at 2 and not
    // run on to 2.5.
    Frames(10);
    EXPECT_FLOAT_EQ(m->playScale(), 2.f);
}

TEST_F(ActorTest, KnockBackCoversTheWeightedDistance) {
    // When `apply` is set, the weight takes its share off the distance: 4 * (1 - 0.25) = 3, and a
    // weight of 1 leaves nothing. A weight of -1 counts as 0, so the actor moves 4 and not 8.
    struct Case {
        float weight;
        bool apply;
        bool throwable;
        float distance;
        float duration;
        double dt;
        float moved;
    };
    // In the row with frames of 0.3 s, the second frame finds only 0.2 s of the 0.5 s left. Moved
    // by the whole frame at an even speed of 8, the actor would end at 4.8 instead of 4.
    const std::vector<Case> cases = {
        {0.25f, true, true, 4.f, 0.5f, 0.1, 3.f},
        {1.f, true, true, 4.f, 0.5f, 0.1, 0.f},
        {-1.f, true, true, 4.f, 0.5f, 0.1, 4.f},
        {0.f, false, true, 4.f, 0.5f, 0.3, 4.f}, // frames longer than the rest: no overshoot
        {0.f, false, false, 4.f, 0.5f, 0.1, 0.f},
        {0.f, false, true, 0.f, 0.5f, 0.1, 0.f},
        {0.f, false, true, 2.f, 0.f, 0.1, 2.f}, // no duration: at once, never NaN
    };
    auto* mgr = Manager();
    for (const auto& k : cases) {
        data->weight = k.weight;
        data->throwable = k.throwable;
        ActorController* c = mgr->CreateActor(data);
        auto* nav = dynamic_cast<ActorNavAgent*>(c->movement());
        // Set after creation, since the prefab starts elsewhere. From here the longest throw ends
        // at 6.5, well inside the grid.
        c->transform().SetPosition({2.5f, 0.f, 2.5f});
        nav->BeThrown({1.f, 0.f, 0.f}, k.distance, k.duration, k.apply);
        // Ten frames last at least 1 s, twice the longest duration, so the throw must be over when
        // it is checked.
        Frames(10, k.dt);
        EXPECT_NEAR(c->transform().position().x - 2.5f, k.moved, 1e-4) << k.weight << " " << k.dt;
        EXPECT_FALSE(nav->isBeingThrown());
        mgr->DestroyActor(c);
    }
}

TEST_F(ActorTest, NavigationReachesItsDestinationAroundAWall) {
    // Closes x = 8 for z from 0 to 14 and leaves only 15 to 19 open. The way to the destination is
    // then about 21 units long instead of 7 straight ahead.
    for (int z = 0; z < 15; ++z) grid->SetWalkable(8, z, false);
    ActorController* c = Manager()->CreateActor(data);
    auto* nav = dynamic_cast<ActorNavAgent*>(c->movement());
    EXPECT_FALSE(nav->IsMoveFinished()); // no path yet, standing still
    // The centre itself comes back, so no random point plays a part and the comparison can be
    // exact.
    EXPECT_EQ(ActorNavAgent::RandomNavSphere({3.f, 0.f, 3.f}, 5.f, -1, 0), glm::vec3(3.f, 0.f, 3.f));
    ASSERT_TRUE(nav->MoveTo({12.5f, 0.f, 5.5f}, 4.f));
    EXPECT_FALSE(nav->IsPathInvalid());
    // The cap is 20 s of game time: an actor that never arrives fails the next check instead of
    // hanging the test.
    for (int i = 0; i < 200 && !nav->IsMoveFinished(); ++i) Frames(1);
    EXPECT_TRUE(nav->IsMoveFinished());
    EXPECT_TRUE(nav->IsCloseEnough({12.5f, 0.f, 5.5f}) ||
                glm::length(c->transform().position() - glm::vec3(12.5f, 0.f, 5.5f)) < 1e-3f);
    glm::vec3 dest;
    // This point lies outside the 20 by 20 grid, so there is nothing to move to and `dest` is not
    // looked at.
    EXPECT_FALSE(nav->IsMovable({40.f, 0.f, 40.f}, dest));
    EXPECT_TRUE(nav->IsMovable({8.5f, 0.f, 3.f}, dest)); // the wall cell: nearest free point
    // The blocked cell spans 8 to 9. A point on either edge counts as free; only one strictly
    // between them fails.
    EXPECT_TRUE(dest.x <= 8.f || dest.x >= 9.f) << dest.x;
}

TEST_F(ActorTest, SquaredGapsAndTheManager) {
    auto* mgr = Manager();
    data->path = "model2";
    ActorController* a = mgr->CreateParty(data);
    ActorController* b = mgr->CreateEnemy(data);
    a->transform().SetPosition({0.f, 0.f, 0.f});
    b->transform().SetPosition({3.f, 0.f, 0.f});
    // Radii 0.5 and 1 through the model radius of a fresh object.
    a->model()->actorObject()->m_fRadius = 0.5f;
    b->model()->actorObject()->m_fRadius = 1.f;
    // ApplyScale takes the radius just written on the object over into the model, which the
    // distances are computed from.
    a->model()->ApplyScale();
    b->model()->ApplyScale();
    // The gap is the squared distance less the square of the summed radii: 3 * 3 - 1.5 * 1.5 =
    // 6.75. It is not the square of the gap itself, which would be 2.25.
    EXPECT_FLOAT_EQ(ActorSociety::CalcDistance(a, b), 6.75f);
    EXPECT_EQ(ActorSociety::CalcDistance(a, nullptr), ActorSociety::kUnknown);
    auto* sa = dynamic_cast<ActorSociety*>(a->society());
    // Before the manager has computed any distances, a pair reads as the largest float, so even a
    // limit of 1e30 does not take it in.
    EXPECT_EQ(sa->GetSqrDistance(b), 3.4028235e38f);
    EXPECT_FALSE(sa->IsInSqrDistance(b, 1e30f));
    // This only switches the updates on. The values are computed in a frame, which is why each
    // move below needs a Frames(1) before it shows.
    mgr->updateDistances(true);
    Frames(1);
    EXPECT_FLOAT_EQ(sa->GetSqrDistance(b), 6.75f);
    EXPECT_FLOAT_EQ(sa->GetSqrDistance(a), 0.f);
    b->transform().SetPosition({1.f, 0.f, 0.f});
    Frames(1);
    // The two now overlap: 1 - 2.25 is negative, and the result is held at 0.
    EXPECT_FLOAT_EQ(sa->GetSqrDistance(b), 0.f);

    // Snapshots stay for the frame; an actor in both lists leaves only the enemy list.
    const auto snap = mgr->actorsCopyEnumerator();
    ActorController* c = mgr->CreateActor(data);
    EXPECT_EQ(mgr->actorsCopyEnumerator().size(), snap.size());
    Frames(1);
    // The next frame makes a new snapshot, which holds a, b and c.
    EXPECT_EQ(mgr->actorsCopyEnumerator().size(), 3u);
    // b was created as an enemy and is now in both lists. After DelActor the party still counts
    // two, a and b.
    mgr->AddParty(b);
    mgr->DelActor(b);
    EXPECT_EQ(mgr->enemies().size(), 0u);
    EXPECT_EQ(mgr->partyMembers().size(), 2u);
    // The others must forget their distance to an actor that has left, or its pointer would stay
    // behind as a key.
    EXPECT_EQ(sa->actorSqrDistances().count(b), 0u);
    // With two members the valid indexes are 0 and 1; the one on either side of them gives null.
    EXPECT_EQ(mgr->GetPartyMemberIndex(-1), nullptr);
    EXPECT_EQ(mgr->GetPartyMemberIndex(2), nullptr);

    // Destroying: the event sees the data, then the actor is cleared and pooled.
    bool sawData = false;
    ActorManager<ActorController>::onActorUnregistered = [&](ActorController* x) {
        sawData = x->actorData() != nullptr;
    };
    mgr->DestroyActor(c);
    EXPECT_TRUE(sawData);
    // c can still be read after DestroyActor because it has gone to the pool and was not freed.
    EXPECT_EQ(c->actorData(), nullptr);
    EXPECT_FALSE(c->gameObject().activeSelf());
    EXPECT_EQ(mgr->CreateActor(nullptr), nullptr);
}

TEST_F(ActorTest, BroadcastReachesEveryActorInOrderWhileTheCallRegistersMore) {
    auto* mgr = Manager();
    data->path = "model2";
    ActorController* a = mgr->CreateParty(data);
    ActorController* b = mgr->CreateEnemy(data);
    std::vector<ActorController*> seen;
    mgr->BroadcastActors([&](ActorController* x) {
        seen.push_back(x);
        // The size check lets only the first call create an actor. That grows the manager's list
        // in the middle of the broadcast, so the walk must neither break nor reach the newcomer.
        if (seen.size() == 1) mgr->CreateActor(data); // a new actor waits for the next broadcast
    });
    EXPECT_EQ(seen, (std::vector<ActorController*>{a, b}));
    seen.clear();
    mgr->BroadcastActors([&](ActorController* x) { seen.push_back(x); });
    EXPECT_EQ(seen.size(), 3u);
    // An empty callback must be accepted without being called.
    mgr->BroadcastActors(nullptr);
}

} // namespace
