#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace engine {

Component::Component() = default;
Component::~Component() = default;

Transform& Component::transform() const noexcept { return m_gameObject->transform(); }

void Component::SetEnabled(bool on) {
    if (m_enabled == on) return;
    m_enabled = on;
    if (m_gameObject) World::Get().Sync(this);
}

bool Component::isActiveAndEnabled() const noexcept {
    return m_enabled && m_gameObject && m_gameObject->activeInHierarchy() && !m_destroyed;
}

RoutineHandle Component::StartRoutine(Routine r) {
    if (!r.valid()) return {};
    return World::Get().StartRoutine(this, std::make_unique<Routine>(std::move(r)));
}

RoutineHandle Component::StartRoutine(std::unique_ptr<IEnumerator> r) {
    return World::Get().StartRoutine(this, std::move(r));
}

void Component::StopRoutine(const RoutineHandle& h) {
    auto e = RoutineAccess::Get(h);
    if (!e || e->finished || e->owner != this) return;
    World::Get().StopEntry(*e);
}

void Component::StopAllRoutines() { World::Get().StopRoutinesOf(this); }

} // namespace engine
