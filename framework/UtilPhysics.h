#pragma once
// Formulas of uniform and accelerated motion and of a throw, in 32-bit floats (t = time).
// Only the divisions named below are guarded; other zero times give the float result of a
// division by zero (an infinity or not-a-number).
#include <glm/vec2.hpp>

#include "framework/JumpData.h"

namespace Tamri {

class UtilPhysics {
public:
    // t x speed
    static float GetDistance(float time, float speed);
    // distance / t; positive infinity when t = 0
    static float GetSpeed(float time, float distance);
    // distance / speed; positive infinity when speed = 0
    static float GetTime(float distance, float speed);
    // t x speed + accel x t^2 / 2
    static float GetAccelDistance(float time, float accel, float speed);
    // the constant acceleration that covers distance in t from the start speed
    static float GetAccel(float speed, float time, float distance);
    // the start speed that covers distance in t under accel
    static float GetAccelSpeed(float time, float accel, float distance);
    // (speed.x t, speed.y t + gravity t^2 / 2)
    static glm::vec2 GetThrowPosition(float time, float gravity, glm::vec2 speed);
    // speed t + accel t^2 / 2, per component
    static glm::vec2 GetThrowPosition(float time, glm::vec2 accel, glm::vec2 speed);
    // A launch with the upward speed `power` and a constant sideways speed that covers distance
    // in t: returns (distance.x / t, power) (x infinite for t = 0) and sets the gravity.
    static glm::vec2 GetThrowSpeed(float time, float power, glm::vec2 distance, float& gravity);
    static glm::vec2 GetThrowSpeed(const JumpData& jumpData, glm::vec2 distance, float& gravity);
};

} // namespace Tamri
