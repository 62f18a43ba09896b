#pragma once
// Movement of an actor over the navigation mesh through the agent on its object: destinations,
// direct moves, facing, stop and arrival tests, random reachable points, and a timed knock-back
// reduced by the actor's weight.
#include "actors/ActorMovement.h"
#include "platform/NavGrid.h"

namespace Tamri {

class ActorNavAgent : public ActorMovement {
public:
    ActorNavAgent() = default;

    engine::Ref<platform::NavAgent> m_navAgent; // set on the template or found on the object

    float actorSpeed() const noexcept { return m_fActorSpeed; }
    float actorWeight() const noexcept { return m_fActorWeight; }
    bool isThrowable() const noexcept { return m_bThrowable; }

    float currentSpeed() const override;
    void currentSpeed(float value) override;
    float radius() const override;
    void radius(float value) override;
    bool navEnabled() const;
    void navEnabled(bool on);

    bool MoveTo(const glm::vec3& vecDest, float fSpeed);
    void MoveTo(const glm::vec3& targetPos);
    void SetMoveDestination(const glm::vec3& vecDest);
    void Move(const glm::vec3& vecOffset, float fSpeed);
    void MoveDir(const glm::vec3& direction);
    void WarpTo(const glm::vec3& position);
    void StopMove();
    void LookAt(const glm::vec3& lookPos);

    bool IsMoveFinished() const;
    bool IsMoveBlocked() const;
    bool IsMovable(const glm::vec3& posTarget, glm::vec3& posDestination) const;
    bool IsCloseEnough(const glm::vec3& posTarget) const;
    bool IsPathInvalid() const;

    void BeThrown(const glm::vec3& vDirection, float fDistance, float fDuration, bool bApplyWeight = false);
    void ClearBeThrown();
    bool isBeingThrown() const noexcept { return m_fThrownFinishTime > 0.f; }

    static glm::vec3 RandomNavSphere(const glm::vec3& origin, float distance, int layermask = -1, int tryCount = 1);

    void InitActor(const std::shared_ptr<IActorData>& actorData) override;
    void Clear() override;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    float m_fActorSpeed = 1.f;
    float m_fActorWeight = 0.f;
    bool m_bThrowable = true;
    glm::vec3 m_vThrownDirection{0.f};
    float m_fThrownFinishTime = 0.f;
    float m_fThrownSpeed = 0.f;
    float m_fThrownDuration = 0.f;
    float m_fThrownMovingTime = 0.f;
};

} // namespace Tamri
