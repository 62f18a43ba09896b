/*
 * Evaluates distance = speed x t + accel x t^2 / 2 and its rearrangements, one unknown at a time,
 * on plain floats without any state. The throw functions apply it per axis, and the JumpData
 * overload feeds a jump's duration and power into the general one.
 */
#include "framework/UtilPhysics.h"

#include <limits>

namespace Tamri {

namespace {
constexpr float kInfinity = std::numeric_limits<float>::infinity();
} // namespace

float UtilPhysics::GetDistance(float time, float speed) { return time * speed; }

float UtilPhysics::GetSpeed(float time, float distance) { return time == 0.f ? kInfinity : distance / time; }

float UtilPhysics::GetTime(float distance, float speed) { return speed == 0.f ? kInfinity : distance / speed; }

float UtilPhysics::GetAccelDistance(float time, float accel, float speed) {
    return time * speed + accel * 0.5f * time * time;
}

float UtilPhysics::GetAccel(float speed, float time, float distance) {
    return (distance - speed * time) * 2.f / (time * time);
}

float UtilPhysics::GetAccelSpeed(float time, float accel, float distance) {
    return (distance - 0.5f * accel * time * time) / time;
}

glm::vec2 UtilPhysics::GetThrowPosition(float time, float gravity, glm::vec2 speed) {
    return {speed.x * time, speed.y * time + gravity * 0.5f * time * time};
}

glm::vec2 UtilPhysics::GetThrowPosition(float time, glm::vec2 accel, glm::vec2 speed) {
    return {speed.x * time + accel.x * 0.5f * time * time, speed.y * time + accel.y * 0.5f * time * time};
}

glm::vec2 UtilPhysics::GetThrowSpeed(float time, float power, glm::vec2 distance, float& gravity) {
    // Solves distance.y = power x t + gravity x t^2 / 2 for gravity: t = 2, power = 3 and
    // distance.y = 2 give (2 - 6) x 2 / 4 = -2.
    gravity = (distance.y - power * time) * 2.f / (time * time);
    return {time == 0.f ? kInfinity : distance.x / time, power};
}

glm::vec2 UtilPhysics::GetThrowSpeed(const JumpData& jumpData, glm::vec2 distance, float& gravity) {
    return GetThrowSpeed(jumpData.duration(), jumpData.power(), distance, gravity);
}

} // namespace Tamri
