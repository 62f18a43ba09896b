/*
 * Passes an actor's data and its clearing on to the parts collected at creation, and hands model
 * loads to the registered ActorModel. OnCreate has to run first, since BroadcastComponents does
 * nothing until the parts are collected. InitActor has to come before a load, because the model
 * path is read from the stored data.
 */
#include "actors/ActorController.h"

#include "actors/ActorModel.h"
#include "engine/GameObject.h"
#include "framework/Debug.h"

namespace Tamri {

std::string ActorController::ToString() const { return gameObject().name() + " (ActorController)"; }

ActorModel* ActorController::model() const { return m_model.get(); }
void ActorController::model(ActorModel* value) { m_model = value; }

void ActorController::OnCreate() {
    m_arrActorComponents = gameObject().GetComponentsInChildren<IActorComponent>();
    m_hasComponents = true;
}

void ActorController::InitActor(std::shared_ptr<IActorData> actorData) {
    m_actorData = std::move(actorData);
    auto data = m_actorData;
    BroadcastComponents([data](IActorComponent* c) {
        if (c) c->InitActor(data);
    });
}

void ActorController::Clear() {
    // The data goes first, so a part that asks for actorData() while it clears gets null.
    m_actorData.reset();
    if (!m_onClear)
        m_onClear = [](IActorComponent* c) {
            if (c) c->Clear();
        };
    BroadcastComponents(m_onClear);
}

void ActorController::BroadcastComponents(const EventEx::On<IActorComponent*>& call) {
    if (!m_hasComponents) return;
    auto list = m_arrActorComponents; // a part may unload things while it runs
    EventEx::BroadcastCall(list, call);
}

void ActorController::LoadModel() {
    if (!m_actorData) return;
    if (ActorModel* m = model()) m->LoadModel(m_actorData->modelPath());
}

void ActorController::LoadModelAsync(EventEx::On<ActorController*> onLoadComplete) {
    if (!m_actorData) return;
    ActorModel* m = model();
    if (!m) return;
    // The load can outlast this controller, so the callback checks self before passing it on.
    // Without data or a model, the method returns and onLoadComplete is not called.
    engine::Ref<ActorController> self(this);
    m->LoadModelAsync(m_actorData->modelPath(), [self, onLoadComplete](ActorModel*) {
        if (auto* c = self.get(); c && onLoadComplete) onLoadComplete.Invoke(c);
    });
}

} // namespace Tamri
