/*
 * Fills in a part's controller unless one is already set, and builds rotations from a forward and
 * an up direction.
 */
#include "actors/ActorComponent.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/GameObject.h"

namespace Tamri {

void ActorComponent::OnCreate() {
    if (!m_actorController) m_actorController = gameObject().GetComponent<IActorController>();
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    float len = glm::length(forward);
    if (!(len > 1e-6f)) return glm::quat(1.f, 0.f, 0.f, 0.f);
    glm::vec3 f = forward / len;
    glm::vec3 u = up;
    // A zero up, or one parallel to f, gives no side axis, so z replaces it when f is nearly
    // vertical and y otherwise.
    if (glm::length(glm::cross(f, u)) < 1e-6f)
        u = std::abs(f.y) < 0.99f ? glm::vec3(0.f, 1.f, 0.f) : glm::vec3(0.f, 0.f, 1.f);
    glm::vec3 r = glm::normalize(glm::cross(u, f));
    glm::vec3 y = glm::cross(f, r);
    glm::mat3 m(r, y, f); // columns: x, y, z axes
    return glm::normalize(glm::quat_cast(m));
}

} // namespace Tamri
