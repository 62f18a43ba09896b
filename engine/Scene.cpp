/*
 * Load and unload requests are queued in the World singleton, which also holds the scenes,
 * builders and hooks, and are carried out later by ProcessLoads. CompleteLoad looks each name up
 * again at that point, since registrations and loaded scenes can change while a request waits. A
 * single load destroys the old objects first, then makes the new scene active, runs its builder,
 * syncs the components deferred meanwhile and calls the hooks. Main-thread use is asserted in the
 * two load calls.
 */
#include "engine/Scene.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace engine {

// The list is a snapshot of raw pointers. Ownership stays with World's object list, whose slots
// can be null.
std::vector<GameObject*> Scene::roots() const {
    std::vector<GameObject*> out;
    for (auto& o : World::Get().objects)
        if (o && !o->transform().parent() && o->scene() == this && !o->isDestroying()) out.push_back(o.get());
    return out;
}

// An empty builder is accepted: CompleteLoad tests it before the call, and the scene then starts
// without objects.
void SceneManager::Register(const std::string& name, Builder build) { World::Get().builders[name] = std::move(build); }

bool SceneManager::IsRegistered(const std::string& name) { return World::Get().builders.count(name) != 0; }

bool SceneManager::LoadScene(const std::string& name, LoadMode mode) {
    Engine::AssertMainThread("LoadScene");
    World& w = World::Get();
    if (!IsRegistered(name)) {
        World::Report("LoadScene", "no scene named '" + name + "'");
        return false;
    }
    // A due frame of 0 is never ahead of the frame counter, so the next ProcessLoads completes
    // this entry.
    w.pendingLoads.push_back({name, mode, nullptr, 0, false});
    return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadMode mode) {
    Engine::AssertMainThread("LoadSceneAsync");
    World& w = World::Get();
    if (!IsRegistered(name)) {
        World::Report("LoadSceneAsync", "no scene named '" + name + "'");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    // Started inside a frame: done at the end of the next one; between frames: of the one after.
    w.pendingLoads.push_back({name, mode, op, Time::frameCount() + (w.inFrame ? 1 : 2), false});
    return op;
}

// Going through the name means that a builder registered again since the last load takes effect
// here.
bool SceneManager::ReloadActiveScene() { return LoadScene(activeScene().name(), LoadMode::Single); }

bool SceneManager::UnloadScene(const std::string& name) {
    World& w = World::Get();
    Scene* s = GetSceneByName(name);
    if (!s || s == w.active) return false;
    // The mode is a filler: CompleteLoad handles an unload and returns before it reads the mode.
    w.pendingLoads.push_back({name, LoadMode::Additive, nullptr, 0, true});
    return true;
}

Scene& SceneManager::activeScene() { return *World::Get().active; }

Scene* SceneManager::GetSceneByName(const std::string& name) {
    // An additive load does not check for duplicates, so two scenes can share a name. The one
    // loaded first is found.
    for (auto& s : World::Get().scenes)
        if (s->m_loaded && s->m_name == name) return s.get();
    return nullptr;
}

int SceneManager::sceneCount() { return static_cast<int>(World::Get().scenes.size()); }

bool SceneManager::isLoading() { return !World::Get().pendingLoads.empty(); }

int SceneManager::AddSceneLoadedHook(std::function<void(Scene&, LoadMode)> hook) {
    World& w = World::Get();
    const int id = w.nextHookId++;
    w.sceneHooks.emplace_back(id, std::move(hook));
    return id;
}

void SceneManager::RemoveSceneLoadedHook(int id) {
    auto& v = World::Get().sceneHooks;
    v.erase(std::remove_if(v.begin(), v.end(), [id](auto& p) { return p.first == id; }), v.end());
}

void SceneManager::ForEachActiveComponent(const std::function<bool(Component*)>& visit) {
    World& w = World::Get();
    // The count is fixed before the walk and access is by index, so a visit may append components:
    // growth of the vector does not upset the loop, and the new ones are not visited.
    const size_t n = w.components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = w.components[i];
        if (c->isDestroying() || !c->gameObject().activeInHierarchy()) continue;
        if (!visit(c)) return;
    }
}

void DontDestroyOnLoad(Object* o) {
    if (!IsAlive(o)) return;
    if (auto* go = dynamic_cast<GameObject*>(o)) go->KeepAcrossSceneLoads();
    else if (auto* c = dynamic_cast<Component*>(o)) c->gameObject().KeepAcrossSceneLoads();
}

// ---------------------------------------------------------------- loading (world side)

void World::ProcessLoads(bool force) {
    if (pendingLoads.empty()) return;
    auto list = std::move(pendingLoads);
    pendingLoads.clear();
    std::vector<PendingLoad> later;
    const int64_t frame = Time::frameCount();
    for (auto& load : list) {
        // An entry due at frame 11 is put back at frame 10 with progress 0.9 and completes at
        // frame 11.
        if (!force && frame < load.notBeforeFrame) {
            if (load.op) load.op->m_progress = 0.9f;
            later.push_back(std::move(load));
            continue;
        }
        CompleteLoad(load);
    }
    // Loads asked for during these loads come after the ones still waiting.
    later.insert(later.end(), std::make_move_iterator(pendingLoads.begin()),
                 std::make_move_iterator(pendingLoads.end()));
    pendingLoads = std::move(later);
}

// Collects the roots whose scene `which` accepts and destroys them in rounds. The bound of 8 ends
// the loop even if destroy steps keep creating objects.
static void DestroySceneObjects(World& w, const std::function<bool(Scene*)>& which) {
    std::function<void(GameObject&)> stop = [&](GameObject& g) {
        for (auto& c : g.components()) w.StopRoutinesOf(c.get());
        for (Transform* t : g.transform().children()) stop(t->gameObject());
    };
    // Objects made by destroy steps meanwhile go too (a few rounds at most).
    for (int round = 0; round < 8; ++round) {
        std::vector<GameObject*> roots;
        for (auto& o : w.objects)
            if (o && !o->transform().parent() && which(o->scene())) roots.push_back(o.get());
        if (roots.empty()) return;
        // Every routine of the old objects ends before the first of them is destroyed.
        for (GameObject* g : roots) stop(*g);
        for (GameObject* g : roots) w.QueueDestroy(g);
        w.CompleteDestroys();
    }
}

void World::CompleteLoad(PendingLoad& load) {
    if (load.unload) {
        // Checked again because a single load ahead in the queue may have made a scene of this
        // name the active one.
        Scene* s = SceneManager::GetSceneByName(load.name);
        if (!s || s == active) return;
        DestroySceneObjects(*this, [s](Scene* x) { return x == s; });
        for (auto it = scenes.begin(); it != scenes.end(); ++it) {
            if (it->get() == s) {
                s->m_loaded = false;
                // The Scene object moves to `retired` instead of being freed, so pointers still
                // held to it stay valid while it is there.
                retired.push_back(std::move(*it));
                scenes.erase(it);
                break;
            }
        }
        return;
    }
    auto found = builders.find(load.name);
    if (found == builders.end()) { // unregistered meanwhile
        if (load.op) load.op->m_done = true;
        return;
    }
    // A copy, so a builder that registers its own name again does not replace the function being
    // run.
    SceneManager::Builder build = found->second;
    if (load.mode == LoadMode::Single) {
        DestroySceneObjects(*this, [this](Scene* x) { return x != &persistent; });
        for (auto& s : scenes) {
            s->m_loaded = false;
            retired.push_back(std::move(s));
        }
        scenes.clear();
    }
    auto scene = std::make_unique<Scene>();
    scene->m_name = load.name;
    scene->m_handle = nextSceneHandle++;
    scene->m_loaded = true;
    Scene* target = scene.get();
    scenes.push_back(std::move(scene));
    // Set before the builder runs, so activeScene() called from it gives the new scene, not a
    // retired one.
    if (load.mode == LoadMode::Single) active = target;

    // Saved and restored so that a load completed inside a builder hands the outer build its
    // target back. The depth count leaves the deferred components to the outermost build.
    Scene* outer = buildTarget;
    buildTarget = target;
    ++buildDepth;
    Guard("scene builder", [&] {
        if (build) build();
    });
    --buildDepth;
    buildTarget = outer;
    if (buildDepth == 0) {
        // Every creation step of the scene runs after the whole scene is built, in build order.
        auto created = std::move(deferredCreate);
        deferredCreate.clear();
        for (Component* c : created) {
            // An earlier component's creation step may have destroyed this one.
            if (c->m_destroyed) continue;
            c->m_deferCreate = false;
            Sync(c);
        }
    }
    if (load.op) {
        load.op->m_progress = 1.f;
        load.op->m_done = true;
    }
    // Hooks run over a copy, so a hook may add or remove hooks. One removed during the loop is
    // still called this time.
    auto hooks = sceneHooks;
    for (auto& h : hooks) Guard("scene loaded hook", [&] { h.second(*target, load.mode); });
}

} // namespace engine
