/*
 * Pauses the clock while an object is shown and clears a transform's children, skipping missing
 * objects.
 */
#include "framework/GameObjectExtensions.h"

#include <vector>

namespace Tamri {

void GameObjectExtensions::SetActiveWithPause(engine::GameObject* gameObject, bool bActive) {
    engine::GameObject* go = detail::Resolve(gameObject);
    if (!go || go->activeSelf() == bActive) return;
    go->SetActive(bActive);
    auto* holder = go->GetComponent<detail::ActivePauseHolder>();
    // The holder stays on the object after the first activation and is reused; without one,
    // deactivating has no pause to give back.
    if (bActive) {
        if (!holder) holder = go->AddComponent<detail::ActivePauseHolder>();
        holder->m_pauseHandler.Pause();
    } else if (holder) {
        holder->m_pauseHandler.Resume();
    }
}

void MonoBehaviourExtensions::SafeDestroyChildren(engine::Component* source) {
    engine::Component* c = detail::Resolve(source);
    if (!c) return;
    engine::Transform& t = c->transform();
    // A copy, so the loop does not walk the transform's own list during destruction.
    const std::vector<engine::Transform*> children = t.children();
    for (engine::Transform* child : children) engine::Destroy(&child->gameObject());
    t.DetachChildren();
}

} // namespace Tamri
