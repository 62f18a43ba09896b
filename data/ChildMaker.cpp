/*
 * Instantiates templates under a parent, clears children again and switches an animation on after
 * a random delay. A maker keeps no list of its copies: the transform's children are the only
 * record, so ClearChildren also removes children that were put there by other means.
 */
#include "data/ChildMaker.h"

#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace Tamri {

ChildMaker* ChildMaker::CreateChildMaker(engine::GameObject* object, std::shared_ptr<engine::Prefab> prefab) {
    if (!engine::IsAlive(object) || !prefab) return nullptr;
    auto* maker = object->AddComponent<ChildMaker>();
    maker->m_prefabChild = std::move(prefab);
    return maker;
}

engine::GameObject* ChildMaker::MakeChild(const std::shared_ptr<engine::Prefab>& prefab) {
    if (!prefab) return nullptr;
    engine::GameObject* go = prefab->Instantiate();
    if (!go) return nullptr;
    go->transform().SetParent(&transform(), false);
    return go;
}

// Runs from the last index down so that detaching a child does not shift the ones still to visit.
// Each child leaves the parent before it is destroyed, so childCount() no longer includes it.
void ChildMaker::ClearChildren() {
    for (int i = childCount() - 1; i >= 0; --i) {
        engine::Transform* child = transform().GetChild(i);
        if (!child) continue;
        child->SetParent(nullptr, true);
        engine::Destroy(&child->gameObject());
    }
}

// Holds the animator off until CoDelayPlay has waited on the chosen clock and switched it on.
void RandomAniPlayer::OnStart() {
    m_animator = gameObject().GetComponent<engine::ui::Animator>();
    if (m_animator) m_animator->SetEnabled(false);
    StartRoutine(CoDelayPlay(engine::Random::Range(m_delayMin, m_delayMax)));
}

engine::Routine RandomAniPlayer::CoDelayPlay(float delay) {
    if (m_unscaledTime) co_yield engine::WaitForUnscaledSeconds(delay);
    else co_yield engine::WaitForSeconds(delay);
    ActivateAnimation();
}

void RandomAniPlayer::ActivateAnimation() {
    if (m_animator) m_animator->SetEnabled(true);
}

void GameObjectInstantiater::OnCreate() {
    for (auto& p : m_objAwakes)
        if (p) p->Instantiate(&transform());
}

void GameObjectInstantiater::OnStart() {
    for (auto& p : m_objStarts)
        if (p) p->Instantiate(&transform());
}

} // namespace Tamri
