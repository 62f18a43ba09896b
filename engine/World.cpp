/*
 * Takes components from attachment through creation, start, updates and destruction, with each
 * callback run inside Guard. Attach and PropagateActive both lead to Sync, which compares a
 * component's flags with its object's state and makes the callbacks that are due. Destruction has
 * two steps: QueueDestroy marks and queues, CompleteQueuedDestroys makes the callbacks and frees
 * the dead last. Update passes work from cached lists, so a change in who is due must raise the
 * matching stale flag.
 */
#include "engine/World.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Time.h"

namespace engine {

World::World() {
    // This scene stays out of `scenes`, so ResetAll, which retires everything in that list, leaves
    // it as it is.
    persistent.m_name = "DontDestroyOnLoad";
    persistent.m_handle = -1;
    persistent.m_loaded = true;
    auto s = std::make_unique<Scene>();
    s->m_handle = nextSceneHandle++;
    s->m_loaded = true;
    active = s.get();
    scenes.push_back(std::move(s));
}

void World::Report(const std::string& where, const std::string& what) { Engine::ReportError(where, what); }

// ---------------------------------------------------------------- lifecycle

void World::Attach(GameObject& go, std::unique_ptr<Component> up) {
    Component* c = up.get();
    Restamp(go);
    c->m_gameObject = &go;
    // A list without memory of its own takes over one that DestroyObjectNow put by, which saves an
    // allocation when objects come and go.
    if (go.m_components.capacity() == 0 && !spareComponentLists.empty()) {
        go.m_components = std::move(spareComponentLists.back());
        spareComponentLists.pop_back();
    }
    go.m_components.push_back(std::move(up));
    components.push_back(c);
    // Lets RefreshUpdaters append the newcomer at the next pass instead of building both updater
    // lists anew.
    attachedSinceLists.push_back(c);
    if (go.m_destroying) { // goes with its object, never created
        c->m_destroying = true;
        return;
    }
    // While something is being built, creation waits: Sync does not create a component as long as
    // m_deferCreate is set.
    if (buildDepth > 0) {
        c->m_deferCreate = true;
        deferredCreate.push_back(c);
        return;
    }
    Sync(c);
}

// The flag is cleared before the callback, so a Sync reached from inside OnDisabled does not call
// it a second time. Routines are stopped after it, which also catches those the callback started.
void World::Disable(Component* c) {
    c->m_enabledCalled = false;
    Guard("OnDisabled", [&] { CallDisabled(c); });
    StopRoutinesOf(c);
}

// Brings a component in line with its flags: OnCreate once, then OnEnabled or OnDisabled when the
// wanted state differs from m_enabledCalled. Without a change it makes no callback, so it may be
// called again freely.
void World::Sync(Component* c) {
    if (c->m_destroyed) return;
    GameObject& go = *c->m_gameObject;
    // An inactive object's component is not created here; its OnCreate waits until the object is
    // active.
    if (!go.m_activeInHierarchy) {
        if (c->m_enabledCalled) Disable(c);
        return;
    }
    if (c->m_deferCreate) return;
    if (!c->m_created) {
        if (c->m_destroying) return; // destroyed before it was ever created
        // Set before the callback, so a nested Sync does not create it twice. It also joins
        // pendingStart first, so components that its OnCreate attaches come after it in the start
        // order.
        c->m_created = true;
        pendingStart.push_back(c);
        Guard("OnCreate", [&] { CallCreate(c); });
        if (c->m_destroyed) return;
    }
    // Worked out only now, because OnCreate may have switched off the component or its object.
    const bool want = c->m_enabled && go.m_activeInHierarchy && !c->m_destroying;
    if (want && !c->m_enabledCalled) {
        c->m_enabledCalled = true;
        readyStale = readyLateStale = true;
        // A started component that comes on during a pass may be missing from the ready list; this
        // tells UpdatePass to go on over the full list.
        if (inUpdatePass && c->m_started) enabledInPass = true;
        Guard("OnEnabled", [&] { CallEnabled(c); });
    } else if (!want && c->m_enabledCalled) {
        Disable(c);
    }
}

// Works in two rounds: the recursion sets the flags and collects the objects whose state flipped,
// parents before children; then Sync runs on their components. Switching off A with children B and
// C collects A, B, C and calls back C, B, A. Under an inactive parent, switching an object on
// collects nothing, as the combined flag stays false.
void World::PropagateActive(GameObject& root) {
    std::vector<GameObject*> changed;
    std::function<void(GameObject&, bool)> visit = [&](GameObject& g, bool parentActive) {
        const bool ah = g.m_activeSelf && parentActive;
        if (ah == g.m_activeInHierarchy) return; // nothing below changes either
        g.m_activeInHierarchy = ah;
        changed.push_back(&g);
        for (Transform* t : g.m_transform->m_children) visit(t->gameObject(), ah);
    };
    Transform* p = root.m_transform->m_parent;
    visit(root, p ? p->gameObject().m_activeInHierarchy : true);
    if (changed.empty()) return;
    ++activityEpoch;
    // Every flag of the subtree is set before the first callback: activation parents first,
    // deactivation children first.
    if (!changed.front()->m_activeInHierarchy) std::reverse(changed.begin(), changed.end());
    for (GameObject* g : changed) {
        // A copy, because callbacks may add to or take from m_components during the walk.
        std::vector<Component*> comps;
        comps.reserve(g->m_components.size());
        for (auto& c : g->m_components) comps.push_back(c.get());
        for (Component* c : comps) Sync(c);
    }
}

// Marks the whole subtree at once, so Sync no longer creates or enables anything in it while the
// queue waits. Each object gets its own entry; a child that went with its parent fails the life
// check later and is skipped.
void World::MarkDestroying(GameObject& go) {
    Restamp(go);
    if (!go.m_destroying) {
        go.m_destroying = true;
        destroyQueue.push_back({&go, &go, go.lifeCheck()});
    }
    for (auto& c : go.m_components) c->m_destroying = true;
    for (Transform* t : go.m_transform->m_children) MarkDestroying(t->gameObject());
}

// Makes no callback and frees nothing. What is already marked returns early, so an object enters
// the queue once however often it is destroyed.
void World::QueueDestroy(Object* o) {
    if (!IsAlive(o)) return;
    if (auto* go = ObjectAccess::AsGameObject(o)) {
        if (go->m_destroying) return;
        MarkDestroying(*go);
    } else if (auto* c = ObjectAccess::AsComponent(o)) {
        if (c->m_destroying) return;
        if (c->m_gameObject) Restamp(*c->m_gameObject);
        c->m_destroying = true;
        destroyQueue.push_back({c, nullptr, c->lifeCheck()});
    }
}

static void StopRoutinesOfTree(World& w, GameObject& go) {
    for (auto& c : go.components()) w.StopRoutinesOf(c.get());
    for (Transform* t : go.transform().children()) StopRoutinesOfTree(w, t->gameObject());
}

// Repeats until the queue is empty, since callbacks and destructors may queue more. The dead wait
// in the graveyard until the round's callbacks are over, so their memory can still be read during
// these.
void World::CompleteQueuedDestroys() {
    do {
        while (!destroyQueue.empty()) {
            // The batch is taken whole (what its steps queue waits for the next one); the two
            // lists trade places so that neither gives up its memory.
            std::vector<Doomed> batch = std::move(spareQueue);
            batch.swap(destroyQueue);
            // Every routine of the batch ends before the first object goes.
            for (auto& d : batch) {
                if (!d.life.alive()) continue;
                if (d.go) StopRoutinesOfTree(*this, *d.go);
                else StopRoutinesOf(static_cast<Component*>(d.obj));
            }
            for (auto& d : batch) {
                if (!d.life.alive()) continue; // went with its parent
                if (d.go) DestroyObjectNow(*d.go);
                else DestroyComponentNow(static_cast<Component*>(d.obj));
            }
            batch.clear();
            spareQueue = std::move(batch);
        }
        // Must come before the graveyard is emptied: Compact reads m_destroyed from the components
        // themselves to drop them from the lists.
        Compact();
        std::vector<std::unique_ptr<Object>> dead = std::move(spareGraveyard);
        // Emptied as a local list, so a destructor that adds to the graveyard does not touch the
        // one being cleared.
        dead.swap(graveyard);
        dead.clear(); // destructors run here; they may queue more
        spareGraveyard = std::move(dead);
    } while (!destroyQueue.empty());
}

// Takes down a subtree: children first, then OnDisabled on the components, then OnDestroyed, and
// last the links to parent and world. The object moves to the graveyard instead of being freed, so
// callers further up the stack can still read it.
void World::DestroyObjectNow(GameObject& go) {
    if (!go.alive()) return;
    Restamp(go);
    go.m_destroying = true;
    {
        // A copy, because each child erases itself from m_children as it goes.
        auto kids = go.m_transform->m_children;
        for (Transform* t : kids) DestroyObjectNow(t->gameObject());
    }
    // The components as they are now (callbacks may add more); a few are kept on the stack.
    Component* few[8];
    std::vector<Component*> many;
    const size_t nc = go.m_components.size();
    // Up to 8 components need no allocation; beyond that the comma expression sizes `many` before
    // its data pointer is taken.
    Component** const comps = nc <= std::size(few) ? few : (many.resize(nc), many.data());
    for (size_t i = 0; i < nc; ++i) comps[i] = go.m_components[i].get();
    // A round of its own, so the components collected are all disabled before the first
    // OnDestroyed runs.
    for (size_t i = 0; i < nc; ++i) {
        Component* c = comps[i];
        c->m_destroying = true;
        if (c->m_enabledCalled) Disable(c);
    }
    for (size_t i = 0; i < nc; ++i) StopRoutinesOf(comps[i]);
    for (size_t i = 0; i < nc; ++i) {
        Component* c = comps[i];
        if (c->m_destroyed) continue;
        // Raised before the callback, so a nested destroy of the same component finds it set and
        // OnDestroyed comes only once. A component that was never created gets no OnDestroyed.
        c->m_destroyed = true;
        if (c->m_created) Guard("OnDestroyed", [&] { CallDestroyed(c); });
    }
    // Children attached during the callbacks go too.
    while (!go.m_transform->m_children.empty()) {
        Transform* t = go.m_transform->m_children.back();
        DestroyObjectNow(t->gameObject());
        if (!go.m_transform->m_children.empty() && go.m_transform->m_children.back() == t)
            go.m_transform->m_children.pop_back(); // cannot happen; guards against a loop
    }
    // Unlinked only after the callbacks, so they can still see which parent the object had.
    if (Transform* p = go.m_transform->m_parent) {
        auto& sib = p->m_children; // holds each child once
        if (auto it = std::find(sib.begin(), sib.end(), go.m_transform.get()); it != sib.end()) sib.erase(it);
        go.m_transform->m_parent = nullptr;
        go.m_transform->NoteChange();
    }
    // This list may hold components attached during the callbacks. Attach marked them as
    // destroying, so they were never created and go without callbacks. Routines are stopped again
    // for those that OnDestroyed started.
    for (auto& up : go.m_components) {
        StopRoutinesOf(up.get());
        up->m_destroyed = true;
        ObjectAccess::Expire(*up);
        graveyard.push_back(std::move(up));
    }
    go.m_components.clear();
    // The emptied list keeps its memory for Attach; the two limits stop large or numerous lists
    // from holding on to it.
    if (go.m_components.capacity() <= kSpareListCapacity && spareComponentLists.size() < kSpareLists)
        spareComponentLists.push_back(std::move(go.m_components));
    ObjectAccess::Expire(go);
    // Moving the object out leaves a null slot, so the m_objectIndex of the others stays right
    // until Compact closes the gaps.
    if (go.m_objectIndex < objects.size() && objects[go.m_objectIndex].get() == &go)
        graveyard.push_back(std::move(objects[go.m_objectIndex]));
    componentsDirty = true;
}

// Removes one component from an object that lives on, in the order DestroyObjectNow uses. The
// second StopRoutinesOf ends routines that OnDestroyed started.
void World::DestroyComponentNow(Component* c) {
    if (c->m_destroyed || !c->alive()) return;
    Restamp(*c->m_gameObject);
    c->m_destroying = true;
    if (c->m_enabledCalled) Disable(c);
    StopRoutinesOf(c);
    c->m_destroyed = true;
    if (c->m_created) Guard("OnDestroyed", [&] { CallDestroyed(c); });
    StopRoutinesOf(c);
    ObjectAccess::Expire(*c);
    auto& list = c->m_gameObject->m_components;
    // Searched for only after the callbacks, which may have changed the list and the component's
    // place in it.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == c) {
            graveyard.push_back(std::move(*it));
            list.erase(it);
            break;
        }
    }
    componentsDirty = true;
}

void World::Compact() {
    if (!componentsDirty) return;
    componentsDirty = false;
    // The updater lists lose the destroyed now, while their memory is still theirs (a component
    // made later may get the same address). While a pass walks them they are made again instead.
    if (inUpdatePass) updatersStale = true;
    else PruneUpdaters();
    auto gone = [](Component* c) { return c->m_destroyed; };
    components.erase(std::remove_if(components.begin(), components.end(), gone), components.end());
    attachedSinceLists.erase(std::remove_if(attachedSinceLists.begin(), attachedSinceLists.end(), gone),
                             attachedSinceLists.end());
    pendingStart.erase(std::remove_if(pendingStart.begin(), pendingStart.end(), gone), pendingStart.end());
    deferredCreate.erase(std::remove_if(deferredCreate.begin(), deferredCreate.end(), gone), deferredCreate.end());
    // Objects before the first gap keep their places.
    const auto gap = std::find(objects.begin(), objects.end(), nullptr);
    const size_t from = static_cast<size_t>(gap - objects.begin());
    objects.erase(std::remove(gap, objects.end(), nullptr), objects.end());
    // Slots A, null, B, null, C become A, B, C with from = 1, so only B and C get new indices, 1
    // and 2. DestroyObjectNow needs them to find an object's slot.
    for (size_t i = from; i < objects.size(); ++i) objects[i]->m_objectIndex = i;
    CompactRoutines();
}

void World::DestroyAllNow(bool includePersistent) {
    // Callbacks may make new objects, so roots are looked for again after each round. The limit of
    // 8 keeps callbacks that go on making objects from holding the loop forever.
    for (int pass = 0; pass < 8; ++pass) {
        std::vector<GameObject*> roots;
        for (auto& o : objects)
            if (o && !o->m_transform->m_parent && (includePersistent || o->m_scene != &persistent))
                roots.push_back(o.get());
        if (roots.empty()) break;
        for (GameObject* g : roots) StopRoutinesOfTree(*this, *g);
        for (GameObject* g : roots) QueueDestroy(g);
        CompleteDestroys();
    }
}

// ---------------------------------------------------------------- passes

void World::StartPass() {
    // The count is fixed here, so components that an OnStart creates wait for the next pass.
    // Access by index stays valid when pendingStart grows.
    const size_t n = pendingStart.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = pendingStart[i];
        if (c->m_destroyed || c->m_started) continue;
        // A created component that is not enabled now is passed over but stays in pendingStart,
        // and starts in the first pass that finds it enabled.
        if (c->m_created && c->m_enabledCalled && !c->m_destroying) {
            c->m_started = true;
            readyStale = readyLateStale = true;
            Guard("OnStart", [&] { CallStart(c); });
        }
    }
    pendingStart.erase(std::remove_if(pendingStart.begin(), pendingStart.end(),
                                      [](Component* c) { return c->m_started || c->m_destroyed; }),
                       pendingStart.end());
}

template<bool Late> void World::UpdateOne(Component* c) {
    // The flags are tested at the call too, as one may be set after the lists were made; the
    // component then stays in them until they are next pruned or rebuilt.
    if constexpr (Late) {
        if (!c->m_noLateUpdate) Guard("OnLateUpdate", [&] { CallLateUpdate(c); });
    } else if (!c->m_noUpdate) {
        Guard("OnUpdate", [&] { CallUpdate(c); });
    }
}

// The slower walk that UpdatePass falls back to: it tests each component of the full list at its
// turn, starting at place `from`.
template<bool Late> void World::RunUpdates(const std::vector<Component*>& list, size_t from) {
    const size_t n = list.size();
    for (size_t i = from; i < n; ++i) {
        Component* c = list[i];
        if (Updatable(c)) UpdateOne<Late>(c);
    }
}

// Records for a whole class that it has no update (bit 1) or no late update (bit 2), so MayUpdate
// turns away its later components. The next RefreshUpdaters then prunes the components whose own
// flag is set.
void World::NoteNoUpdate(const Component* c, uint8_t bit) {
    const auto i = static_cast<size_t>(c->typeIndex());
    if (i >= classNoUpdates.size()) classNoUpdates.resize(i + 1, 0);
    classNoUpdates[i] |= bit;
    updatersPrune = true;
}

// Copies the class record into the component's own flag, so later checks need no look-up by type.
bool World::MayUpdate(Component* c, bool late) {
    bool& none = late ? c->m_noLateUpdate : c->m_noUpdate;
    if (!none) {
        const auto i = static_cast<size_t>(c->typeIndex());
        if (i < classNoUpdates.size() && (classNoUpdates[i] & (late ? 2 : 1))) none = true;
    }
    return !none;
}

void World::PruneUpdaters() {
    updatersPrune = false;
    // The ready lists hold places in the lists pruned here. With place 2 erased, the component at
    // place 3 moves to 2, so old places would point to the wrong one.
    readyStale = readyLateStale = true;
    updaters.erase(
        std::remove_if(updaters.begin(), updaters.end(), [](Component* c) { return c->m_destroyed || c->m_noUpdate; }),
        updaters.end());
    lateUpdaters.erase(std::remove_if(lateUpdaters.begin(), lateUpdaters.end(),
                                      [](Component* c) { return c->m_destroyed || c->m_noLateUpdate; }),
                       lateUpdaters.end());
}

void World::RefreshUpdaters() {
    if (updatersStale) {
        updatersStale = updatersPrune = false;
        // `components` already holds these; left in, they would be appended a second time at the
        // next refresh.
        attachedSinceLists.clear();
        updaters.clear();
        lateUpdaters.clear();
        for (Component* c : components) {
            if (c->m_destroyed) continue;
            if (MayUpdate(c, false)) updaters.push_back(c);
            if (MayUpdate(c, true)) lateUpdaters.push_back(c);
        }
    } else if (updatersPrune || !attachedSinceLists.empty()) {
        // What a rebuild would give: the lists only lose members (a component is destroyed once,
        // found to have no update once) and gain the ones attached since, which come last.
        if (updatersPrune) PruneUpdaters();
        for (Component* c : attachedSinceLists) {
            if (c->m_destroyed) continue;
            if (MayUpdate(c, false)) updaters.push_back(c);
            if (MayUpdate(c, true)) lateUpdaters.push_back(c);
        }
        attachedSinceLists.clear();
    } else {
        return;
    }
    readyStale = readyLateStale = true;
}

void World::UpdatePass(bool late) {
    RefreshUpdaters();
    // Components added meanwhile (they make the lists stale) wait for the next frame; the lists
    // themselves only change at the start of a pass.
    const std::vector<Component*>& list = late ? lateUpdaters : updaters;
    ReadyList& ready = late ? readyLateUpdaters : readyUpdaters;
    if (bool& stale = late ? readyLateStale : readyStale) {
        // Cleared before the walk, so a change during the pass raises it again for the next one.
        stale = false;
        ready.components.clear();
        ready.places.clear();
        for (size_t i = 0; i < list.size(); ++i) {
            Component* c = list[i];
            if (!Updatable(c)) continue;
            ready.components.push_back(c);
            ready.places.push_back(static_cast<uint32_t>(i));
        }
    }
    inUpdatePass = true;
    enabledInPass = false;
    auto run = [&](auto late) {
        constexpr bool kLate = decltype(late)::value;
        Component* const* due = ready.components.data();
        const size_t n = ready.components.size();
        for (size_t k = 0; k < n; ++k) {
            Component* c = due[k];
            // Tested again at its turn, because an earlier update may have disabled or destroyed
            // it.
            if (!Updatable(c)) continue;
            UpdateOne<kLate>(c);
            // Say the list is A, B, C, D with B disabled, so A, C, D are ready at places 0, 2, 3.
            // If A enables B, the walk goes on from place 1 and B is updated in this pass. If C
            // enables it, the walk goes on from place 3 and B waits for the next pass.
            if (enabledInPass) [[unlikely]] { // one that was skipped may be due now: the rest of the whole list
                RunUpdates<kLate>(list, ready.places[k] + 1);
                break;
            }
        }
    };
    if (late) run(std::true_type{});
    else run(std::false_type{});
    inUpdatePass = false;
}

// Kind 0 is pause, the other focus. The queue is moved out first, so what a callback queues waits
// for the next call. A value equal to the current state is dropped: with paused false, the queue
// true, true, false is announced twice, not three times.
void World::DeliverNotifications() {
    if (notifications.empty()) return;
    auto list = std::move(notifications);
    notifications.clear();
    for (auto [kind, value] : list) {
        bool& state = kind == 0 ? paused : focused;
        if (state == value) continue;
        state = value;
        // Components that a callback attaches lie beyond n and do not hear of this change.
        const size_t n = components.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = components[i];
            if (!c->m_enabledCalled || c->m_destroying) continue;
            if (kind == 0) Guard("OnAppPause", [&] { CallPause(c, value); });
            else Guard("OnAppFocus", [&] { CallFocus(c, value); });
        }
        if (const auto hooks = (kind == 0 ? pauseHooks : focusHooks).Snapshot())
            for (const Hook& h : *hooks) Guard(kind == 0 ? "pause hook" : "focus hook", [&] { h.flag(value); });
    }
}

// OnAppQuit and the quit hooks run while the objects still exist; only then is everything
// destroyed, persistent objects included. Disabled components hear it too, unlike pause and focus.
// Once quitDone is set, further calls do nothing.
void World::Quit() {
    if (quitDone) return;
    quitting = true;
    const size_t n = components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components[i];
        if (c->m_created && !c->m_destroyed) Guard("OnAppQuit", [&] { CallQuit(c); });
    }
    if (const auto hooks = quitHooks.Snapshot())
        for (const Hook& h : *hooks) Guard("quit hook", [&] { h.plain(); });
    pendingLoads.clear();
    DestroyAllNow(true);
    quitDone = true;
}

// Destroys with callbacks first, then empties the lists and puts the settings back.
// nextSceneHandle runs on, so the new scene does not share a handle with an earlier one.
void World::ResetAll() {
    DestroyAllNow(true);
    // Anything left (should be nothing) is dropped without callbacks.
    for (RoutineEntry* e : routines) {
        e->stack.clear();
        e->finished = true;
    }
    // Moved to a local list, so anything that releasing an entry sets off finds `routines` already
    // empty.
    auto oldRoutines = std::move(routines);
    routines.clear();
    finishedRoutines = 0;
    for (RoutineEntry* e : oldRoutines) {
        if (e->stepping) continue; // reset from inside its own step: left to that step
        ReleaseRoutine(*e);
        RecycleEntry(e);
    }
    objects.clear();
    components.clear();
    updaters.clear();
    lateUpdaters.clear();
    attachedSinceLists.clear();
    updatersStale = true;
    updatersPrune = false;
    pendingStart.clear();
    destroyQueue.clear();
    graveyard.clear();
    spareGraveyard.clear();
    deferredCreate.clear();
    // A reset during a build ends that build; with buildDepth left above 0, Attach would go on
    // deferring each new component.
    buildDepth = 0;
    buildTarget = nullptr;
    builders.clear();
    // Old scenes are kept in `retired`, not freed, so a Scene pointer held elsewhere still leads
    // to a scene that reads as not loaded.
    for (auto& old : scenes) {
        old->m_loaded = false;
        retired.push_back(std::move(old));
    }
    scenes.clear();
    auto s = std::make_unique<Scene>();
    s->m_handle = nextSceneHandle++;
    s->m_loaded = true;
    // `active` still pointed to a retired scene up to here.
    active = s.get();
    scenes.push_back(std::move(s));
    pendingLoads.clear();
    sceneHooks.clear();
    inFrame = false;
    quitRequested = quitting = quitDone = false;
    focused = true;
    paused = false;
    notifications.clear();
    targetFrameRate = 60;
    vSyncCount = 0;
    frameEndHooks.clear();
    pauseHooks.clear();
    focusHooks.clear();
    quitHooks.clear();
    renderHooks.clear();
}

} // namespace engine
