#pragma once
// The parameters of a jump: the starting upward speed of the throw (units per second) and its
// time of flight (seconds).

namespace Tamri {

struct JumpData {
    float m_fPower = 0.f;
    float m_fDuration = 0.f;

    constexpr JumpData(float fPower, float fDuration) : m_fPower(fPower), m_fDuration(fDuration) {}

    constexpr float power() const noexcept { return m_fPower; }
    constexpr float duration() const noexcept { return m_fDuration; }
};

} // namespace Tamri
