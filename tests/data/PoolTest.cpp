// Named pools: handing out, taking back, caching one instance a frame, requests (also cancelled),
// and the component pools.
#include "ContentFixture.h"
#include "data/ComponentPool.h"

using namespace contenttest;
using Tamri::ManagedObject;
using Tamri::ObjectPool;
using Tamri::ObjectPoolManager;
using Tamri::ObjectRequest;

namespace {

// Start() is called by each test itself instead of running in SetUp, so a test can register
// further templates before the managers come up, as the particle test below does.
class PoolCase : public ContentCase {
protected:
    void Start() {
        // The placement is position (1, 2, 3), no rotation (glm takes w first), scale 2 and layer
        // 5. These are the values a pushed instance is expected to return to.
        engine::Resources::RegisterTemplate("fx/spark", [] { return engine::GameObject::Create("spark"); },
                                            {glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0), glm::vec3(2.f), 5});
        UseSettings(true);
        BuildBundles(StreamingDir(), "{}", {});
        StartManagers();
        ASSERT_TRUE(Tamri::AssetManager::isInitialized());
        ObjectPoolManager::Instance();
    }
};

} // namespace

// The first pop of a name also brings its pool into being, which is why GetPool is asked only
// afterwards. Here size() counts the instances both out and held, while remainSize() counts just
// the held ones.
TEST_F(PoolCase, HandsOutAndTakesBackLastPushedFirst) {
    Start();
    EXPECT_FALSE(ObjectPoolManager::PopInstance(""));
    ManagedObject* a = ObjectPoolManager::PopInstance("fx/spark");
    ASSERT_TRUE(a);
    ObjectPool* pool = ObjectPool::GetPool("fx/spark");
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->gameObject().name(), "POOL_fx/spark");
    EXPECT_EQ(a->transform().parent(), &pool->transform());
    EXPECT_TRUE(a->gameObject().activeSelf());
    EXPECT_TRUE(a->isManaged());

    ManagedObject* b = ObjectPoolManager::PopInstance("fx/spark");
    // Position and layer are moved away from the template's values, so the checks after the push
    // prove a reset: (9, 9, 9) goes back to (1, 2, 3) and layer 1 to 5.
    a->transform().SetLocalPosition(glm::vec3(9.f));
    a->SetLayer(1);
    ObjectPoolManager::PushInstance(a);
    ObjectPoolManager::PushInstance(a); // twice: held once
    ObjectPoolManager::PushInstance(b);
    EXPECT_EQ(pool->size(), 2);
    EXPECT_EQ(pool->remainSize(), 2);
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_EQ(a->transform().localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(a->gameObject().layer, 5);
    // The pushes were a, a, b, so the pool holds a below b and gives b first. Had the second push
    // of a counted, the size checks above would have seen 3.
    EXPECT_EQ(ObjectPoolManager::PopInstance("fx/spark"), b);
    EXPECT_EQ(ObjectPoolManager::PopInstance("fx/spark"), a);
    EXPECT_EQ(pool->size(), 2);

    // Destroying an instance instead of pushing it: the pool forgets it.
    engine::Destroy(&a->gameObject());
    // The count is read a frame after the destruction. Both instances were out, so 2 drops to 1
    // and b is still counted.
    Frame();
    EXPECT_EQ(pool->size(), 1);
}

// The routine builds the pool up to a wanted total, spreading the creation over frames so that a
// large pool does not stall one of them.
TEST_F(PoolCase, CachingMakesOneInstanceAFrame) {
    Start();
    auto* mgr = ObjectPoolManager::Instance();
    mgr->StartRoutine(mgr->CoAdjustPoolSize("fx/spark", 3));
    ObjectPool* pool = ObjectPool::GetPool("fx/spark");
    std::vector<int> sizes;
    // Each size is taken before its frame runs. Six frames leave room to spare for three instances
    // at one a frame.
    for (int i = 0; i < 6; ++i) {
        sizes.push_back(pool->size());
        Frame();
    }
    EXPECT_EQ(pool->size(), 3);
    EXPECT_EQ(pool->remainSize(), 3);
    // Never more than one new instance between two frames.
    for (size_t i = 1; i < sizes.size(); ++i) EXPECT_LE(sizes[i] - sizes[i - 1], 1);
    EXPECT_FALSE(pool->isCaching());
    // Already large enough: nothing more is made.
    mgr->StartRoutine(mgr->CoAdjustPoolSize("fx/spark", 2));
    // The wanted size is a minimum: asking for 2 when 3 exist destroys nothing.
    Frame(3);
    EXPECT_EQ(pool->size(), 3);
}

TEST_F(PoolCase, RequestsDeliverAndCancelMidway) {
    Start();
    // An empty pool: the request waits for the caching routine.
    auto r = ObjectRequest::PopInstanceAsync("fx/spark");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->isDone());
    // The flag is set while the request still waits and is applied on delivery, so the instance
    // arrives switched off.
    r->setActive(false);
    ASSERT_TRUE(FramesUntil([&] { return r->isDone(); }, 20));
    ASSERT_TRUE(r->instance());
    EXPECT_FALSE(r->instance()->gameObject().activeSelf());

    // A waiting instance is handed out inside the constructor.
    ObjectPoolManager::PushInstance(r->instance());
    auto quick = ObjectRequest::PopInstanceAsync("fx/spark");
    // No frame has run since the request was made, so a routine cannot have completed it.
    EXPECT_TRUE(quick->isDone());
    EXPECT_TRUE(quick->instance()->gameObject().activeSelf());
    // Cancelled after delivery: the instance goes back.
    ManagedObject* given = quick->instance();
    // Cancel() clears the request's own pointer, so the instance was saved in a local first to see
    // that it was switched off.
    quick->Cancel();
    EXPECT_FALSE(quick->isDone());
    EXPECT_FALSE(quick->instance());
    EXPECT_FALSE(given->gameObject().activeSelf());

    // Cancelled while pending: it never completes.
    ObjectPoolManager::PopInstance("fx/spark"); // takes the waiting one
    // The pop above emptied the pool, so this request has to wait for a new instance.
    auto pending = ObjectRequest::PopInstanceAsync("fx/spark");
    ASSERT_FALSE(pending->isDone());
    pending->Cancel();
    // These frames give the caching routine time to finish its work; the cancelled request must
    // not pick up the result.
    Frame(5);
    EXPECT_FALSE(pending->isDone());
    EXPECT_EQ(ObjectRequest::pendingCount(), 0u);
}

// A failed load still completes the request, with no instance and an error text, so a caller that
// waits for isDone() does not wait forever. The pool itself remains and remembers the failure.
TEST_F(PoolCase, MissingTemplateFailsRequests) {
    Start();
    auto r = ObjectRequest::PopInstanceAsync("fx/none");
    ASSERT_TRUE(FramesUntil([&] { return r->isDone(); }, 20));
    EXPECT_FALSE(r->instance());
    EXPECT_EQ(r->error(), "ObjectPoolManager.ObjectPool(POOL_fx/none) is load failed!!!");
    EXPECT_TRUE(ObjectPool::GetPool("fx/none")->isFailedLoad());
}

TEST_F(PoolCase, NoPoolsAfterQuit) {
    Start();
    // With the manager destroyed, both calls give null instead of bringing it back. "fx/other" was
    // not used before, so its lookup would have needed a new pool.
    engine::Destroy(&ObjectPoolManager::Instance()->gameObject());
    Frame();
    EXPECT_FALSE(ObjectPoolManager::PopInstance("fx/spark"));
    EXPECT_FALSE(ObjectPool::GetPool("fx/other"));
}

// ---------------------------------------------------------------- component pools

namespace {
class Bubble : public Tamri::PoolMonoBehaviour<Bubble> {};
class BubblePool : public Tamri::GameObjectPool<Bubble> {};
} // namespace

// This pool gets its prefab through a field, so the plain content fixture is enough and no manager
// is started.
TEST_F(ContentCase, ComponentPoolFillsAtStartAndIgnoresStrangers) {
    auto prefab = std::make_shared<engine::Prefab>(
        "bubble",
        [] {
        auto* go = engine::GameObject::Create("bubble");
        go->AddComponent<Bubble>();
        return go;
        },
        engine::Prefab::Placement{});
    auto* go = engine::GameObject::Create("pool");
    // The object stays inactive while the fields are filled in. Activating it earlier could start
    // the pool without its prefab and size.
    go->SetActive(false);
    auto* pool = go->AddComponent<BubblePool>();
    pool->m_szPoolName = "bubbles";
    pool->m_iPoolSize = 3;
    pool->m_prefabObject = prefab;
    pool->isRegistered(true);
    go->SetActive(true);
    Frame();
    EXPECT_EQ(pool->inactiveCount(), 3);
    EXPECT_EQ(pool->activeCount(), 0);
    Bubble* first = pool->PopInstance();
    pool->PopInstance();
    pool->PopInstance();
    // Three instances were prepared, so the fourth pop has to make one: 4 active, 0 waiting.
    Bubble* fourth = pool->PopInstance();
    EXPECT_TRUE(first && fourth);
    EXPECT_EQ(pool->activeCount(), 4);
    EXPECT_EQ(pool->inactiveCount(), 0);

    // It has the right component type but did not come from this pool, so pushing it leaves the
    // waiting count at 0.
    auto* stranger = engine::GameObject::Create("stranger")->AddComponent<Bubble>();
    pool->PushInstance(stranger);
    EXPECT_EQ(pool->inactiveCount(), 0);
    // The instance finds its own pool; the caller does not name one.
    first->BackToPool();
    EXPECT_EQ(pool->inactiveCount(), 1);
    EXPECT_FALSE(first->gameObject().activeSelf());
}

TEST_F(PoolCase, ParticleEffectReturnsItselfWhenDead) {
    engine::Resources::RegisterTemplate("fx/burst", [] {
        auto* go = engine::GameObject::Create("burst", true);
        auto* ps = go->AddComponent<engine::ui::ParticleSystem>();
        // The short lifetime and duration let the effect die well within the frame limit used
        // below.
        ps->startLifetime = {0.05f, 0.05f};
        ps->duration = 0.05f;
        go->AddComponent<Tamri::ManagedParticle>();
        return go;
    });
    Start();
    // The cast holds because the template adds a ManagedParticle; PopInstance itself returns the
    // base type.
    auto* fx = static_cast<Tamri::ManagedParticle*>(ObjectPoolManager::PopInstance("fx/burst"));
    ASSERT_TRUE(fx);
    ASSERT_TRUE(fx->m_particleSystem);
    // Nothing here pushes the effect, so its going inactive shows that it returned by itself.
    ASSERT_TRUE(FramesUntil([&] { return !fx->gameObject().activeSelf(); }, 120));
    EXPECT_EQ(ObjectPool::GetPool("fx/burst")->remainSize(), 1);
    EXPECT_EQ(fx->m_particleSystem->particleCount(), 0);
}

// A component pool's particle effect: its system (found below its object) plays when the effect
// is handed out and does not play by itself; once its particles have died the effect goes back
// to its pool on its own, and a push while it still lives stops and clears it.
TEST_F(ContentCase, ComponentPoolParticlePlaysAndGoesBackWhenDead) {
    auto prefab = std::make_shared<engine::Prefab>(
        "sparkle",
        [] {
        auto* go = engine::GameObject::Create("sparkle");
        auto* emitter = engine::GameObject::Create("emitter");
        emitter->transform().SetParent(&go->transform(), false);
        auto* ps = emitter->AddComponent<engine::ui::ParticleSystem>();
        // With this off, the isPlaying() check after a pop can succeed only because handing out
        // started the system.
        ps->playOnEnable = false;
        ps->startLifetime = {0.05f, 0.05f};
        ps->duration = 0.05f;
        go->AddComponent<Tamri::PoolMonoParticle>();
        return go;
        },
        engine::Prefab::Placement{});
    auto* go = engine::GameObject::Create("pool");
    go->SetActive(false);
    auto* pool = go->AddComponent<Tamri::GameObjectPool<Tamri::PoolMonoParticle>>();
    pool->m_szPoolName = "sparkles";
    // One prepared instance serves both rounds, so the second also shows that a returned effect
    // can play again.
    pool->m_iPoolSize = 1;
    pool->m_prefabObject = prefab;
    pool->isRegistered(true);
    go->SetActive(true);
    Frame();
    ASSERT_EQ(pool->inactiveCount(), 1);

    // Round 0 lets the particles die by themselves; round 1 pushes the effect while they are
    // alive. Both must end with 1 waiting and 0 active.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Tamri::PoolMonoParticle* fx = pool->PopInstance();
        ASSERT_TRUE(fx);
        engine::ui::ParticleSystem* ps = fx->m_particleSystem.get();
        ASSERT_TRUE(ps);
        EXPECT_TRUE(ps->isPlaying());
        Frame();
        // Seeing particles first gives the later count of 0 a meaning: they were there and went
        // away.
        EXPECT_GT(ps->particleCount(), 0);
        if (round == 0) {
            ASSERT_TRUE(FramesUntil([&] { return !fx->gameObject().activeSelf(); }, 120));
        } else {
            pool->PushInstance(fx);
            EXPECT_FALSE(fx->gameObject().activeSelf());
            EXPECT_FALSE(ps->IsAlive());
        }
        EXPECT_EQ(ps->particleCount(), 0);
        EXPECT_EQ(pool->inactiveCount(), 1);
        EXPECT_EQ(pool->activeCount(), 0);
    }
}
