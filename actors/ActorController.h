/*
 * Joins two roles in one object: the pool handles it as a ManagedObject, while the parts see an
 * IActorController. The model, movement and society slots are filled through setters and may be
 * empty, so callers check the getters for null. The broadcast list is separate from those slots
 * and comes from the search in OnCreate.
 */
#pragma once
// The pooled actor: the controller that holds the actor's data and parts and passes
// initialisation and clearing on to every part found on its object at creation.
#include <memory>
#include <string>
#include <vector>

#include "actors/ActorInterfaces.h"
#include "data/ObjectPoolManager.h"
#include "framework/EventEx.h"

namespace Tamri {

class ActorModel;

class ActorController : public ManagedObject, public IActorController {
public:
    ActorController() = default;

    std::string ToString() const override;
    engine::Transform& transform() const override { return ManagedObject::transform(); }
    const std::shared_ptr<IActorData>& actorData() const override { return m_actorData; }
    ActorModel* model() const override;
    void model(ActorModel* value) override;
    IActorMovement* movement() const override { return m_movement.get(); }
    void movement(IActorMovement* value) override { m_movement = value; }
    IActorSociety* society() const override { return m_society.get(); }
    void society(IActorSociety* value) override { m_society = value; }
    void InitActor(std::shared_ptr<IActorData> actorData) override;
    void Clear() override;

    void LoadModel();
    void LoadModelAsync(EventEx::On<ActorController*> onLoadComplete);
    void BroadcastComponents(const EventEx::On<IActorComponent*>& call);
    // Null until OnCreate has run; after that, an empty list means the search found no parts.
    const std::vector<IActorComponent*>* components() const {
        return m_hasComponents ? &m_arrActorComponents : nullptr;
    }

protected:
    void OnCreate() override;

private:
    // Null before the first InitActor and again after Clear.
    std::shared_ptr<IActorData> m_actorData;
    engine::Ref<ActorModel> m_model;
    InterfaceRef<IActorMovement> m_movement;
    InterfaceRef<IActorSociety> m_society;
    // Raw pointers taken once in OnCreate; a part added later gets no InitActor or Clear from
    // here.
    std::vector<IActorComponent*> m_arrActorComponents;
    bool m_hasComponents = false;
    // Built by the first Clear and reused, as it captures nothing.
    EventEx::On<IActorComponent*> m_onClear;
};

} // namespace Tamri
