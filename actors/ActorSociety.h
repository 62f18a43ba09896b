#pragma once
// The actor part that keeps the squared gaps from this actor to the others (refreshed by the
// actor manager) and answers queries on them.
#include <limits>
#include <unordered_map>
#include <vector>

#include "actors/ActorComponent.h"

namespace Tamri {

class ActorSociety : public ActorComponent, public IActorSociety {
public:
    static constexpr float kUnknown = std::numeric_limits<float>::max();

    ActorSociety() = default;

    const std::unordered_map<IActorController*, float>& actorSqrDistances() const override { return m_dicSqrDistances; }
    float GetSqrDistance(IActorController* otherCtrl) const;
    bool IsInSqrDistance(IActorController* otherCtrl, float fSqrDistance) const;
    void SetActorDistance(IActorController* otherCtrl, float distance);
    void DelActorDistance(IActorController* otherCtrl) override;

    static float CalcDistance(IActorController* a, IActorController* b);
    void CalcActorDistance(IActorController* otherCtrl);
    void UpdateDistances(const std::vector<IActorController*>& actors) override;
    template<class T> void UpdateDistances(const std::vector<T*>* actors) {
        if (!actors) return;
        for (T* a : *actors) CalcActorDistance(a);
    }

    void InitActor(const std::shared_ptr<IActorData>&) override {}
    void Clear() override {}

protected:
    void OnCreate() override;

private:
    std::unordered_map<IActorController*, float> m_dicSqrDistances;
};

} // namespace Tamri
