#pragma once
// The loaded model of an actor: a pooled object with named attachment nodes, an animation
// controller whose parameter table the actor drives, and its own collision radius at scale 1.
#include "actors/ActorInterfaces.h"
#include "data/ObjectPoolManager.h"
#include "engine/GameObject.h"
#include "engine/ui/Animator.h"

namespace Tamri {

class ActorObject : public ManagedObject, public IActorObject {
public:
    enum class NODE : int32_t { NONE = 0, HEIGHT = 1, CENTER = 2, BOTTOM = 3, WEAPON_TOP = 4, WEAPON_BOTTOM = 5 };

    ActorObject() = default;

    // Template set-up.
    engine::Ref<engine::ui::Animator> m_animator;
    engine::Ref<engine::GameObject> m_trHeight, m_trCenter, m_trWeaponTop, m_trWeaponBottom;
    float m_fRadius = 0.f; // 0 or less: no radius of its own

    IActorController* ownerController() const { return m_actorCtrl.get(); }
    engine::ui::Animator* animator() const { return m_animator.get(); }

    engine::Transform* nodeHeight();
    engine::Transform* nodeCenter();
    engine::Transform* nodeWeaponTop();
    engine::Transform* nodeWeaponBottom();
    glm::vec3 posHeight() { return nodeHeight()->position(); }
    glm::vec3 posCenter() { return nodeCenter()->position(); }
    glm::vec3 posWeaponTop() { return nodeWeaponTop()->position(); }
    glm::vec3 posWeaponBottom() { return nodeWeaponBottom()->position(); }

    float radius() const override { return m_fRadius; }
    void InitActor(IActorController* actorCtrl) override;
    void ClearActor() override { m_actorCtrl = nullptr; }

protected:
    void OnDestroyed() override;

private:
    engine::Transform* Node(engine::Ref<engine::GameObject>& field, bool centerFallback);
    InterfaceRef<IActorController> m_actorCtrl;
};

} // namespace Tamri
