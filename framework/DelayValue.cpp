/*
 * Counts a displayed number from a start value to a destination over a duration and tints the text
 * meanwhile. SetDelayValue only records the run; later calls to UpdateValue and UpdateColor read
 * the same clock and write to the text. SetValue skips the count and writes at once.
 */
#include "framework/DelayValue.h"

#include <algorithm>
#include <cmath>

#include "data/TextFormat.h"
#include "engine/Time.h"

namespace Tamri {

float DelayValue::currentTime() const {
    return static_cast<float>(m_bUnscaledTime ? engine::Time::unscaledTime() : engine::Time::time());
}

void DelayValue::SetDelayValue(int64_t iStartValue, int64_t iDestValue) {
    if (iStartValue < iDestValue) m_colorDelay = m_colPositive;
    else if (iStartValue > iDestValue) m_colorDelay = m_colNegative;
    else m_colorDelay = m_colDefault;
    const float now = currentTime();
    m_fStartTime = now;
    m_iStartValue = iStartValue;
    m_iDestValue = iDestValue;
    // The tint outlasts the count by 0.2 seconds.
    m_fColorEndTime = now + m_fDuration + 0.2f;
}

void DelayValue::SetValue(int64_t iValue, engine::ui::Text* textUI) {
    // With both fields equal, UpdateValue returns early, which ends a running count.
    m_iDestValue = iValue;
    m_iCurValue = iValue;
    WriteText(textUI);
}

int64_t DelayValue::Interpolate(int64_t start, int64_t dest, float t) {
    // The difference in a wider type: dest - start may not fit in 64 bits.
    const float diff = static_cast<float>(static_cast<long double>(dest) - static_cast<long double>(start));
    // Truncation rounds toward the start value: 10 to 0 at t 0.25 gives a step of -2, hence 8.
    const long double step = std::trunc(static_cast<long double>(diff * t));
    const long double v = static_cast<long double>(start) + step;
    const long double lo = static_cast<long double>(std::min(start, dest));
    const long double hi = static_cast<long double>(std::max(start, dest));
    // The float difference can round past the true one, so results at or beyond an end return that
    // exact integer.
    if (v <= lo) return std::min(start, dest);
    if (v >= hi) return std::max(start, dest);
    return static_cast<int64_t>(v);
}

void DelayValue::UpdateValue(engine::ui::Text* textUI) {
    if (m_iDestValue == m_iCurValue) return;
    int64_t candidate = m_iDestValue;
    if (m_iDestValue != m_iStartValue && m_fDuration > 0.f) {
        const float t = (currentTime() - m_fStartTime) / m_fDuration;
        if (t < 1.f) candidate = t <= 0.f ? m_iStartValue : Interpolate(m_iStartValue, m_iDestValue, t);
    }
    // Skips rebuilding the text when the truncated value has not moved since the last call.
    if (candidate == m_iCurValue) return;
    m_iCurValue = candidate;
    WriteText(textUI);
}

void DelayValue::UpdateColor(engine::ui::Text* textUI, const Color& colValue) {
    if (!engine::IsAlive(textUI)) return;
    const Color& c = currentTime() < m_fColorEndTime ? m_colorDelay : colValue;
    if (textUI->color != c) textUI->color = c;
}

// Takes the clock from the caller and keeps no state, so iCurValue must stay the value at
// fStartTime for the whole run.
int64_t DelayValue::LerpValue(int64_t iCurValue, int64_t iDestValue, float fStartTime, float fDuration,
                              float currentTime) {
    if (iCurValue == iDestValue) return iCurValue;
    if (fDuration <= 0.f) return iDestValue;
    const float t = (currentTime - fStartTime) / fDuration;
    if (t >= 1.f) return iDestValue;
    if (t <= 0.f) return iCurValue;
    return Interpolate(iCurValue, iDestValue, t);
}

void DelayValue::WriteText(engine::ui::Text* textUI) const {
    if (!engine::IsAlive(textUI)) return;
    textUI->text =
        m_valueFormatter ? m_valueFormatter.Invoke(m_iCurValue) : LongExtensions::ToStringWithComma(m_iCurValue);
}

} // namespace Tamri
