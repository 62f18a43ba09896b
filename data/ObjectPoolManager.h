/*
 * Splits pooling into a tag on each instance, the pools that keep the lists, and requests that
 * wait for a pool. The tag's pool name is the link back: a push or an unexpected destruction finds
 * the pool by it in the static map. The manager's static calls look up a pool and forward to it.
 * Pools and instances are held through engine references that can turn empty, so they are tested
 * before use.
 */
#pragma once
// Named pools of instances of object templates. A pool is named by the managed name of its
// template (AssetManager); the first request for a name creates the pool object "POOL_<name>"
// under the manager. Instances pushed back are hidden, parented under the pool and given the
// template's local placement and layer, and handed out again (last pushed first). Copies can be
// made ahead over several frames (caching, one a frame), and an ObjectRequest delivers an instance
// asynchronously. Every pooled instance carries a ManagedObject. Main thread only.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/AsyncRequest.h"
#include "engine/Routine.h"
#include "engine/res/Resources.h"
#include "framework/CachedMonoBehaviour.h"
#include "framework/MemoryScope.h"
#include "framework/MonoSingleton.h"

namespace Tamri {

class ManagedObject : public CachedMonoBehaviour {
public:
    ManagedObject() = default;

    const std::string& poolName() const noexcept { return m_szPoolName; }
    // True also while the object is handed out: it says that a pool has taken charge of the
    // object, not that it waits there.
    bool isManaged() const noexcept { return m_bInPool; }

    void InitInstance(engine::Transform* poolTransform, const std::string& poolName);
    // Runs on each return to the pool. An override has to call this version or do the same work,
    // or the object stays visible and outside the pool's transform.
    virtual void RestoreInstance(engine::Transform* poolTransform, const glm::vec3& position, const glm::quat& rotation,
                                 const glm::vec3& scale, int layer);
    void SetLayer(int layer);
    // Cuts the tie without destroying the object: with the name empty, OnDestroyed does nothing.
    void DelInstance() { m_szPoolName.clear(); }
    // Adopted by a pool (a pool that did not make it took it in).
    void Adopt(const std::string& poolName) {
        m_szPoolName = poolName;
        m_bInPool = true;
    }

protected:
    void OnDestroyed() override;

    std::string m_szPoolName;
    bool m_bInPool = false;
};

class ObjectPoolManager : public MonoSingleton<ObjectPoolManager> {
public:
    class ObjectPool;

    ObjectPoolManager() = default;

    static ManagedObject* PopInstance(const std::string& name);
    static void PushInstance(ManagedObject* instance);
    static void PushAllInstaces(const std::string& name = {});
    ObjectPool* IncreasePoolAsync(const std::string& name, int addedCount);
    engine::Routine CoAdjustPoolSize(const std::string& name, int size);
    static engine::Routine CoAdjustPoolSize(ObjectPool* pool, int size);
    void DestroyPool(const std::string& name);

    // Null before OnAwake and after OnQuit; no pool can be created then.
    static engine::Transform* managerTransform() { return s_transform; }

    class ObjectPool : public engine::Component, public IScopeObject {
    public:
        static constexpr const char* PREFIX_POOL_NAME = "POOL_";

        // IScopeObject
        int scopeIndex() const override { return m_scopeIndex; }
        void scopeIndex(int v) override { m_scopeIndex = v; }
        bool scopeUsed() const override { return m_scopeUsed; }
        void scopeUsed(bool v) override { m_scopeUsed = v; }
        int objectInstanceID() const override;
        void Unload() override;

        static ObjectPool* GetPool(const std::string& name);
        // The live map, not a copy: GetPool and DestroyPool change it, so a loop that may reach
        // them has to copy it first.
        static const std::unordered_map<std::string, engine::Ref<ObjectPool>>& objectPools() {
            return s_dicObjectPools;
        }
        static void DestroyPool(const std::string& name);
        static void ClearPool();

        ManagedObject* PopInstance();
        void PushInstance(ManagedObject* instance);
        void PushAll();
        engine::RoutineHandle StartCacheAsync(int addedCount);
        // The result is in neither list; PopInstance and CoCacheAsync add it themselves.
        ManagedObject* CreateInstance();
        void DelInstance(ManagedObject* instance);
        void Clear();

        const std::string& poolName() const noexcept { return m_szName; }
        const std::shared_ptr<engine::Prefab>& prefab() const noexcept { return m_objPrefab; }
        int size() const noexcept { return static_cast<int>(m_lstActives.size() + m_stackDisables.size()); }
        int remainSize() const noexcept { return static_cast<int>(m_stackDisables.size()); }
        bool isFailedLoad() const noexcept { return m_bFailedLoad; }
        bool isCaching() const noexcept { return m_coCaching.running(); }
        const engine::RoutineHandle& cachingCoroutine() const noexcept { return m_coCaching; }
        float cachingProgress() const noexcept { return m_fCachingProgress; }
        int cachingSize() const noexcept { return m_iCachingSize; }
        // Sets the target alone and starts no caching. A running routine sees it on its next turn
        // and stops once size() has reached it.
        void cachingSize(int v) noexcept { m_iCachingSize = v; }

    protected:
        void OnCreate() override;
        void OnDestroyed() override;

    private:
        engine::Routine CoCacheAsync(int addedCount);
        void TakeTemplate(std::shared_ptr<engine::Prefab> prefab);

        std::string m_szName;
        std::shared_ptr<engine::Prefab> m_objPrefab;
        engine::Transform* m_transform = nullptr;
        std::vector<engine::Ref<ManagedObject>> m_lstActives;
        std::vector<engine::Ref<ManagedObject>> m_stackDisables; // back is the top
        // These defaults place an instance pushed before any template was taken: origin, no
        // rotation, scale 1, layer 0.
        glm::vec3 m_orgPrefabPosition{0.f};
        glm::quat m_orgPrefabRotation{1.f, 0.f, 0.f, 0.f};
        glm::vec3 m_orgPrefabScale{1.f};
        int m_orgLayer = 0;
        // Stays set until Clear; while set, caching makes no copies and a request that finds
        // nothing waiting fails.
        bool m_bFailedLoad = false;
        engine::RoutineHandle m_coCaching;
        // Wanted total of active and waiting instances, not the number still to make.
        int m_iCachingSize = 0;
        // Tracks the template load only: 1 while copies are being made, and also after a load that
        // failed.
        float m_fCachingProgress = 0.f;
        int m_scopeIndex = 0;
        bool m_scopeUsed = false;
        bool m_cleared = false;

        static inline std::unordered_map<std::string, engine::Ref<ObjectPool>> s_dicObjectPools;
    };

protected:
    void OnAwake() override;
    void OnUpdate() override;
    void OnQuit() override;

private:
    static inline engine::Transform* s_transform = nullptr;
};

using ObjectPool = ObjectPoolManager::ObjectPool;

class ObjectRequest final : public AsyncRequest {
public:
    explicit ObjectRequest(ObjectPool* pool);
    static std::shared_ptr<ObjectRequest> PopInstanceAsync(const std::string& name);

    // Null until delivery, after Cancel or the death of the instance, and when the pop itself
    // failed, so a finished request alone does not prove an instance.
    ManagedObject* instance() const { return m_objInstance.get(); }
    float progress() const override;
    using AsyncRequest::progress;
    bool setActive() const noexcept { return m_bSetActive; }
    void setActive(bool on);
    void Cancel();
    void Update();

    static void UpdateRequests();
    // Gives up the list's ownership without finishing anything: a request that a caller still
    // holds stays pending unless its Update is called directly.
    static void ClearRequests() { s_listObjectRequests.clear(); }
    static size_t pendingCount() { return s_listObjectRequests.size(); }

private:
    engine::Ref<ManagedObject> m_objInstance;
    engine::Ref<ObjectPool> m_objPool;
    bool m_bSetActive = true;
    static inline std::vector<std::shared_ptr<ObjectRequest>> s_listObjectRequests;
};

} // namespace Tamri
