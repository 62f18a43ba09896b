/*
 * Takes controllers from the pool, prepares them and registers them, and gives them back when they
 * go. Every create method runs through CreateActorController, then starts the model load, then
 * calls AddActor; the party and enemy variants add the result to their own list last. DestroyActor
 * is the way back for one actor, and ClearParty and ClearEnemies repeat it. Every create method
 * returns null on failure, with nothing registered.
 */
#include "actors/ActorMngManagedObject.h"

#include "data/ObjectPoolManager.h"

namespace Tamri {

ActorController* ActorMngManagedObject::CreateActorController(const std::shared_ptr<IActorData>& data) {
    if (!data) {
        Debug::LogError("ActorManager.CreateActor(null) is failed.");
        return nullptr;
    }
    ManagedObject* mo = ObjectPoolManager::PopInstance(PATH_ACTOR_PREFAB);
    auto* c = dynamic_cast<ActorController*>(mo);
    // Covers both an empty pop and an instance of another type; the latter goes back to its pool.
    if (!c) {
        Debug::LogErrorFormat("ActorManager.CreateActor({0}) is failed. ActorController is not exist on '{1}'.",
                              data->name(), PATH_ACTOR_PREFAB);
        if (mo) ObjectPoolManager::PushInstance(mo);
        return nullptr;
    }
    // Has to come before any load, since the controller reads the model path from this data.
    c->InitActor(data);
    return c;
}

ActorController* ActorMngManagedObject::CreateActor(const std::shared_ptr<IActorData>& data) {
    ActorController* c = CreateActorController(data);
    if (!c) return nullptr;
    c->LoadModel();
    // Registered after the load call, so listeners see the actor with its loading already
    // attempted.
    AddActor(c);
    return c;
}

ActorController* ActorMngManagedObject::CreateActorAsync(const std::shared_ptr<IActorData>& data,
                                                         EventEx::On<ActorController*> onLoadComplete) {
    ActorController* c = CreateActorController(data);
    if (!c) return nullptr;
    // The model arrives in a later update, so the actor is registered and returned before it has
    // one.
    c->LoadModelAsync(std::move(onLoadComplete));
    AddActor(c);
    return c;
}

ActorController* ActorMngManagedObject::CreateParty(const std::shared_ptr<IActorData>& data) {
    ActorController* c = CreateActor(data);
    // The registration event has fired by now, so its listeners did not yet find c in the party.
    if (c) m_lstParty.emplace_back(c);
    return c;
}

ActorController* ActorMngManagedObject::CreatePartyAsync(const std::shared_ptr<IActorData>& data,
                                                         EventEx::On<ActorController*> onLoadComplete) {
    ActorController* c = CreateActorAsync(data, std::move(onLoadComplete));
    if (c) m_lstParty.emplace_back(c);
    return c;
}

ActorController* ActorMngManagedObject::CreateEnemy(const std::shared_ptr<IActorData>& data) {
    ActorController* c = CreateActor(data);
    if (c) m_lstEnemies.emplace_back(c);
    return c;
}

ActorController* ActorMngManagedObject::CreateEnemyAsync(const std::shared_ptr<IActorData>& data,
                                                         EventEx::On<ActorController*> onLoadComplete) {
    ActorController* c = CreateActorAsync(data, std::move(onLoadComplete));
    if (c) m_lstEnemies.emplace_back(c);
    return c;
}

void ActorMngManagedObject::DestroyActor(ActorController* c) {
    if (!engine::IsAlive(c)) return;
    // Unregisters first, while the actor still has its data and model for the listeners; clearing
    // and pooling follow.
    DelActor(c);
    c->Clear();
    ObjectPoolManager::PushInstance(c);
}

// Replaces the base version, which only unregisters, so that members also return to the pool.
void ActorMngManagedObject::ClearParty() {
    while (!m_lstParty.empty()) {
        ActorController* c = m_lstParty.front().get();
        if (c) DestroyActor(c);
        else m_lstParty.erase(m_lstParty.begin());
    }
}

void ActorMngManagedObject::ClearEnemies() {
    while (!m_lstEnemies.empty()) {
        ActorController* c = m_lstEnemies.front().get();
        if (c) DestroyActor(c);
        else m_lstEnemies.erase(m_lstEnemies.begin());
    }
}

void ActorMngManagedObject::Clear() {
    // Walks a copy, as clearing an actor may run code that changes the list.
    List all = m_lstActors;
    for (auto& a : all) {
        if (ActorController* c = a.get()) {
            c->Clear();
            ObjectPoolManager::PushInstance(c);
        }
    }
    // Empties the lists and fires the unregister events, which here come after the actors were
    // cleared and pooled.
    ActorManager<ActorController>::Clear();
}

} // namespace Tamri
