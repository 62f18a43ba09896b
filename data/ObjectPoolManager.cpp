/*
 * Hands out pooled instances, makes them when none waits, and takes them back. PopInstance moves
 * an instance from m_stackDisables, or a new one from CreateInstance, to m_lstActives;
 * PushInstance moves it back and resets it. GetPool creates the pool for an unknown name, which
 * needs s_transform, set in OnAwake and dropped in OnQuit. CoCacheAsync fills the waiting list one
 * copy a frame, and ObjectRequest polls that list from the manager's OnUpdate until it can pop.
 * Clear empties the pool name in its instances, so their later destruction is not reported back.
 */
#include "data/ObjectPoolManager.h"

#include <algorithm>

#include "data/AssetManager.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"

namespace Tamri {

namespace {
const StaticReset kResetObjectRequest("ObjectRequest", &ObjectRequest::ClearRequests, StaticReset::Stage::Framework);
} // namespace

namespace {

template<class T> bool Contains(const std::vector<engine::Ref<T>>& v, const T* p) {
    return std::any_of(v.begin(), v.end(), [&](const engine::Ref<T>& r) { return r.get() == p; });
}
// Keeps the order of the rest, which the waiting list needs because its back is the next one out.
template<class T> bool Remove(std::vector<engine::Ref<T>>& v, const T* p) {
    auto it = std::find_if(v.begin(), v.end(), [&](const engine::Ref<T>& r) { return r.get() == p; });
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

} // namespace

// ---------------------------------------------------------------- instance

void ManagedObject::InitInstance(engine::Transform* poolTransform, const std::string& poolName) {
    transform().SetParent(poolTransform, false);
    m_bInPool = true;
    m_szPoolName = poolName;
}

void ManagedObject::RestoreInstance(engine::Transform* poolTransform, const glm::vec3& position,
                                    const glm::quat& rotation, const glm::vec3& scale, int layer) {
    engine::Transform& t = transform();
    t.SetLocalPosition(position);
    t.SetLocalRotation(rotation);
    t.localScale = scale;
    t.SetParent(poolTransform, false);
    gameObject().SetActive(false);
    SetLayer(layer);
    m_bInPool = true;
}

void ManagedObject::SetLayer(int layer) {
    if (gameObject().layer == layer) return;
    gameObject().layer = layer;
    // The object and every active object below it.
    std::vector<engine::Transform*> stack{&transform()};
    while (!stack.empty()) {
        engine::Transform* t = stack.back();
        stack.pop_back();
        // An inactive child is skipped with all below it, because its children are not put on the
        // stack. The object itself is exempt from the test.
        if (!t->gameObject().activeInHierarchy() && t != &transform()) continue;
        t->gameObject().layer = layer;
        for (engine::Transform* c : t->children()) stack.push_back(c);
    }
}

void ManagedObject::OnDestroyed() {
    // DelInstance empties the name, so instances let go by Clear leave here without a warning. One
    // destroyed while its pool still lists it is taken off that list below.
    if (!m_bInPool || m_szPoolName.empty()) return;
    if (ObjectPool* pool = ObjectPool::GetPool(m_szPoolName)) {
        Debug::LogWarningFormat("Do not Destroy ManagedObject - '{0}'. use ObjectPoolManager.PushInstance().",
                                gameObject().name());
        pool->DelInstance(this);
    }
}

// ---------------------------------------------------------------- manager

void ObjectPoolManager::OnAwake() { s_transform = &transform(); }

void ObjectPoolManager::OnUpdate() { ObjectRequest::UpdateRequests(); }

void ObjectPoolManager::OnQuit() {
    // Pending requests go first, as each points at a pool about to be destroyed. Once s_transform
    // is null, GetPool creates no more pools.
    ObjectRequest::ClearRequests();
    ObjectPool::ClearPool();
    s_transform = nullptr;
}

ManagedObject* ObjectPoolManager::PopInstance(const std::string& name) {
    if (!Instance()) return nullptr;
    ObjectPool* pool = ObjectPool::GetPool(name);
    if (!pool) {
        Debug::LogErrorFormat("ObjectPoolManager.PopInstance({0}) is failed. ObjectPool of '{0}' is not exist.", name);
        return nullptr;
    }
    return pool->PopInstance();
}

void ObjectPoolManager::PushInstance(ManagedObject* instance) {
    if (!engine::IsAlive(instance) || !IsInstantiated()) return;
    // An instance whose pool was cleared has an empty name, for which GetPool gives null; with no
    // pool to return to, it is destroyed.
    ObjectPool* pool = ObjectPool::GetPool(instance->poolName());
    if (!pool) {
        Debug::LogWarningFormat("ObjectPoolManager.PushInstance({0}) is failed. ObjectPool of '{0}' is not exist.",
                                instance->gameObject().name());
        engine::Destroy(&instance->gameObject());
        return;
    }
    pool->PushInstance(instance);
}

void ObjectPoolManager::PushAllInstaces(const std::string&) {
    if (!IsInstantiated()) return;
    // A copy of the map, so pools may be added or erased during the loop without breaking the
    // iteration.
    auto pools = ObjectPool::objectPools();
    for (auto& [n, p] : pools)
        if (p) p->PushAll();
}

ObjectPool* ObjectPoolManager::IncreasePoolAsync(const std::string& name, int addedCount) {
    ObjectPool* pool = ObjectPool::GetPool(name);
    if (pool) pool->StartCacheAsync(addedCount);
    return pool;
}

engine::Routine ObjectPoolManager::CoAdjustPoolSize(const std::string& name, int size) {
    co_yield CoAdjustPoolSize(ObjectPool::GetPool(name), size);
}

engine::Routine ObjectPoolManager::CoAdjustPoolSize(ObjectPool* pool, int size) {
    if (!pool) co_return;
    // The routine is suspended across frames and the pool may be destroyed meanwhile; ref then
    // turns empty and ends the wait, where the raw pointer would dangle.
    engine::Ref<ObjectPool> ref(pool);
    // A pool of 2 and a size of 5 add 3 to the caching target. A smaller size gives a negative
    // count, which removes no instance.
    engine::RoutineHandle h = pool->StartCacheAsync(size - pool->size());
    while (ref && h.running()) co_yield nullptr;
}

void ObjectPoolManager::DestroyPool(const std::string& name) { ObjectPool::DestroyPool(name); }

// ---------------------------------------------------------------- pool

void ObjectPool::OnCreate() {
    m_transform = &transform();
    MemoryScope::LoadedObject(this);
}

void ObjectPool::OnDestroyed() {
    Clear();
    MemoryScope::UnloadedObject(this);
    auto it = s_dicObjectPools.find(m_szName);
    // After DestroyPool a new pool may already own this name; its entry must survive the end of
    // the old one.
    if (it != s_dicObjectPools.end() && (!it->second || it->second.get() == this)) s_dicObjectPools.erase(it);
}

int ObjectPool::objectInstanceID() const { return gameObject().instanceId(); }

void ObjectPool::Unload() { DestroyPool(m_szName); }

ObjectPool* ObjectPool::GetPool(const std::string& name) {
    if (name.empty()) return nullptr;
    if (auto it = s_dicObjectPools.find(name); it != s_dicObjectPools.end()) {
        // An entry whose pool is gone or being destroyed is dropped, and a new pool is made under
        // the same name below.
        if (it->second && !it->second->isDestroying()) return it->second.get();
        s_dicObjectPools.erase(it);
    }
    if (!s_transform) {
        Debug::LogErrorFormat("ObjectPool.GetPool({0}) is failed. OjbectPoolManager is not instantiated.", name);
        return nullptr;
    }
    engine::GameObject* go = engine::GameObject::Create(std::string(PREFIX_POOL_NAME) + name, s_transform);
    auto* pool = go->AddComponent<ObjectPool>();
    pool->m_szName = name;
    if (!pool->m_transform) pool->m_transform = &go->transform();
    s_dicObjectPools[name] = pool;
    return pool;
}

void ObjectPool::DestroyPool(const std::string& name) {
    ObjectPool* pool = GetPool(name);
    if (!pool) return;
    s_dicObjectPools.erase(name);
    engine::Destroy(&pool->gameObject());
}

void ObjectPool::ClearPool() {
    // The pools leave the static map first: a pool's OnDestroyed erases its own entry there, which
    // would disturb a loop over that map.
    auto pools = std::move(s_dicObjectPools);
    s_dicObjectPools.clear();
    for (auto& [n, p] : pools) {
        if (!p) continue;
        p->Clear();
        engine::Destroy(p.get());
    }
}

void ObjectPool::TakeTemplate(std::shared_ptr<engine::Prefab> prefab) {
    m_objPrefab = std::move(prefab);
    if (!m_objPrefab) return;
    const auto& p = m_objPrefab->placement();
    m_orgPrefabPosition = p.position;
    m_orgPrefabRotation = p.rotation;
    m_orgPrefabScale = p.scale;
    m_orgLayer = p.layer;
}

ManagedObject* ObjectPool::CreateInstance() {
    // A missing or dead template is loaded within this call, so a pop works without any caching
    // before it. The new instance is in neither list yet; the caller files it.
    if (!m_objPrefab || !m_objPrefab->alive()) {
        auto prefab = AssetManager::LoadAsset<engine::Prefab>(m_szName);
        if (!prefab) {
            Debug::LogErrorFormat("ObjectPool.CreateInstance() is failed. name = '{0}'", m_szName);
            return nullptr;
        }
        TakeTemplate(prefab);
    }
    engine::GameObject* go = m_objPrefab->Instantiate();
    if (!go) return nullptr;
    auto* mo = go->GetComponent<ManagedObject>();
    if (!mo) mo = go->AddComponent<ManagedObject>();
    mo->InitInstance(m_transform, m_szName);
    return mo;
}

ManagedObject* ObjectPool::PopInstance() {
    if (!m_scopeUsed) MemoryScope::SetUsedToScope(this);
    ManagedObject* mo = nullptr;
    // References to destroyed objects are thrown away until a live one turns up; when the stack
    // runs dry, a new copy is made.
    while (!m_stackDisables.empty() && !mo) {
        mo = m_stackDisables.back().get();
        m_stackDisables.pop_back();
    }
    if (!mo) mo = CreateInstance();
    if (!mo) return nullptr;
    m_lstActives.emplace_back(mo);
    mo->gameObject().SetActive(true);
    return mo;
}

void ObjectPool::PushInstance(ManagedObject* instance) {
    if (!engine::IsAlive(instance)) return;
    if (!Remove(m_lstActives, instance)) {
        if (instance->isManaged()) return; // it already waits, or another pool holds it
        instance->Adopt(m_szName);
    }
    m_stackDisables.emplace_back(instance);
    instance->RestoreInstance(m_transform, m_orgPrefabPosition, m_orgPrefabRotation, m_orgPrefabScale, m_orgLayer);
}

void ObjectPool::PushAll() {
    auto actives = std::move(m_lstActives);
    m_lstActives.clear();
    for (auto& r : actives) {
        if (!r) continue;
        m_stackDisables.push_back(r);
        r->RestoreInstance(m_transform, m_orgPrefabPosition, m_orgPrefabRotation, m_orgPrefabScale, m_orgLayer);
    }
}

engine::RoutineHandle ObjectPool::StartCacheAsync(int addedCount) {
    if (m_coCaching.running()) {
        // A running routine rereads the target each turn, so raising it is enough. Otherwise
        // CoCacheAsync adds the count itself, so the count is added once in either case.
        m_iCachingSize += addedCount;
        return m_coCaching;
    }
    m_coCaching = StartRoutine(CoCacheAsync(addedCount));
    return m_coCaching;
}

engine::Routine ObjectPool::CoCacheAsync(int addedCount) {
    if (!m_scopeUsed) {
        MemoryScope::SetUsedToScope(this);
        if (m_objPrefab) AssetManager::LoadAsset<engine::Prefab>(m_szName);
    }
    m_iCachingSize += addedCount;
    if (!m_objPrefab) {
        m_fCachingProgress = 0.f;
        auto req = AssetManager::LoadAssetAsync<engine::Prefab>(m_szName);
        while (!req->isDone()) {
            m_fCachingProgress = req->progress();
            co_yield nullptr;
        }
        if (auto prefab = req->asset()) TakeTemplate(prefab);
        else m_bFailedLoad = true;
    }
    m_fCachingProgress = 1.f;
    while (true) {
        // The target counts active and waiting instances together. From a target of 0 and an empty
        // pool, a count of 3 makes three copies and stops at 3 >= 3; raised by 2 on the way, it
        // goes on to 5.
        if (size() >= m_iCachingSize) break;
        ManagedObject* mo = m_bFailedLoad ? nullptr : CreateInstance();
        if (!mo) break;
        m_stackDisables.emplace_back(mo);
        mo->gameObject().SetActive(false);
        co_yield nullptr;
    }
    m_coCaching = {};
}

void ObjectPool::DelInstance(ManagedObject* instance) {
    if (!Remove(m_lstActives, instance)) Remove(m_stackDisables, instance);
}

void ObjectPool::Clear() {
    m_iCachingSize = 0;
    if (m_coCaching.running()) StopRoutine(m_coCaching);
    m_coCaching = {};
    m_bFailedLoad = false;
    const bool hadTemplate = static_cast<bool>(m_objPrefab);
    m_objPrefab.reset();
    for (auto& r : m_lstActives)
        if (r) r->DelInstance();
    for (auto& r : m_stackDisables)
        if (r) r->DelInstance();
    m_lstActives.clear();
    m_stackDisables.clear();
    // hadTemplate was noted before the reset above. m_cleared limits the unload to once in the
    // life of this pool object.
    if (hadTemplate && !m_cleared) AssetManager::Unload(m_szName);
    m_cleared = true;
}

// ---------------------------------------------------------------- request

ObjectRequest::ObjectRequest(ObjectPool* pool) : m_objPool(pool) {}

std::shared_ptr<ObjectRequest> ObjectRequest::PopInstanceAsync(const std::string& name) {
    ObjectPool* pool = ObjectPool::GetPool(name);
    if (!pool) return nullptr;
    auto r = std::make_shared<ObjectRequest>(pool);
    // Tried at once: if a live instance waits, the request is done on return and does not enter
    // the list.
    r->Update();
    if (!r->isDone()) s_listObjectRequests.push_back(r);
    return r;
}

float ObjectRequest::progress() const { return m_objPool ? m_objPool->cachingProgress() : 0.f; }

void ObjectRequest::setActive(bool on) {
    m_bSetActive = on;
    if (m_objInstance) m_objInstance->gameObject().SetActive(on);
}

void ObjectRequest::Cancel() {
    // Already delivered: the instance goes back, through the manager if the pool object itself is
    // gone. A request still waiting is just taken off the list below, so UpdateRequests no longer
    // reaches it.
    if (m_isDone && m_objInstance) {
        if (m_objPool) m_objPool->PushInstance(m_objInstance.get());
        else ObjectPoolManager::PushInstance(m_objInstance.get());
        ClearDone();
        m_objInstance = nullptr;
    }
    auto& list = s_listObjectRequests;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& r) { return r.get() == this; }), list.end());
}

void ObjectRequest::Update() {
    if (m_isDone) return;
    ObjectPool* pool = m_objPool.get();
    if (!pool) {
        m_error = "ObjectPoolManager.ObjectPool is destroyed.";
        SetDone();
        return;
    }
    // Nothing waits: a running cache is awaited, otherwise one more copy is ordered and a later
    // update looks again. A failed load ends the request, since caching makes nothing while that
    // flag is set.
    if (pool->remainSize() == 0) {
        if (pool->isCaching()) return;
        if (!pool->isFailedLoad()) {
            pool->StartCacheAsync(1);
            return;
        } else {
            m_error = "ObjectPoolManager.ObjectPool(" + pool->gameObject().name() + ") is load failed!!!";
            Debug::LogError(m_error);
            SetDone();
            return;
        }
    }
    ManagedObject* mo = pool->PopInstance();
    // PopInstance has already switched the object on, so an instance wanted inactive is active for
    // a moment before this.
    if (mo && !m_bSetActive) mo->gameObject().SetActive(false);
    m_objInstance = mo;
    SetDone();
}

void ObjectRequest::UpdateRequests() {
    UpdateLiveList(s_listObjectRequests, [](ObjectRequest& r) { r.Update(); });
}

} // namespace Tamri
