#pragma once
// Lighter pools beside the named pools: GameObjectPool<T>, a pool component with its own template
// that fills itself at start and hands copies out and takes them back (its instances derive
// PoolMonoBehaviour<T> and find their pool by name in the registry of registered behaviours),
// and the self-returning particle effects PoolMonoParticle and ManagedParticle. Main thread only.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/ObjectPoolManager.h"
#include "engine/GameObject.h"
#include "engine/res/Resources.h"
#include "engine/ui/Particles.h"
#include "framework/CachedMonoBehaviour.h"
#include "framework/Debug.h"
#include "framework/RegisteredMonoBehaviour.h"

namespace Tamri {

template<class T> class GameObjectPool;

template<class T> class PoolMonoBehaviour : public CachedMonoBehaviour {
public:
    const std::string& poolName() const noexcept { return m_szPoolName; }
    bool isInPool() const noexcept { return m_bInPool; }

    void InitInstance(const std::string& poolName) {
        gameObject().SetActive(false);
        m_bInPool = true;
        m_szPoolName = poolName;
    }
    void RestoreInstance(const std::shared_ptr<engine::Prefab>& prefab) {
        gameObject().SetActive(false);
        m_bInPool = true;
        RestoreDefault(prefab);
    }
    void BackToPool();
    void DelInstance() { m_szPoolName.clear(); }

protected:
    virtual void RestoreDefault(const std::shared_ptr<engine::Prefab>&) {}
    void OnAppQuit() override { m_bInPool = false; }
    void OnDestroyed() override;

    std::string m_szPoolName;
    bool m_bInPool = false;
};

template<class T> class GameObjectPool : public RegisteredMonoBehaviour {
public:
    std::string m_szPoolName = "edit pool name";
    bool m_bCreateAtRoot = false;
    // The template; its root carries a T.
    std::shared_ptr<engine::Prefab> m_prefabObject;
    int m_iPoolSize = 20;

    std::string BehaviourKey() const override { return m_szPoolName; }
    int activeCount() const noexcept { return static_cast<int>(m_lstActives.size()); }
    int inactiveCount() const noexcept { return static_cast<int>(m_stackInactives.size()); }

    virtual void Initialize(std::shared_ptr<engine::Prefab> prefab) {
        m_prefabObject = std::move(prefab);
        isRegistered(true);
        if (!m_prefabObject) return;
        while (static_cast<int>(m_stackInactives.size()) < m_iPoolSize) {
            T* copy = CreateInstance();
            if (!copy) break;
            m_stackInactives.emplace_back(copy);
            copy->RestoreInstance(nullptr);
        }
    }

    T* CreateInstance() {
        if (!m_prefabObject) return nullptr;
        engine::GameObject* go = m_prefabObject->Instantiate(m_bCreateAtRoot ? nullptr : &transform());
        if (!go) return nullptr;
        T* t = go->GetComponent<T>();
        if (!t) {
            engine::Destroy(go);
            return nullptr;
        }
        t->InitInstance(m_szPoolName);
        return t;
    }

    T* PopInstance() {
        T* t = nullptr;
        while (!m_stackInactives.empty() && !t) {
            t = m_stackInactives.back().get();
            m_stackInactives.pop_back();
        }
        if (!t) t = CreateInstance();
        if (!t) return nullptr;
        t->gameObject().SetActive(true);
        m_lstActives.emplace_back(t);
        return t;
    }

    void PushInstance(T* copy) {
        if (!engine::IsAlive(copy)) return;
        auto it = std::find_if(m_lstActives.begin(), m_lstActives.end(), [&](auto& r) { return r.get() == copy; });
        if (it == m_lstActives.end()) return;
        m_lstActives.erase(it);
        m_stackInactives.emplace_back(copy);
        copy->RestoreInstance(m_prefabObject);
    }

    void PushAllInstances() {
        auto actives = std::move(m_lstActives);
        m_lstActives.clear();
        for (auto& r : actives) {
            if (!r) continue;
            m_stackInactives.push_back(r);
            r->RestoreInstance(m_prefabObject);
        }
    }

    void RemoveInstance(T* copy) {
        auto match = [&](auto& r) { return r.get() == copy; };
        auto it = std::find_if(m_lstActives.begin(), m_lstActives.end(), match);
        if (it != m_lstActives.end()) {
            m_lstActives.erase(it);
            return;
        }
        auto jt = std::find_if(m_stackInactives.begin(), m_stackInactives.end(), match);
        if (jt != m_stackInactives.end()) m_stackInactives.erase(jt);
    }

protected:
    // Fills itself at start with the template set on it.
    void OnStart() override { Initialize(m_prefabObject); }

    std::vector<engine::Ref<T>> m_stackInactives; // back is the top
    std::vector<engine::Ref<T>> m_lstActives;
};

template<class T> void PoolMonoBehaviour<T>::BackToPool() {
    auto* pool = RegisteredMonoBehaviour::GetCachedBehaviour<GameObjectPool<T>>(m_szPoolName);
    if (!pool) return;
    pool->PushInstance(static_cast<T*>(this));
}

template<class T> void PoolMonoBehaviour<T>::OnDestroyed() {
    if (!m_bInPool) return;
    auto* pool = RegisteredMonoBehaviour::GetCachedBehaviour<GameObjectPool<T>>(m_szPoolName);
    if (!pool) return;
    Debug::LogWarningFormat("Do not Destroy ManagedObject - '{0}'. use ObjectPoolManager.PushInstance().",
                            gameObject().name());
    pool->RemoveInstance(static_cast<T*>(this));
}

// A particle effect of a component pool: plays when activated, goes back to its pool once dead.
class PoolMonoParticle : public PoolMonoBehaviour<PoolMonoParticle> {
public:
    engine::Ref<engine::ui::ParticleSystem> m_particleSystem;

protected:
    void RestoreDefault(const std::shared_ptr<engine::Prefab>& prefab) override;
    void OnCreate() override;
    void OnEnabled() override;
    void OnUpdate() override; // CheckAlive
};

// A particle effect of a named pool: plays when activated, goes back to its pool once dead, and
// can follow real time while the game is paused or slowed.
class ManagedParticle : public ManagedObject {
public:
    engine::Ref<engine::ui::ParticleSystem> m_particleSystem;

    bool unscaledTime() const noexcept { return m_bUnscaledTime; }
    void SetUnscaledTime(bool on);
    float appliedTimeScale() const noexcept { return m_fAppliedTimeScale; }

    void RestoreInstance(engine::Transform* poolTransform, const glm::vec3& position, const glm::quat& rotation,
                         const glm::vec3& scale, int layer) override;
    void CheckAlive();

protected:
    void OnCreate() override;
    void OnEnabled() override;
    void OnUpdate() override { CheckAlive(); }

private:
    bool m_bUnscaledTime = false;
    float m_fAppliedTimeScale = 1.f;
};

} // namespace Tamri
