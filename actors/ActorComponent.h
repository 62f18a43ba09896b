#pragma once
// The common base of an actor's parts: it finds the controller on its own object at creation.
#include "actors/ActorInterfaces.h"
#include "framework/CachedMonoBehaviour.h"

namespace Tamri {

class ActorComponent : public CachedMonoBehaviour, public IActorComponent {
public:
    IActorController* actorController() const override { return m_actorController.get(); }
    void InitActor(const std::shared_ptr<IActorData>& actorData) override = 0;
    void Clear() override = 0;

protected:
    ActorComponent() = default;
    // Derived parts that override it call this one first.
    void OnCreate() override;

    InterfaceRef<IActorController> m_actorController;
};

} // namespace Tamri
