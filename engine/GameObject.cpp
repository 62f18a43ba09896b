/*
 * Makes scene objects and passes the rest of their life to World: its object list owns what Create
 * builds, and attaching components, activity changes and destruction are forwarded there. Scene
 * membership is stored on the root, so questions and changes about it climb the parents first.
 * Creating, attaching, destroying and renewing identities assert the main thread.
 */
#include "engine/GameObject.h"

#include "engine/Engine.h"
#include "engine/World.h"

namespace engine {

namespace {
// Transforms have protected constructors; the object makes its own, in the objects' pooled memory.
struct PlainTransform final : Transform {
    explicit PlainTransform(GameObject& g) : Transform(g) {}
    // std::make_unique picks up this class-level operator, so it must stay paired with the delete
    // below that returns the memory to the same pool.
    static void* operator new(std::size_t size) { return detail::PoolAllocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { detail::PoolFree(p, size); }
};
struct PlainRect final : RectTransform {
    explicit PlainRect(GameObject& g) : RectTransform(g) {}
    static void* operator new(std::size_t size) { return detail::PoolAllocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { detail::PoolFree(p, size); }
};
} // namespace

GameObject::GameObject(std::string name, bool rect) : Object(Kind::GameObject), m_stamp(World::Get().NewStamp()) {
    SetName(std::move(name));
    if (rect) {
        auto t = std::make_unique<PlainRect>(*this);
        // Taken before the move empties t; m_rect owns nothing and points at the object
        // m_transform holds.
        m_rect = t.get();
        m_transform = std::move(t);
    } else m_transform = std::make_unique<PlainTransform>(*this);
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, bool rect) {
    Engine::AssertMainThread("GameObject::Create");
    World& w = World::Get();
    auto* go = new GameObject(std::move(name), rect);
    go->m_scene = w.TargetScene();
    // Read before the append, so it equals the new slot: with 5 entries in the list the object
    // gets index 5.
    go->m_objectIndex = w.objects.size();
    w.objects.emplace_back(go);
    return go;
}

GameObject* GameObject::Create(std::string name, Transform* parent, bool rect) {
    GameObject* go = Create(std::move(name), rect);
    // With no parent, or one whose object is no longer alive, the new object simply stays a root.
    if (parent && parent->gameObject().alive()) go->m_transform->SetParent(parent, false);
    return go;
}

GameObject* GameObject::Find(const std::string& name) {
    for (auto& o : World::Get().objects)
        if (o && o->m_activeInHierarchy && !o->m_destroying && o->name() == name) return o.get();
    return nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Engine::AssertMainThread("AddComponent");
    World::Get().Attach(*this, std::move(c));
}

void GameObject::SetActive(bool on) {
    if (m_activeSelf == on) return;
    m_activeSelf = on;
    World::Get().HierarchyChanged(*this);
}

void GameObject::KeepAcrossSceneLoads() {
    GameObject& r = m_transform->root()->gameObject();
    // Called on a child, this moves the whole tree, siblings included.
    r.m_scene = &World::Get().persistent;
}

Scene* GameObject::scene() const noexcept {
    const Transform* t = m_transform.get();
    while (t->parent()) t = t->parent();
    return t->gameObject().m_scene;
}

void Destroy(Object* o) {
    Engine::AssertMainThread("Destroy");
    World::Get().QueueDestroy(o);
}

void RenewIdentity(GameObject* go) {
    if (!IsAlive(go) || go->isDestroying()) return;
    Engine::AssertMainThread("RenewIdentity");
    ObjectAccess::Renew(*go);
    // A component on its way out keeps its identity: its queued destruction still completes.
    for (auto& c : go->components())
        if (!c->isDestroying()) ObjectAccess::Renew(*c);
    // A child being destroyed returns at once, so everything below it keeps its identity too.
    for (Transform* child : go->transform().children()) RenewIdentity(&child->gameObject());
}

} // namespace engine
