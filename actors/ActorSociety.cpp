/*
 * Keeps one number per other controller: the squared distance between centres minus the squared
 * sum of both radii, floored at 0. UpdateDistances and CalcActorDistance fill the map, and the
 * queries read it without recalculating.
 */
#include "actors/ActorSociety.h"

#include <algorithm>
#include <stdexcept>

#include "actors/ActorModel.h"
#include "framework/Debug.h"

namespace Tamri {

void ActorSociety::OnCreate() {
    ActorComponent::OnCreate();
    if (IActorController* c = actorController()) c->society(this);
}

float ActorSociety::GetSqrDistance(IActorController* otherCtrl) const {
    if (!otherCtrl) return kUnknown;
    auto it = m_dicSqrDistances.find(otherCtrl);
    // An actor without an entry reads as the largest float, so it fails a range test with any
    // smaller limit.
    return it == m_dicSqrDistances.end() ? kUnknown : it->second;
}

bool ActorSociety::IsInSqrDistance(IActorController* otherCtrl, float fSqrDistance) const {
    return GetSqrDistance(otherCtrl) <= fSqrDistance;
}

void ActorSociety::SetActorDistance(IActorController* otherCtrl, float distance) {
    m_dicSqrDistances[otherCtrl] = distance;
}

void ActorSociety::DelActorDistance(IActorController* otherCtrl) { m_dicSqrDistances.erase(otherCtrl); }

float ActorSociety::CalcDistance(IActorController* a, IActorController* b) {
    try {
        if (!a || !b) throw std::invalid_argument("missing controller");
        ActorModel* ma = a->model();
        ActorModel* mb = b->model();
        if (!ma || !mb) throw std::invalid_argument("missing model");
        glm::vec3 d = a->transform().position() - b->transform().position();
        float sum = ma->actorRadius() + mb->actorRadius();
        // With centres 5 apart and radii of 0.3 each this gives 25 - 0.36 = 24.64; overlapping
        // actors give 0.
        return std::max(0.f, glm::dot(d, d) - sum * sum);
    } catch (const std::exception& e) {
        // Missing controllers and models are thrown above to share this one path: log, then report
        // unknown.
        Debug::LogErrorFormat("Distance( {0}, {1} ) if failed!!\n{2}", a ? a->ToString() : "null",
                              b ? b->ToString() : "null", e.what());
        return kUnknown;
    }
}

void ActorSociety::CalcActorDistance(IActorController* otherCtrl) {
    if (!otherCtrl) return;
    IActorController* self = actorController();
    m_dicSqrDistances[otherCtrl] = otherCtrl == self ? 0.f : CalcDistance(self, otherCtrl);
}

void ActorSociety::UpdateDistances(const std::vector<IActorController*>& actors) {
    // Actors absent from the list keep their old entry until DelActorDistance removes it.
    for (IActorController* a : actors) CalcActorDistance(a);
}

} // namespace Tamri
