/*
 * Resolves the model's attachment nodes on first request and hangs the model under its controller.
 * Missing nodes fall back to the centre node, and a missing centre to the model itself.
 */
#include "actors/ActorObject.h"

namespace Tamri {

engine::Transform* ActorObject::Node(engine::Ref<engine::GameObject>& field, bool centerFallback) {
    // The fallback is stored in the field. The centre must pass false, or it would call itself
    // without end.
    if (!field) field = centerFallback ? &nodeCenter()->gameObject() : &gameObject();
    return &field->transform();
}

engine::Transform* ActorObject::nodeCenter() { return Node(m_trCenter, false); }
engine::Transform* ActorObject::nodeHeight() { return Node(m_trHeight, true); }
engine::Transform* ActorObject::nodeWeaponTop() { return Node(m_trWeaponTop, true); }
engine::Transform* ActorObject::nodeWeaponBottom() { return Node(m_trWeaponBottom, true); }

void ActorObject::InitActor(IActorController* actorCtrl) {
    m_actorCtrl = actorCtrl;
    if (actorCtrl) transform().SetParent(&actorCtrl->transform(), false);
}

void ActorObject::OnDestroyed() {
    m_actorCtrl = nullptr;
    ManagedObject::OnDestroyed();
}

} // namespace Tamri
