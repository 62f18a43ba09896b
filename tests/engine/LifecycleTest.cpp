/*
 * Checks the order in which the engine calls component lifecycle steps as objects are created,
 * enabled, moved in the tree, updated and destroyed. Recorder components write entries of the form
 * "tag.Step" into one shared log, and a test advances the engine with Frame() and compares that
 * log with the exact sequence it expects. Callbacks such as onUpdate and onDestroyed let a test
 * change the world in the middle of a pass. Later tests cover references after destruction,
 * application notifications and engine hooks. The log also holds the creation steps, so a test
 * interested in later frames clears it first.
 */
#include <memory>
#include <stdexcept>
#include <vector>

#include "EngineFixture.h"
#include "engine/Object.h"

using namespace engine;
using namespace enginetest;
using Strings = std::vector<std::string>;

// Adds no behaviour. It is a distinct type, so a test can look up a subtype through Recorder or
// search for a component that no plain Recorder matches.
class Derived : public Recorder {
public:
    using Recorder::Recorder;
};

TEST_F(EngineTest, AddToActiveObjectCreatesAtOnceAndStartsBeforeFirstUpdate) {
    auto* go = GameObject::Create("a");
    go->AddComponent<Recorder>("a");
    // No frame has run yet: on an active object both creation steps happen inside AddComponent.
    EXPECT_EQ(Log(), (Strings{"a.Create", "a.Enabled"}));
    Frame();
    EXPECT_EQ(Log(), (Strings{"a.Create", "a.Enabled", "a.Start", "a.Update", "a.LateUpdate"}));
    Log().clear();
    Frame();
    EXPECT_EQ(Log(), (Strings{"a.Update", "a.LateUpdate"}));
}

TEST_F(EngineTest, ComponentAddedDuringUpdateStartsNextFrame) {
    auto* go = GameObject::Create("a");
    auto* a = go->AddComponent<Recorder>("a");
    bool added = false;
    a->onUpdate = [&] {
        // The callback runs again in the second frame. Without this flag it would make another "b"
        // and the exact comparison below would see extra entries.
        if (!added) {
            added = true;
            GameObject::Create("b")->AddComponent<Recorder>("b");
        }
    };
    Frame();
    // Although "b" exists before the late update pass of this frame, it gets no LateUpdate,
    // because a component that has not started is left out of the whole frame.
    EXPECT_EQ(Only("b."), (Strings{"b.Create", "b.Enabled"}));
    Frame();
    EXPECT_EQ(Only("b."), (Strings{"b.Create", "b.Enabled", "b.Start", "b.Update", "b.LateUpdate"}));
}

// Re-enabling a started component inside a pass: one later in the order is updated in that
// pass, one earlier waits for the next frame; disabling one later skips it at once.
TEST_F(EngineTest, EnablingOrDisablingDuringUpdatesTakesEffectInOrder) {
    std::vector<Recorder*> r;
    // Creation order is the update order, so the expected logs below depend on a, b, c, d being
    // made in this sequence.
    for (const char* tag : {"a", "b", "c", "d"}) r.push_back(GameObject::Create(tag)->AddComponent<Recorder>(tag));
    // Gets Start out of the way, so that the later enabling concerns components that have already
    // started.
    Frame();
    r[0]->SetEnabled(false);
    r[3]->SetEnabled(false);
    GameObject::Create("e")->AddComponent<Recorder>("e"); // the update lists are made again
    Frame(2);
    Log().clear();
    r[1]->onUpdate = [&] {
        // These calls come from b, second in the order: the turn of a has passed, while c and d
        // are still to come in this pass.
        r[0]->SetEnabled(true);
        r[3]->SetEnabled(true);
        r[2]->SetEnabled(false);
    };
    Frame();
    // a misses this Update but gets LateUpdate, because that pass begins after it was enabled. c
    // gets neither, and the three state changes are logged inside b's update, at the moment of the
    // calls.
    EXPECT_EQ(Log(), (Strings{"b.Update", "a.Enabled", "d.Enabled", "c.Disabled", "d.Update", "e.Update",
                              "a.LateUpdate", "b.LateUpdate", "d.LateUpdate", "e.LateUpdate"}));
    // Stops the switching, so the next frame shows the settled order, with a back in first place
    // and c still absent.
    r[1]->onUpdate = nullptr;
    Log().clear();
    Frame();
    EXPECT_EQ(Log(), (Strings{"a.Update", "b.Update", "d.Update", "e.Update", "a.LateUpdate", "b.LateUpdate",
                              "d.LateUpdate", "e.LateUpdate"}));
}

TEST_F(EngineTest, SceneLoadRunsEveryCreationStepBeforeAnyStart) {
    Recorder* foundFromA = nullptr;
    SceneManager::Register("S", [&] {
        // The callback can be set after AddComponent only because creation steps are held back
        // while a scene is built. On an active object outside a build, Create would already have
        // run by this line.
        auto* a = GameObject::Create("A")->AddComponent<Recorder>("a");
        // Looks for a component built later in the same scene.
        a->onCreate = [&] { foundFromA = SceneManager::FindObjectOfType<Derived>(); };
        GameObject::Create("B")->AddComponent<Derived>("b");
        EXPECT_TRUE(Log().empty()) << "no creation step while the scene is built";
    });
    ASSERT_TRUE(SceneManager::LoadScene("S"));
    Frame(); // the load completes at the end of this frame
    // Both objects were built before a.Create ran, which is how a could find b. No Start appears,
    // since the load completes after this frame's update passes.
    EXPECT_EQ(Log(), (Strings{"a.Create", "a.Enabled", "b.Create", "b.Enabled"}));
    EXPECT_NE(foundFromA, nullptr);
    Frame();
    EXPECT_EQ(Log(), (Strings{"a.Create", "a.Enabled", "b.Create", "b.Enabled", "a.Start", "b.Start", "a.Update",
                              "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(EngineTest, InactiveObjectCreatesAtFirstActivation) {
    auto* parent = GameObject::Create("p");
    parent->SetActive(false);
    auto* child = GameObject::Create("c", &parent->transform());
    child->AddComponent<Recorder>("c");
    // activeSelf reports the child's own flag, while activeInHierarchy also depends on its
    // ancestors, so the two differ under an inactive parent.
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    Frame();
    EXPECT_TRUE(Log().empty());
    parent->SetActive(true);
    // Activating the parent reaches the child's component within the call, and the Create step
    // held back since AddComponent runs now, just before Enabled.
    EXPECT_EQ(Log(), (Strings{"c.Create", "c.Enabled"}));
    parent->SetActive(false);
    EXPECT_EQ(Log().back(), "c.Disabled");
    parent->SetActive(true);
    EXPECT_EQ(Log().back(), "c.Enabled");
    // The second activation adds Enabled but no further Create: creation happens once in a
    // component's life.
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "c.Create"), 1);
}

TEST_F(EngineTest, ReparentingUnderInactiveParentDisables) {
    auto* off = GameObject::Create("off");
    off->SetActive(false);
    auto* go = GameObject::Create("a");
    go->AddComponent<Recorder>("a");
    // The object's own active flag is not touched. Its effective state changes because the new
    // parent is inactive, and Disabled is delivered inside SetParent.
    go->transform().SetParent(&off->transform());
    EXPECT_FALSE(go->activeInHierarchy());
    EXPECT_EQ(Log().back(), "a.Disabled");
    // A null parent makes the object a root again, so the inactive ancestor no longer counts.
    go->transform().SetParent(nullptr);
    EXPECT_EQ(Log().back(), "a.Enabled");
}

TEST_F(EngineTest, StartWaitsUntilEnabled) {
    auto* go = GameObject::Create("a");
    auto* a = go->AddComponent<Recorder>("a");
    // Disabled before the first frame, so Start has not run yet. The two frames that follow must
    // neither run it nor lose it.
    a->SetEnabled(false);
    Frame(2);
    EXPECT_EQ(Log(), (Strings{"a.Create", "a.Enabled", "a.Disabled"}));
    a->SetEnabled(true);
    Frame();
    // Enabled comes from SetEnabled itself, and the postponed Start follows in the next frame,
    // ahead of the first Update.
    EXPECT_EQ(Log(),
              (Strings{"a.Create", "a.Enabled", "a.Disabled", "a.Enabled", "a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(EngineTest, DestroyCompletesAtFrameEndWithChildrenAndComponents) {
    auto* root = GameObject::Create("root");
    auto* child = GameObject::Create("child", &root->transform());
    // Ref turns to none when its target is destroyed, so it can still be asked after the frame,
    // when the raw pointers root and child must not be used.
    Ref<Recorder> r = root->AddComponent<Recorder>("r");
    Ref<Recorder> c = child->AddComponent<Recorder>("c");
    Ref<GameObject> childRef = child;
    Frame();
    Log().clear();

    Destroy(root);
    EXPECT_TRUE(r) << "still there until the end of the frame";
    EXPECT_TRUE(root->isDestroying());
    Frame();
    EXPECT_FALSE(r);
    EXPECT_FALSE(c);
    EXPECT_FALSE(childRef);
    // Destroying components get no more updates; children go before parents, each disabled
    // before its destroy step, and memory is freed last.
    EXPECT_EQ(Log(), (Strings{"c.Disabled", "c.Destroyed", "r.Disabled", "r.Destroyed", "c.~", "r.~"}));
    EXPECT_TRUE(SceneManager::activeScene().roots().empty());
}

TEST_F(EngineTest, DestroyingOneComponentLeavesTheOthers) {
    auto* go = GameObject::Create("a");
    auto* a = go->AddComponent<Recorder>("a");
    auto* b = go->AddComponent<Derived>("b");
    // The component is marked here and removed at the frame end, which is why the pointer may be
    // passed to Destroy again on the next line.
    Destroy(a);
    Destroy(a); // twice is harmless
    // b is found through its base type Recorder, as a is already skipped.
    EXPECT_EQ(go->GetComponent<Recorder>(), b) << "a component being destroyed is skipped";
    Frame();
    EXPECT_EQ(go->components().size(), 1u);
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "a.Destroyed"), 1);
    EXPECT_EQ(Only("b.").back(), "b.LateUpdate");
}

// The engine's pooled memory hands a destroyed component's block to the next one of its size:
// the newcomer is updated once a frame, never also in the place of the one that went.
TEST_F(EngineTest, ComponentMadeWhereADestroyedOneWasIsUpdatedOnce) {
    auto* old = GameObject::Create("old")->AddComponent<Recorder>("old");
    auto* keep = GameObject::Create("keep")->AddComponent<Recorder>("keep");
    // Puts both components through Start and into the running updates before one is taken away.
    Frame(2);
    Destroy(old);
    Frame();
    Log().clear();
    auto* fresh = GameObject::Create("new")->AddComponent<Recorder>("new");
    Frame(3);
    // Three frames give three entries. If the place of the destroyed component were still visited,
    // a reused block would show up here as additional updates.
    EXPECT_EQ(Only("new.Update"), (Strings{"new.Update", "new.Update", "new.Update"}));
    // The neighbour must be neither dropped nor doubled when the other two go and come.
    EXPECT_EQ(Only("keep.Update").size(), 3u);
    (void)keep;
    (void)fresh;
}

TEST_F(EngineTest, DestroyBeforeCreationSkipsEveryStep) {
    auto* go = GameObject::Create("a");
    // Deactivated before the component is added, so Create never runs for it.
    go->SetActive(false);
    go->AddComponent<Recorder>("a");
    Destroy(go);
    Frame();
    // With no Create there is nothing to undo: neither Disabled nor Destroyed is called, and the
    // destructor's entry is all that remains.
    EXPECT_EQ(Log(), (Strings{"a.~"}));
}

TEST_F(EngineTest, DestroyFromDestroyStepAndCreateDuringIt) {
    auto* a = GameObject::Create("a")->AddComponent<Recorder>("a");
    auto* bgo = GameObject::Create("b");
    bgo->AddComponent<Recorder>("b");
    // Runs during the frame end, while destruction is already in progress, so both the new Destroy
    // request and the new object arrive in the middle of that work.
    a->onDestroyed = [&] {
        Destroy(bgo);
        GameObject::Create("late")->AddComponent<Recorder>("late");
    };
    Destroy(&a->gameObject());
    Frame();
    // SIZE_MAX is what IndexOf gives for a missing entry. A single Frame() has run, so b must have
    // been handled in the same frame end as a.
    EXPECT_NE(IndexOf("b.Destroyed"), SIZE_MAX) << "destroyed in the same frame end";
    EXPECT_NE(GameObject::Find("late"), nullptr);
}

TEST_F(EngineTest, ThrowingCallbackIsReportedAndTheLoopGoesOn) {
    auto* a = GameObject::Create("a")->AddComponent<Recorder>("a");
    GameObject::Create("b")->AddComponent<Recorder>("b");
    a->onUpdate = [] { throw std::runtime_error("boom"); };
    Frame(2);
    // b comes after a in the order, so its two updates show that the exception did not cut the
    // pass short.
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "b.Update"), 2);
    // a is updated in the second frame too: throwing does not disable the component, and each
    // throw adds one error.
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "a.Update"), 2);
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_NE(Errors()[0].find("boom"), std::string::npos);
}

TEST_F(EngineTest, FindObjectOfTypeSeesActiveObjectsAndSubtypes) {
    EXPECT_EQ(SceneManager::FindObjectOfType<Recorder>(), nullptr);
    auto* off = GameObject::Create("off");
    off->AddComponent<Recorder>("off");
    off->SetActive(false);
    // The component on "off" was created while its object was active, yet the search passes over
    // it once the object is inactive.
    EXPECT_EQ(SceneManager::FindObjectOfType<Recorder>(), nullptr);
    auto* d = GameObject::Create("d")->AddComponent<Derived>("d");
    EXPECT_EQ(SceneManager::FindObjectOfType<Recorder>(), d);
    EXPECT_EQ(SceneManager::FindObjectsOfType<Recorder>().size(), 1u);
    // No frame follows, so being marked for destruction is enough to hide the component from the
    // search.
    Destroy(&d->gameObject());
    EXPECT_EQ(SceneManager::FindObjectOfType<Recorder>(), nullptr) << "being destroyed counts as gone";
}

TEST_F(EngineTest, RefReadsNoneAfterDestroyAndIdsAreNeverReused) {
    auto* a = GameObject::Create("a");
    // Copied out now, because the object cannot be read after it is destroyed.
    const int id = a->instanceId();
    Ref<GameObject> ref = a;
    Ref<GameObject> copy = ref;
    const std::weak_ptr<const void> token = a->lifeToken();
    EXPECT_FALSE(token.expired());
    Destroy(a);
    Frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_TRUE(ref == nullptr);
    EXPECT_TRUE(token.expired());
    // New objects may take the memory and the liveness place of destroyed ones: old Refs stay none.
    std::vector<Ref<GameObject>> fresh;
    // Making many objects gives the engine ample chance to reuse what the destroyed one occupied.
    // Their ids must still be greater than the old one.
    for (int i = 0; i < 64; ++i) {
        auto* b = GameObject::Create("b");
        EXPECT_GT(b->instanceId(), id);
        fresh.emplace_back(b);
    }
    EXPECT_FALSE(ref);
    EXPECT_FALSE(copy);
    for (auto& f : fresh) EXPECT_TRUE(f);
    Ref<GameObject> none;
    EXPECT_FALSE(none);
}

// An object kept and used again as new: every reference taken before reads none, as after a
// Destroy, while the object, its place and its lifecycle go on; one component already on its way
// out is still destroyed at the frame end.
TEST_F(EngineTest, RenewedObjectsAreNewToEveryReferenceAndLiveOn) {
    auto* root = GameObject::Create("root");
    auto* child = GameObject::Create("child", &root->transform());
    auto* r = root->AddComponent<Recorder>("r");
    auto* leaving = root->AddComponent<Derived>("leaving");
    auto* c = child->AddComponent<Recorder>("c");
    Frame();
    const int rootId = root->instanceId(), rId = r->instanceId();
    Ref<GameObject> rootRef = root, childRef = child;
    Ref<Recorder> rRef = r, cRef = c;
    const std::weak_ptr<const void> token = c->lifeToken();
    // Marked before the renewal, to show that a pending destruction is not cancelled by it.
    Destroy(leaving);
    Log().clear();

    // Renewing the root also covers its child object and the components of both, as the four Refs
    // below show.
    RenewIdentity(root);
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(rRef);
    EXPECT_FALSE(cRef);
    EXPECT_TRUE(token.expired());
    EXPECT_GT(root->instanceId(), rootId);
    EXPECT_GT(r->instanceId(), rId);
    EXPECT_TRUE(IsAlive(root) && IsAlive(r) && IsAlive(c));
    EXPECT_EQ(child->transform().parent(), &root->transform());
    // A Ref taken after the renewal binds to the new identity and works as usual.
    Ref<Recorder> again = r;
    EXPECT_EQ(again.get(), r);
    Frame();
    // Create, Enabled and Start do not run again, so the renewal is invisible to the components.
    // "leaving" gets no update and goes at the frame end.
    EXPECT_EQ(Log(), (Strings{"r.Update", "c.Update", "r.LateUpdate", "c.LateUpdate", "leaving.Disabled",
                              "leaving.Destroyed", "leaving.~"}));
    EXPECT_EQ(root->components().size(), 1u);
    RenewIdentity(nullptr); // none is ignored
    Destroy(root);
    Frame();
    EXPECT_FALSE(again);
}

TEST_F(EngineTest, PauseFocusAndQuitNotifications) {
    GameObject::Create("a")->AddComponent<Recorder>("a");
    auto* off = GameObject::Create("off");
    off->AddComponent<Recorder>("off");
    off->SetActive(false);
    std::vector<std::string> hooks;
    Engine::AddPauseHook([&](bool p) { hooks.push_back(p ? "pause" : "resume"); });
    Engine::AddFocusHook([&](bool f) { hooks.push_back(f ? "focus" : "blur"); });
    Engine::AddQuitHook([&] { hooks.push_back("quit"); });
    Frame();
    Log().clear();

    Engine::NotifyPause(true);
    Engine::NotifyPause(true); // no change: not told again
    Engine::NotifyFocus(false);
    EXPECT_TRUE(Log().empty()) << "delivered at the next frame start";
    Frame();
    EXPECT_TRUE(Engine::isPaused());
    EXPECT_FALSE(Engine::isFocused());
    // One entry for two NotifyPause(true) calls. The inactive object's component is told nothing.
    EXPECT_EQ(Only("a.P"), (Strings{"a.Pause1"}));
    EXPECT_EQ(Only("a.F"), (Strings{"a.Focus0"}));
    EXPECT_TRUE(Only("off.").empty());

    Log().clear();
    // Only asks for the end: isQuitting stays false until a frame handles the request.
    Engine::Quit();
    EXPECT_FALSE(Engine::isQuitting());
    Frame();
    EXPECT_TRUE(Engine::isQuitting());
    EXPECT_EQ(hooks, (Strings{"pause", "blur", "quit"}));
    // Quit first, then everything is destroyed.
    EXPECT_LT(IndexOf("a.Quit"), IndexOf("a.Destroyed"));
    EXPECT_TRUE(SceneManager::activeScene().roots().empty());
}

TEST_F(EngineTest, FrameEndAndRenderHooks) {
    int ends = 0;
    const int id = Engine::AddFrameEndHook([&] { ++ends; });
    std::vector<int> order;
    // Registered first but with the higher order value. The expected {1, 2} shows that lower
    // values run first, whatever the order of registration.
    Engine::AddRenderHook([&](SDL_Renderer*) { order.push_back(2); }, 5);
    Engine::AddRenderHook([&](SDL_Renderer*) { order.push_back(1); }, -1);
    Frame();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(order.empty()) << "no renderer, no drawing";
    Engine::SetRenderer(reinterpret_cast<SDL_Renderer*>(&ends)); // never dereferenced by the engine
    Frame();
    Engine::SetRenderer(nullptr);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    Engine::RemoveHook(id);
    Frame();
    // The hook counted the first two frames and was removed before the third.
    EXPECT_EQ(ends, 2);
}

// A frame runs the frame-end hooks that were there when the frame's run of them began: one
// removed by an earlier hook still gets its call, one added waits for the next frame, and one
// that removes itself (dropping what it captured) finishes its call unharmed.
TEST_F(EngineTest, FrameEndHooksChangedDuringTheirRunTakeEffectNextFrame) {
    Strings calls;
    int second = 0, added = 0;
    // The use count tells the last hook whether the copy it captured is still alive after it has
    // removed itself.
    auto self = std::make_shared<int>(0);
    int selfId = 0;
    Engine::AddFrameEndHook([&] {
        calls.push_back("first");
        if (second) {
            Engine::RemoveHook(second);
            second = 0;
        }
        if (!added) added = Engine::AddFrameEndHook([&] { calls.push_back("added"); });
    });
    second = Engine::AddFrameEndHook([&] { calls.push_back("second"); });
    // selfId is captured by reference because the id is known only once AddFrameEndHook returns,
    // while self is captured by value so that the hook owns a share.
    selfId = Engine::AddFrameEndHook([&calls, &selfId, self] {
        Engine::RemoveHook(selfId);
        calls.push_back("self " + std::to_string(self.use_count()));
    });
    self.reset();
    Frame();
    // "self 1" means that the test's own share is gone and one holder is left, the hook being run,
    // so removing it did not destroy its captures in mid-call.
    EXPECT_EQ(calls, (Strings{"first", "second", "self 1"}));
    calls.clear();
    Frame();
    EXPECT_EQ(calls, (Strings{"first", "added"}));
}
