#pragma once
// One timed move, one timed scale and one timed rotation of its own object at a time, each on a
// runner of its own, so an object may move, scale and turn at once. Starting a new one of a kind
// ends the running one of that kind with its finish callback, so a replaced tween still reports
// its end; the Stop operations end it without the callback. Durations are game time.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "framework/CachedMonoBehaviour.h"
#include "framework/EventEx.h"
#include "framework/MonoCoroutine.h"

namespace Tamri {

class MoveBehaviour : public CachedMonoBehaviour {
public:
    MoveBehaviour() = default;

    bool isMoving() const { return MonoCoroutineExtension::IsRunning(m_coMove); }

    // To a world point.
    void MoveFor(glm::vec3 posDest, float fDuration, EventEx::On<> onFinished = nullptr);
    // To another object's position, read again at every step (plus an offset).
    void MoveFor(engine::Transform* tranDest, float fDuration, EventEx::On<> onFinished = nullptr);
    void MoveFor(engine::Transform* tranDest, glm::vec3 offset, float fDuration, EventEx::On<> onFinished = nullptr);
    void StopMove();

    // To the uniform local scale (fScale, fScale, fScale).
    void ScaleFor(float fScale, float fDuration, EventEx::On<> onFinished = nullptr);
    void StopScale();

    // To local Euler angles, or to a local rotation.
    void RotateFor(glm::vec3 vRotate, float fDuration, EventEx::On<> onFinished = nullptr);
    void RotateFor(glm::quat argRotate, float fDuration, EventEx::On<> onFinished = nullptr);
    void StopRotate();

private:
    void Run(engine::Ref<MonoCoroutine>& runner, engine::Routine routine, EventEx::On<> onFinished);

    engine::Ref<MonoCoroutine> m_coMove;
    engine::Ref<MonoCoroutine> m_coScale;
    engine::Ref<MonoCoroutine> m_coRotate;
};

} // namespace Tamri
