/*
 * Starts and stops timed tweens of the object's own transform. Each public call builds a routine
 * from TransformExtension and passes it to Run with the runner of its kind, and that runner alone
 * decides which tween gets replaced.
 */
#include "actors/MoveBehaviour.h"

#include "framework/TransformExtension.h"

namespace Tamri {

void MoveBehaviour::Run(engine::Ref<MonoCoroutine>& runner, engine::Routine routine, EventEx::On<> onFinished) {
    // The old tween must end before the new one takes over the same runner. Passing true lets its
    // finish callback run, so that callback comes before the new tween starts.
    MonoCoroutineExtension::SafeStopCo(this, runner, true);
    MonoCoroutineExtension::SafeStartCo(this, runner, std::move(routine), std::move(onFinished));
}

void MoveBehaviour::MoveFor(glm::vec3 posDest, float fDuration, EventEx::On<> onFinished) {
    Run(m_coMove, TransformExtension::CoMoveFor(&transform(), posDest, fDuration), std::move(onFinished));
}

void MoveBehaviour::MoveFor(engine::Transform* tranDest, float fDuration, EventEx::On<> onFinished) {
    Run(m_coMove, TransformExtension::CoMoveFor(&transform(), tranDest, fDuration), std::move(onFinished));
}

void MoveBehaviour::MoveFor(engine::Transform* tranDest, glm::vec3 offset, float fDuration, EventEx::On<> onFinished) {
    // The offset comes last in CoMoveFor, unlike in this method's own parameters.
    Run(m_coMove, TransformExtension::CoMoveFor(&transform(), tranDest, fDuration, offset), std::move(onFinished));
}

// Passing false drops the finish callback, so code waiting for it hears nothing after a stop.
void MoveBehaviour::StopMove() { MonoCoroutineExtension::SafeStopCo(this, m_coMove, false); }

void MoveBehaviour::ScaleFor(float fScale, float fDuration, EventEx::On<> onFinished) {
    Run(m_coScale, TransformExtension::CoScaleFor(&transform(), fScale, fDuration), std::move(onFinished));
}

void MoveBehaviour::StopScale() { MonoCoroutineExtension::SafeStopCo(this, m_coScale, false); }

void MoveBehaviour::RotateFor(glm::vec3 vRotate, float fDuration, EventEx::On<> onFinished) {
    Run(m_coRotate, TransformExtension::CoRotateFor(&transform(), vRotate, fDuration), std::move(onFinished));
}

void MoveBehaviour::RotateFor(glm::quat argRotate, float fDuration, EventEx::On<> onFinished) {
    Run(m_coRotate, TransformExtension::CoRotateFor(&transform(), argRotate, fDuration), std::move(onFinished));
}

void MoveBehaviour::StopRotate() { MonoCoroutineExtension::SafeStopCo(this, m_coRotate, false); }

} // namespace Tamri
