#pragma once
// The actor manager of pooled actor controllers: makes actors from the pooled controller
// template, loads their models and returns them to the pool when they go.
#include <memory>

#include "actors/ActorController.h"
#include "actors/ActorManager.h"

namespace Tamri {

class ActorMngManagedObject : public ActorManager<ActorController> {
public:
    ActorMngManagedObject() = default;

    ActorController* CreateActorController(const std::shared_ptr<IActorData>& data);
    ActorController* CreateActor(const std::shared_ptr<IActorData>& data);
    ActorController* CreateActorAsync(const std::shared_ptr<IActorData>& data,
                                      EventEx::On<ActorController*> onLoadComplete);
    ActorController* CreateParty(const std::shared_ptr<IActorData>& data);
    ActorController* CreatePartyAsync(const std::shared_ptr<IActorData>& data,
                                      EventEx::On<ActorController*> onLoadComplete);
    ActorController* CreateEnemy(const std::shared_ptr<IActorData>& data);
    ActorController* CreateEnemyAsync(const std::shared_ptr<IActorData>& data,
                                      EventEx::On<ActorController*> onLoadComplete);
    void DestroyActor(ActorController* c);
    void Clear() override;
    void ClearParty() override;
    void ClearEnemies() override;
};

} // namespace Tamri
