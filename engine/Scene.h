#pragma once
// Scenes are built in code: a builder registered by name creates the scene's objects. A single
// load destroys every object not kept across scene loads and builds the new scene; an additive
// load builds it beside the loaded ones. Loads complete at the end of the frame.
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class LoadMode { Single = 0, Additive = 1 };

class Scene {
public:
    const std::string& name() const noexcept { return m_name; }
    int handle() const noexcept { return m_handle; }
    bool isLoaded() const noexcept { return m_loaded; }
    // The root objects of the scene (not being destroyed), in creation order.
    std::vector<GameObject*> roots() const;

private:
    friend struct World;
    friend class SceneManager;
    std::string m_name;
    int m_handle = 0;
    bool m_loaded = false;
};

// A scene load in progress; it can be yielded by a routine (it ends when the load is done).
class AsyncOperation : public IEnumerator {
public:
    bool isDone() const noexcept { return m_done; }
    float progress() const noexcept { return m_progress; }
    bool MoveNext() override { return !m_done; }

private:
    friend class SceneManager;
    friend struct World;
    bool m_done = false;
    float m_progress = 0.f;
};

class SceneManager {
public:
    using Builder = std::function<void()>;
    // Registers (or replaces) the builder of a scene.
    static void Register(const std::string& name, Builder build);
    static bool IsRegistered(const std::string& name);

    // Loads at the end of the current frame. False (and nothing happens) for an unknown name.
    static bool LoadScene(const std::string& name, LoadMode mode = LoadMode::Single);
    // Loads one frame later than LoadScene: at the end of the frame after the current one (asked
    // between frames: after the coming one), so that a frame sees progress 0.9 before it is done
    // (progress 0 -> 0.9 -> 1). None for an unknown name.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name, LoadMode mode = LoadMode::Single);
    // Loads the active scene again (single): kept objects stay, the rest is created anew.
    static bool ReloadActiveScene();
    // Unloads an additively loaded scene at the end of the frame (its objects destroyed).
    // The active scene cannot be unloaded this way.
    static bool UnloadScene(const std::string& name);

    static Scene& activeScene();
    static Scene* GetSceneByName(const std::string& name); // loaded scenes only
    static int sceneCount(); // loaded scenes (not the kept set)
    static bool isLoading(); // a load waits for the frame end

    // Components of objects active in the hierarchy, in every loaded scene and the kept set;
    // a subtype matches. Components being destroyed are skipped.
    template<class T> static T* FindObjectOfType() {
        T* found = nullptr;
        ForEachActiveComponent([&](Component* c) {
            if (auto* t = ComponentCast<T>(c)) {
                found = t;
                return false;
            }
            return true;
        });
        return found;
    }
    template<class T> static std::vector<T*> FindObjectsOfType() {
        std::vector<T*> out;
        ForEachActiveComponent([&](Component* c) {
            if (auto* t = ComponentCast<T>(c)) out.push_back(t);
            return true;
        });
        return out;
    }

    // Called after each completed load with the scene and mode.
    static int AddSceneLoadedHook(std::function<void(Scene&, LoadMode)> hook);
    static void RemoveSceneLoadedHook(int id);

private:
    // Visits components in creation order until `visit` returns false.
    static void ForEachActiveComponent(const std::function<bool(Component*)>& visit);
};

// Keeps the object (its root) across scene loads. Components keep their object.
void DontDestroyOnLoad(Object* o);

} // namespace engine
