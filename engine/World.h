#pragma once
// Inside of the engine: the objects, components, routines, scenes and hooks of the run, and the
// lifecycle steps. Only the engine's own sources include this.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Window;

namespace engine {

struct ObjectAccess {
    static void Expire(Object& o) noexcept { o.ExpireLife(); }
    static void Renew(Object& o) noexcept { o.RenewLife(); }
    static GameObject* AsGameObject(Object* o) noexcept {
        return o->m_kind == Object::Kind::GameObject ? static_cast<GameObject*>(o) : nullptr;
    }
    static Component* AsComponent(Object* o) noexcept {
        return o->m_kind == Object::Kind::Component ? static_cast<Component*>(o) : nullptr;
    }
};

// A running routine. Entries are kept for the whole run and reused (see RoutineHandle): one that
// has ended leaves the list at the next compaction and is handed out again under a new serial.
struct RoutineEntry {
    Component* owner = nullptr;
    Routine rootRoutine; // the routine started, when it is a Routine
    std::unique_ptr<IEnumerator> rootOwned; // otherwise the enumerator started
    IEnumerator* root = nullptr; // whichever of the two it is
    std::vector<IEnumerator*> stack; // awaited enumerators (owned by the ones yielding them)
    RoutineHandle waitFor;
    bool waitingForRoutine = false;
    int64_t startFrame = 0;
    bool finished = false;
    bool stepping = false;
    bool awaited = false; // another routine waits for its end
    uint64_t serial = 1; // changes each time the entry is reused
    RoutineEntry* nextFree = nullptr;
};

struct RoutineAccess {
    static RoutineHandle Make(RoutineEntry* e) {
        RoutineHandle h;
        h.m_entry = e;
        h.m_serial = e->serial;
        return h;
    }
    // The entry while it is in the scheduler's list (finished or not); none once it has left.
    static RoutineEntry* Get(const RoutineHandle& h) {
        return h.m_entry && h.m_entry->serial == h.m_serial ? h.m_entry : nullptr;
    }
};

// An object and the objects above it, each with its stamp as recorded: while Matches holds,
// nothing above it has moved and no component there has come, gone or started to be destroyed
// (active and enabled states are not covered: read them live).
struct AncestorPath {
    std::vector<std::pair<const GameObject*, uint64_t>> nodes;
    bool Matches(const GameObject& go) const noexcept {
        size_t i = 0;
        for (const Transform* t = &go.transform(); t; t = t->parent(), ++i) {
            const GameObject& g = t->gameObject();
            if (i >= nodes.size() || nodes[i].first != &g || nodes[i].second != g.m_stamp) return false;
        }
        return i == nodes.size();
    }
    void Record(const GameObject& go) {
        nodes.clear();
        for (const Transform* t = &go.transform(); t; t = t->parent())
            nodes.emplace_back(&t->gameObject(), t->gameObject().m_stamp);
    }
    // Matches, given the world's last stamp: while no stamp at all has been given out since the
    // path last matched, it still does, and the walk up is skipped.
    bool MatchesAt(const GameObject& go, uint64_t lastStamp) noexcept {
        if (matchedAt == lastStamp && !nodes.empty() && nodes.front().first == &go) return true;
        if (!Matches(go)) return false;
        matchedAt = lastStamp;
        return true;
    }
    void RecordAt(const GameObject& go, uint64_t lastStamp) {
        Record(go);
        matchedAt = lastStamp;
    }
    uint64_t matchedAt = 0; // 0: never (stamps start at 1)
};

struct PendingLoad {
    std::string name;
    LoadMode mode = LoadMode::Single;
    std::shared_ptr<AsyncOperation> op;
    int64_t notBeforeFrame = 0; // completes at the end of a frame >= this
    bool unload = false;
};

struct Hook {
    int id = 0;
    int order = 0;
    std::function<void()> plain;
    std::function<void(bool)> flag;
    std::function<void(SDL_Renderer*)> render;
    std::function<uint64_t()> prepare; // render hooks that can say in advance what they will draw
};

// A list of hooks whose runs each go over the list as it stood when the run began: hooks added
// meanwhile wait for the next run, hooks removed meanwhile still get their call, and a hook that
// removes itself stays alive until the run ends. A run holds the list it began with, and a change
// made while one does goes to a copy, so a run costs no copy of the list.
class HookList {
public:
    using List = std::vector<Hook>;
    // The list as it stands now, kept unchanged for as long as it is held; none while empty.
    std::shared_ptr<const List> Snapshot() const noexcept { return m_list; }
    // The list to change (copied first while a run holds it).
    List& Edit() {
        if (!m_list) m_list = std::make_shared<List>();
        else if (m_list.use_count() > 1) m_list = std::make_shared<List>(*m_list);
        return *m_list;
    }
    bool Has(int id) const noexcept {
        if (m_list)
            for (const Hook& h : *m_list)
                if (h.id == id) return true;
        return false;
    }
    void clear() noexcept { m_list.reset(); }

private:
    std::shared_ptr<List> m_list;
};

struct World {
    static World& Get() {
        // Never destroyed: user components must not run at static destruction time.
        static World* w = new World();
        return *w;
    }

    // ----- objects -----
    std::vector<std::unique_ptr<GameObject>> objects; // creation order
    std::vector<Component*> components; // adding order
    std::vector<Component*> pendingStart;
    struct Doomed {
        Object* obj;
        GameObject* go; // the object when it is a GameObject, else none (a component)
        LifeCheck life;
    };
    std::vector<Doomed> destroyQueue;
    std::vector<std::unique_ptr<Object>> graveyard; // freed after the destroy phase
    // Emptied lists kept for their memory: the destroy phase's working lists, and the component
    // lists of destroyed objects, handed to new objects as they get their first component.
    std::vector<Doomed> spareQueue;
    std::vector<std::unique_ptr<Object>> spareGraveyard;
    std::vector<std::vector<std::unique_ptr<Component>>> spareComponentLists;
    static constexpr size_t kSpareLists = 1024, kSpareListCapacity = 8;
    bool componentsDirty = false;
    // Stamps (see AncestorPath): each object's changes when its parent, its components or their
    // being destroyed change.
    uint64_t lastStamp = 0;
    uint64_t NewStamp() noexcept { return ++lastStamp; }
    // Changes when a component is enabled or disabled or an object's active state in the
    // hierarchy changes (what stamps do not cover).
    uint64_t activityEpoch = 0;
    void Restamp(GameObject& go) noexcept { go.m_stamp = NewStamp(); }
    // The components whose class has an update (late update) of its own, in adding order; brought
    // up to date at the start of the next pass after a change: components attached since are
    // appended, and gone ones (destroyed, or found to have no update) are dropped. Stale: made
    // again from `components`.
    std::vector<Component*> updaters, lateUpdaters;
    std::vector<Component*> attachedSinceLists; // in adding order
    bool updatersStale = true;
    bool updatersPrune = false;
    void RefreshUpdaters();
    void PruneUpdaters(); // drops the destroyed and those found to have no update
    // Per class (Component::typeIndex): bit 1 when its components have no update of their own,
    // bit 2 no late update, as the first call of one of them found. Components of such a class
    // join the lists above no more.
    std::vector<uint8_t> classNoUpdates;
    void NoteNoUpdate(const Component* c, uint8_t bit);
    // Marks the component as its class is known to be; true when it still has an update (Late:
    // late update) that may run.
    bool MayUpdate(Component* c, bool late);
    // The places in those lists of the components that were started and enabled when made: a
    // pass visits only these, since no other can be updated unless one becomes started or
    // enabled, which makes them stale (and, inside a pass, sends the pass on over the whole list).
    struct ReadyList {
        std::vector<Component*> components;
        std::vector<uint32_t> places; // each one's place in the whole list
    };
    ReadyList readyUpdaters, readyLateUpdaters;
    bool readyStale = true, readyLateStale = true;
    bool inUpdatePass = false;
    bool enabledInPass = false; // a started component was enabled during the running pass
    // Started, enabled and not being destroyed: what an update pass steps.
    static bool Updatable(const Component* c) noexcept {
        return c->m_started && c->m_enabledCalled && !c->m_destroying;
    }
    // One component's update (Late: late update) step, when its class has one.
    template<bool Late> void UpdateOne(Component* c);
    // The update steps of `list` from place `from` on.
    template<bool Late> void RunUpdates(const std::vector<Component*>& list, size_t from);

    // ----- scene building -----
    int buildDepth = 0;
    Scene* buildTarget = nullptr;
    std::vector<Component*> deferredCreate;

    // ----- scenes -----
    std::map<std::string, SceneManager::Builder> builders;
    std::vector<std::unique_ptr<Scene>> scenes; // loaded scenes, in load order
    std::vector<std::unique_ptr<Scene>> retired; // unloaded scenes (kept so references stay valid)
    Scene persistent;
    Scene* active = nullptr;
    int nextSceneHandle = 1;
    std::vector<PendingLoad> pendingLoads;
    std::vector<std::pair<int, std::function<void(Scene&, LoadMode)>>> sceneHooks;

    // ----- routines -----
    std::vector<RoutineEntry*> routines; // start order
    RoutineEntry* freeEntries = nullptr; // entries ready for reuse
    size_t finishedRoutines = 0; // finished entries still in the list

    // ----- frame and application state -----
    bool inFrame = false;
    bool quitRequested = false;
    bool quitting = false;
    bool quitDone = false;
    bool focused = true;
    bool paused = false;
    std::vector<std::pair<int, bool>> notifications; // 0 pause, 1 focus
    int targetFrameRate = 60;
    int vSyncCount = 0;
    SDL_Renderer* renderer = nullptr;
    SDL_Window* window = nullptr;
    bool drawFrame = true; // the render hooks run in this frame (headless runs draw only seen frames)
    bool drawIfLast = false; // an undrawn frame is drawn all the same when a quit makes it the last
    // In a window: a frame whose picture equals the one on screen is not drawn again.
    bool skipUnchanged = false;
    bool forceDraw = false; // this frame is drawn whatever it shows
    bool frameDrawn = false; // this frame's render hooks ran
    bool haveShown = false; // shownFingerprint names what the screen shows
    uint64_t shownFingerprint = 0;
    int screenW = 1280, screenH = 720;

    // ----- hooks -----
    int nextHookId = 1;
    HookList frameEndHooks, pauseHooks, focusHooks, quitHooks, renderHooks;

    World();
    void ResetAll();

    // ----- lifecycle -----
    Scene* TargetScene() { return buildTarget ? buildTarget : active; }
    void Attach(GameObject& go, std::unique_ptr<Component> c);
    // Brings a component's creation and enable/disable steps in line with its state.
    void Sync(Component* c);
    void Disable(Component* c); // disable step, then its routines end
    // After an object's own active state or its parent changed. Most calls change no active state
    // at all and end here; the rest go over the subtree.
    void HierarchyChanged(GameObject& go) {
        const Transform* p = go.m_transform->m_parent;
        const bool parentActive = p ? p->gameObject().m_activeInHierarchy : true;
        if ((go.m_activeSelf && parentActive) == go.m_activeInHierarchy) return;
        PropagateActive(go);
    }
    void PropagateActive(GameObject& root);
    void MarkDestroying(GameObject& go);
    void QueueDestroy(Object* o);
    // Completes every queued destruction (and those queued meanwhile); frees memory.
    void CompleteDestroys() {
        if (destroyQueue.empty() && graveyard.empty() && !componentsDirty) return; // the usual frame
        CompleteQueuedDestroys();
    }
    void CompleteQueuedDestroys();
    void DestroyObjectNow(GameObject& go);
    void DestroyComponentNow(Component* c);
    void Compact();
    void DestroyAllNow(bool includePersistent);

    // ----- passes -----
    void StartPass();
    void UpdatePass(bool late);
    void RoutinePass();
    void DeliverNotifications();
    void ProcessLoads(bool force);
    void CompleteLoad(PendingLoad& load);
    void Quit();

    // ----- routines -----
    RoutineHandle StartRoutine(Component* owner, std::unique_ptr<IEnumerator> r);
    RoutineHandle StartRoutine(Component* owner, Routine&& r);
    bool AcceptsRoutine(Component* owner); // false (reported) when the owner cannot host one
    RoutineHandle Launch(RoutineEntry* e, Component* owner);
    RoutineEntry* NewEntry();
    void RecycleEntry(RoutineEntry* e);
    void Step(RoutineEntry* e);
    void StopEntry(RoutineEntry& e);
    static void ReleaseRoutine(RoutineEntry& e); // destroys what the entry runs
    void StopRoutinesOf(Component* c);
    void CompactRoutines();

    // ----- guarded calls -----
    template<class F> void Guard(const char* where, F&& f) {
        try {
            f();
        } catch (const std::exception& ex) {
            Report(where, ex.what());
        } catch (...) {
            Report(where, "unknown exception");
        }
    }
    static void Report(const std::string& where, const std::string& what);

    // Component callbacks (the world is the component's friend).
    static void CallCreate(Component* c) { c->OnCreate(); }
    static void CallEnabled(Component* c) { c->OnEnabled(); }
    static void CallStart(Component* c) { c->OnStart(); }
    static void CallUpdate(Component* c) { c->OnUpdate(); }
    static void CallLateUpdate(Component* c) { c->OnLateUpdate(); }
    static void CallDisabled(Component* c) { c->OnDisabled(); }
    static void CallDestroyed(Component* c) { c->OnDestroyed(); }
    static void CallPause(Component* c, bool b) { c->OnAppPause(b); }
    static void CallFocus(Component* c, bool b) { c->OnAppFocus(b); }
    static void CallQuit(Component* c) { c->OnAppQuit(); }
};

} // namespace engine
