/*
 * Plays a pooled particle effect when its object is enabled, polls it until it has died out, then
 * hands the object back to its pool. OnCreate looks for a particle system among the children only
 * when none was set. A return stops and clears the system, so no old particles show on reuse.
 * ManagedParticle can also cancel the time scale, stepping the effect by hand while that scale is
 * zero.
 */
#include "data/ComponentPool.h"

#include "engine/Time.h"

namespace Tamri {

namespace {
engine::ui::ParticleSystem* FindSystem(engine::GameObject& go) {
    return go.GetComponentInChildren<engine::ui::ParticleSystem>(true);
}
} // namespace

// ---------------------------------------------------------------- component-pool particle

void PoolMonoParticle::OnCreate() {
    if (!m_particleSystem) m_particleSystem = FindSystem(gameObject());
}

void PoolMonoParticle::OnEnabled() {
    if (m_particleSystem) m_particleSystem->Play(true);
}

void PoolMonoParticle::RestoreDefault(const std::shared_ptr<engine::Prefab>&) {
    if (!m_particleSystem) return;
    m_particleSystem->Stop(true);
    m_particleSystem->Clear(true);
}

void PoolMonoParticle::OnUpdate() {
    // isInPool() stays true while the object is handed out, since PopInstance does not clear it;
    // it marks an object that a pool owns.
    if (m_particleSystem && isInPool() && !m_particleSystem->IsAlive(true)) BackToPool();
}

// ---------------------------------------------------------------- named-pool particle

void ManagedParticle::OnCreate() {
    if (!m_particleSystem) m_particleSystem = FindSystem(gameObject());
}

void ManagedParticle::OnEnabled() {
    if (m_particleSystem) m_particleSystem->Play(true);
}

void ManagedParticle::SetUnscaledTime(bool on) {
    if (m_bUnscaledTime == on) return;
    m_bUnscaledTime = on;
    if (!on && m_particleSystem) m_particleSystem->Play(true);
}

void ManagedParticle::RestoreInstance(engine::Transform* poolTransform, const glm::vec3& position,
                                      const glm::quat& rotation, const glm::vec3& scale, int layer) {
    ManagedObject::RestoreInstance(poolTransform, position, rotation, scale, layer);
    if (!m_particleSystem) return;
    m_particleSystem->Stop(true);
    m_particleSystem->Clear(true);
}

void ManagedParticle::CheckAlive() {
    engine::ui::ParticleSystem* ps = m_particleSystem.get();
    if (!ps) return;
    if (isManaged() && !ps->IsAlive(true)) {
        ObjectPoolManager::PushInstance(this);
        return;
    }
    if (!m_bUnscaledTime) return;
    const float s = engine::Time::timeScale();
    if (s > 0.f) {
        // At time scale 0.5 the speed becomes 2, so their product stays 1; it is rewritten only
        // when the scale changes.
        if (s != m_fAppliedTimeScale) {
            m_fAppliedTimeScale = s;
            ps->simulationSpeed = 1.f / s;
            if (!ps->isPlaying()) ps->Play(true);
        }
    } else {
        if (m_fAppliedTimeScale != 0.f) {
            ps->simulationSpeed = 1.f;
            // 0 records the pause, so the first positive scale afterwards differs from it and sets
            // speed and playback again.
            m_fAppliedTimeScale = 0.f;
        }
        // By hand, children included, without restarting.
        const float dt = static_cast<float>(engine::Time::unscaledDeltaTime());
        for (auto* sys : ps->gameObject().GetComponentsInChildren<engine::ui::ParticleSystem>(false)) sys->Simulate(dt);
    }
}

} // namespace Tamri
