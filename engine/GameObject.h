#pragma once
// Scene objects: a name, a transform, components, active state and a layer. The engine owns
// every GameObject and its components; code keeps engine::Ref<T> to them.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Scene;

class GameObject final : public Object {
public:
    ~GameObject() override;

    // Creates an active object at the root of the active scene (of the scene being built while a
    // scene builder runs). With rect the object's transform is a RectTransform.
    static GameObject* Create(std::string name, bool rect = false);
    // Creates it as the last child of `parent` (local values zero, scale one).
    static GameObject* Create(std::string name, Transform* parent, bool rect = false);
    // The first active object of that name in any loaded scene; none if there is none.
    static GameObject* Find(const std::string& name);

    // Adds a component. Its creation step runs inside this call when the object is active in the
    // hierarchy (except while a scene is being built: then after the build).
    template<class T, class... A> T* AddComponent(A&&... a) {
        static_assert(std::is_base_of_v<Component, T>, "T must derive from engine::Component");
        T* raw = new T(std::forward<A>(a)...);
        Attach(std::unique_ptr<Component>(raw));
        return raw;
    }
    // First component of type T (a subtype matches) in adding order, skipping those being destroyed.
    template<class T> T* GetComponent() const {
        for (auto& c : m_components)
            if (!c->isDestroying())
                if (auto* t = ComponentCast<T>(c.get())) return t;
        return nullptr;
    }
    template<class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : m_components)
            if (!c->isDestroying())
                if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its children depth first; inactive objects only with includeInactive.
    template<class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* ch : m_transform->children())
            if (auto* t = ch->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template<class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // This object first, then its parents.
    template<class T> T* GetComponentInParent() const {
        for (const GameObject* g = this; g;
             g = g->m_transform->parent() ? &g->m_transform->parent()->gameObject() : nullptr)
            if (auto* t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const noexcept { return m_components; }

    Transform& transform() const noexcept { return *m_transform; }
    // None when the transform is a plain Transform.
    RectTransform* rectTransform() const noexcept { return m_rect; }

    bool activeSelf() const noexcept { return m_activeSelf; }
    bool activeInHierarchy() const noexcept { return m_activeInHierarchy; }
    // On: pending creation steps, then enable steps, parents before children.
    // Off: disable steps (routines of the components end), children first.
    void SetActive(bool on);

    int layer = 0;
    std::string tag;

    // Moves the object's root to the set of objects kept across scene loads.
    void KeepAcrossSceneLoads();
    // The scene the object's root belongs to (the persistent set counts as a scene).
    Scene* scene() const noexcept;
    bool isDestroying() const noexcept { return m_destroying; }

private:
    GameObject(std::string name, bool rect);
    void Attach(std::unique_ptr<Component> c);
    template<class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : m_components)
            if (!c->isDestroying())
                if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
        for (Transform* ch : m_transform->children()) ch->gameObject().CollectInChildren<T>(out, includeInactive);
    }

    friend struct World;
    friend class Transform;
    friend class Component;
    std::unique_ptr<Transform> m_transform;
    RectTransform* m_rect = nullptr; // the transform when it is a RectTransform
    std::vector<std::unique_ptr<Component>> m_components;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    bool m_destroying = false;
    Scene* m_scene = nullptr; // meaningful on roots
    size_t m_objectIndex = 0; // its place in the engine's list of objects
    uint64_t m_stamp = 0; // see AncestorPath
    friend struct AncestorPath;
};

// Destroys a GameObject (with its children and components) or a single component. The
// destruction completes at the end of the frame: disable steps, destroy steps (children before
// parents), routines ended, memory freed; from then on every Ref reads none.
// A none or already destroyed argument is ignored.
void Destroy(Object* o);

// Gives a live object, its components and everything below it new identities (new instance ids),
// for an object that is kept and used again as if it were new: every Ref, LifeCheck and listener
// token taken before reads none, as it would after a Destroy. Nothing else changes: place,
// components, state and running routines stay (stop those first). None or a destroyed or
// destroying object is ignored.
void RenewIdentity(GameObject* go);

} // namespace engine
