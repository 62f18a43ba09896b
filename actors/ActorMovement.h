#pragma once
// The actor's movement part (abstract); it registers itself as the controller's movement.
#include "actors/ActorComponent.h"

namespace Tamri {

class ActorMovement : public ActorComponent, public IActorMovement {
public:
    float currentSpeed() const override = 0;
    void currentSpeed(float value) override = 0;
    float radius() const override = 0;
    void radius(float value) override = 0;

protected:
    ActorMovement() = default;
    void OnCreate() override {
        ActorComponent::OnCreate();
        if (IActorController* c = actorController()) c->movement(this);
    }
};

} // namespace Tamri
