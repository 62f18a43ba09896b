/*
 * Keeps a component's own flags and passes everything that concerns the frame loop or routines on
 * to the World. Enabling changes the flag here and lets World::Sync follow, and the default update
 * callbacks report themselves so that the passes can skip them. It also numbers component classes
 * for the cast cache in ComponentCast.
 */
#include "engine/Component.h"

#include <cstdint>
#include <iterator>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace engine {

Component::Component() : Object(Kind::Component) {}

int Component::ClassIndexOf(const Component& c) {
    const std::type_info& type = typeid(c);
    // Most lookups find the class's type record at the address seen before; the map by type (which
    // hashes the class's name) settles the rest.
    struct Seen {
        const std::type_info* type;
        int index;
    };
    static Seen seen[64] = {};
    Seen& s = seen[(reinterpret_cast<std::uintptr_t>(&type) >> 4) % std::size(seen)];
    if (s.type == &type) return s.index;
    static std::unordered_map<std::type_index, int> indices;
    const std::type_index key(type);
    auto it = indices.find(key);
    // The size is read before the insertion, so classes get 0, 1, 2 and so on, dense enough to
    // index the CastOffsets vectors.
    if (it == indices.end()) it = indices.emplace(key, static_cast<int>(indices.size())).first;
    s = {&type, it->second};
    return it->second;
}
Component::~Component() = default;

void Component::OnUpdate() {
    m_noUpdate = true;
    World::Get().NoteNoUpdate(this, 1);
}

void Component::OnLateUpdate() {
    m_noLateUpdate = true;
    World::Get().NoteNoUpdate(this, 2);
}

Transform& Component::transform() const noexcept { return m_gameObject->transform(); }

void Component::SetEnabled(bool on) {
    if (m_enabled == on) return;
    // Set before Sync, so that isActiveAndEnabled already gives the new answer there.
    m_enabled = on;
    ++World::Get().activityEpoch;
    if (m_gameObject) World::Get().Sync(this);
}

bool Component::isActiveAndEnabled() const noexcept {
    return m_enabled && m_gameObject && m_gameObject->activeInHierarchy() && !m_destroyed;
}

RoutineHandle Component::StartRoutine(Routine r) { return World::Get().StartRoutine(this, std::move(r)); }

RoutineHandle Component::StartRoutine(std::unique_ptr<IEnumerator> r) {
    return World::Get().StartRoutine(this, std::move(r));
}

void Component::StopRoutine(const RoutineHandle& h) {
    RoutineEntry* e = RoutineAccess::Get(h);
    // An empty handle gives no entry, and the owner test keeps a component from stopping a routine
    // hosted by another.
    if (!e || e->finished || e->owner != this) return;
    World::Get().StopEntry(*e);
}

void Component::StopAllRoutines() { World::Get().StopRoutinesOf(this); }

} // namespace engine
