/*
 * Places the camera rigs in late update, after their subjects have moved. Each rig moves its own
 * object to a point taken from its subject plus a fixed offset, and stays put without a subject.
 */
#include "actors/CameraBase.h"

#include "engine/GameObject.h"
#include "framework/EngineManager.h"

namespace Tamri {

namespace {
void MoveTo(engine::Transform& t, const glm::vec3& wanted) {
    // An unchanged position is not written again.
    if (t.position() != wanted) t.SetPosition(wanted);
}
} // namespace

void CameraBase::OnCreate() {
    if (!m_camera) m_camera = gameObject().GetComponentInChildren<Tamri::Camera>();
    if (Tamri::Camera* c = m_camera.get()) m_transCamera = &c->transform();
}

void CameraFollow::OnLateUpdate() {
    if (EngineManager::isGamePaused) return;
    ISubjectTPS* subject = m_cameraSubject.get();
    if (!subject) return;
    const glm::vec3 from = subject->transform().position();
    glm::vec3 base = from;
    ISubjectTPS* target = subject->targetSubject();
    if (target && m_fTargetSubjectOffset > 0.f) {
        // The rig aims halfway to the target, capped at the offset: with a cap of 2, a target 3
        // away pulls by 1.5 and one 10 away by 2.
        glm::vec3 half = (target->transform().position() - from) * 0.5f;
        const float len = glm::length(half);
        if (len > m_fTargetSubjectOffset) half *= m_fTargetSubjectOffset / len;
        base = from + half;
    }
    MoveTo(transform(), base + m_offsetPosition);
}

void CameraFPS::OnCreate() { CameraBase::OnCreate(); }

void CameraFPS::OnLateUpdate() {
    if (EngineManager::isGamePaused) return;
    ISubjectFPS* subject = m_cameraSubject.get();
    if (!subject) return;
    MoveTo(transform(), subject->posCameraFocus() + m_offsetPosition);
}

} // namespace Tamri
