/*
 * Drives an actor through the platform::NavAgent on its object; without an agent, setters do
 * nothing and queries return fixed answers. Path movement hands the agent a destination, while
 * MoveDir and the knock-back push offsets through Move. BeThrown only records a timed knock-back,
 * which OnUpdate then pays out frame by frame; a finish time above 0 marks it as running. Speed,
 * weight and throwability come from InitActor and go back to their defaults in Clear.
 */
#include "actors/ActorNavAgent.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"

namespace Tamri {

void ActorNavAgent::OnCreate() {
    ActorMovement::OnCreate();
    // An agent assigned on the template wins; the object is searched only when the field is empty.
    if (!m_navAgent) m_navAgent = gameObject().GetComponent<platform::NavAgent>();
}

void ActorNavAgent::InitActor(const std::shared_ptr<IActorData>& actorData) {
    // Null data leaves the current speed, weight and throwability as they are.
    if (!actorData) return;
    m_fActorSpeed = actorData->fActorSpeed();
    m_fActorWeight = actorData->fActorWeight();
    m_bThrowable = actorData->bThrowable();
}

void ActorNavAgent::Clear() {
    m_fActorSpeed = 1.f;
    m_fActorWeight = 0.f;
    m_bThrowable = true;
    ClearBeThrown();
}

float ActorNavAgent::currentSpeed() const { return m_navAgent ? m_navAgent->speed : 0.f; }
void ActorNavAgent::currentSpeed(float value) {
    if (m_navAgent) m_navAgent->speed = value;
}
float ActorNavAgent::radius() const { return m_navAgent ? m_navAgent->radius : 0.f; }
void ActorNavAgent::radius(float value) {
    if (m_navAgent) m_navAgent->radius = value;
}
bool ActorNavAgent::navEnabled() const { return m_navAgent && m_navAgent->enabled(); }
void ActorNavAgent::navEnabled(bool on) {
    if (m_navAgent) m_navAgent->SetEnabled(on);
}

bool ActorNavAgent::MoveTo(const glm::vec3& vecDest, float fSpeed) {
    if (!navEnabled()) return false;
    currentSpeed(fSpeed);
    // StopMove leaves the agent stopped, so the flag is lifted before the new destination is set.
    // SetMoveDestination touches neither this flag nor the speed.
    m_navAgent->isStopped(false);
    return m_navAgent->SetDestination(vecDest);
}

void ActorNavAgent::MoveTo(const glm::vec3& targetPos) { MoveTo(targetPos, m_fActorSpeed); }

void ActorNavAgent::SetMoveDestination(const glm::vec3& vecDest) {
    if (m_navAgent) m_navAgent->SetDestination(vecDest);
}

// Time is not applied here, so the caller must bring it in: MoveDir passes direction * deltaTime,
// and a unit direction at speed 3 over a 0.02 s frame moves 0.06 units.
void ActorNavAgent::Move(const glm::vec3& vecOffset, float fSpeed) {
    if (m_navAgent) m_navAgent->Move(vecOffset * fSpeed);
}

void ActorNavAgent::MoveDir(const glm::vec3& direction) {
    engine::Transform& t = transform();
    t.SetRotation(LookRotation(direction));
    Move(direction * static_cast<float>(engine::Time::deltaTime()), m_fActorSpeed);
}

void ActorNavAgent::WarpTo(const glm::vec3& position) {
    if (m_navAgent) m_navAgent->Warp(position);
}

void ActorNavAgent::StopMove() {
    if (navEnabled() && m_navAgent->isOnNavMesh()) m_navAgent->isStopped(true);
}

void ActorNavAgent::LookAt(const glm::vec3& lookPos) {
    engine::Transform& t = transform();
    glm::vec3 p = t.position();
    // The height difference is dropped so the actor stays upright. A point straight above or below
    // leaves no direction, and the rotation is kept.
    glm::vec3 dir{lookPos.x - p.x, 0.f, lookPos.z - p.z};
    if (glm::length(dir) > 1e-6f) t.SetRotation(LookRotation(dir));
}

bool ActorNavAgent::IsMoveFinished() const {
    if (!m_navAgent) return false;
    // A path still being computed, or no path, counts as not finished. Being within
    // stoppingDistance is not enough either: the velocity must also have fallen to zero.
    if (m_navAgent->pathPending() || !m_navAgent->hasPath()) return false;
    if (m_navAgent->remainingDistance() > m_navAgent->stoppingDistance) return false;
    const glm::vec3& v = m_navAgent->velocity();
    return !(glm::dot(v, v) > 0.f);
}

bool ActorNavAgent::IsMoveBlocked() const {
    if (!m_navAgent || IsMoveFinished()) return false;
    // Blocked means slower than half the agent's set speed: at speed 4, anything below 2.
    return glm::length(m_navAgent->velocity()) < m_navAgent->speed * 0.5f;
}

bool ActorNavAgent::IsMovable(const glm::vec3& posTarget, glm::vec3& posDestination) const {
    platform::NavGrid* grid = platform::NavGrid::current();
    platform::NavHit hit;
    int mask = m_navAgent ? m_navAgent->areaMask : platform::NavGrid::kAllAreas;
    if (grid && grid->SamplePosition(posTarget, hit, 1.f, mask)) {
        posDestination = hit.position;
        return true;
    }
    // On failure the output is the agent's current destination, or the caller's own value
    // untouched when there is no agent.
    posDestination = m_navAgent ? m_navAgent->destination() : posDestination;
    return false;
}

bool ActorNavAgent::IsCloseEnough(const glm::vec3& posTarget) const {
    float stop = m_navAgent ? m_navAgent->stoppingDistance : 0.f;
    return glm::length(transform().position() - posTarget) <= stop;
}

bool ActorNavAgent::IsPathInvalid() const {
    if (!m_navAgent) return true;
    return m_navAgent->pathStatus() != platform::NavPathStatus::Complete;
}

glm::vec3 ActorNavAgent::RandomNavSphere(const glm::vec3& origin, float distance, int layermask, int tryCount) {
    platform::NavGrid* grid = platform::NavGrid::current();
    for (int i = 0; i < tryCount && grid; ++i) {
        glm::vec3 p;
        // Points are drawn from a cube and redrawn until one lies in the unit ball, which spreads
        // them evenly over directions. The distance then serves both as the ball's radius and as
        // the search reach, and origin is returned when no try hits.
        do {
            p = {engine::Random::Range(-1.f, 1.f), engine::Random::Range(-1.f, 1.f), engine::Random::Range(-1.f, 1.f)};
        } while (glm::dot(p, p) > 1.f);
        platform::NavHit hit;
        if (grid->SamplePosition(p * distance + origin, hit, distance, layermask)) return hit.position;
    }
    return origin;
}

void ActorNavAgent::BeThrown(const glm::vec3& vDirection, float fDistance, float fDuration, bool bApplyWeight) {
    if (!navEnabled() || fDistance == 0.f || !m_bThrowable) return;
    // Weight is the share of the distance taken away: 4 units at weight 0.25 become 3, and a
    // weight of 1 or more leaves 0. Over 0.5 s those 3 units give a speed of 6.
    if (bApplyWeight && m_fActorWeight > 0.f) fDistance = (1.f - std::clamp(m_fActorWeight, 0.f, 1.f)) * fDistance;
    if (!(fDuration > 0.f)) {
        // No time to spread it over: the whole knock-back at once (a speed of distance / 0 would
        // put the actor nowhere).
        ClearBeThrown();
        Move(vDirection, fDistance);
        return;
    }
    m_vThrownDirection = vDirection;
    m_fThrownSpeed = fDistance / fDuration;
    m_fThrownDuration = fDuration;
    m_fThrownFinishTime = static_cast<float>(engine::Time::time()) + fDuration;
    m_fThrownMovingTime = 0.f;
}

void ActorNavAgent::ClearBeThrown() {
    m_vThrownDirection = glm::vec3(0.f);
    m_fThrownFinishTime = 0.f;
    m_fThrownSpeed = 0.f;
    m_fThrownDuration = 0.f;
    m_fThrownMovingTime = 0.f;
}

void ActorNavAgent::OnUpdate() {
    // While the agent is disabled nothing moves and the throw stays pending.
    if (!navEnabled() || m_fThrownFinishTime <= 0.f) return;
    const float now = static_cast<float>(engine::Time::time());
    if (m_fThrownFinishTime > now) {
        // Never beyond the duration, so the total stays the distance whatever the frames.
        const float dt =
            std::min(static_cast<float>(engine::Time::deltaTime()), m_fThrownDuration - m_fThrownMovingTime);
        if (dt <= 0.f) return;
        Move(m_vThrownDirection * dt, m_fThrownSpeed);
        m_fThrownMovingTime += dt;
        return;
    }
    // The last frame usually passes the finish time, so the unpaid time is moved here. With 0.5 s
    // and 0.2 s frames, two steps cover 0.4 s and this one adds 0.1 s.
    const float rest = m_fThrownDuration - m_fThrownMovingTime;
    if (rest > 0.f) Move(m_vThrownDirection * rest, m_fThrownSpeed);
    ClearBeThrown();
}

} // namespace Tamri
