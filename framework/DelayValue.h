#pragma once
// A whole-number label that counts from its old value to a new one over m_fDuration seconds, tinted
// with a rise or fall colour while it counts. Embedded by value in its owner:
//
//     Tamri::DelayValue m_money;                       // duration and colours set with the owner
//     m_money.valueFormatter([](int64_t v) { return MoneyText(v); });
//     m_money.SetValue(start, label);                  // once, at start
//     m_money.SetDelayValue(newAmount);                // whenever the watched value changes
//     m_money.UpdateValue(label); m_money.UpdateColor(label);   // every frame
//
// The label text is rebuilt only when the shown whole value changes and its colour written only
// when it differs, so a resting counter allocates nothing. A label that is none (or destroyed)
// is skipped; the count goes on. Main thread only.
#include <cstdint>
#include <string>

#include "engine/ui/Color.h"
#include "engine/ui/Text.h"
#include "framework/EventEx.h"

namespace Tamri {

class DelayValue {
public:
    using ValueFormatter = EventEx::Check<std::string, int64_t>;
    using Color = engine::ui::Color;

    // Configuration (the owner's scene values).
    float m_fDuration = 0.f; // 0 or less: every change is a jump
    Color m_colDefault{0, 0, 0, 0};
    Color m_colPositive{0, 0, 0, 0};
    Color m_colNegative{0, 0, 0, 0};
    bool m_bUnscaledTime = false; // count in real time instead of game time

    // State.
    float m_fStartTime = 0.f;
    int64_t m_iStartValue = 0;
    int64_t m_iDestValue = 0;
    int64_t m_iCurValue = 0;
    float m_fColorEndTime = 0.f;
    Color m_colorDelay{0, 0, 0, 0};
    ValueFormatter m_valueFormatter;

    // Sets or clears (none) the formatter; without one the value is written with thousands
    // separators.
    void valueFormatter(ValueFormatter formatter) { m_valueFormatter = std::move(formatter); }
    // Unscaled time since the start with m_bUnscaledTime, else game time.
    float currentTime() const;

    // Counts from the value shown now to iDestValue.
    void SetDelayValue(int64_t iDestValue) { SetDelayValue(m_iCurValue, iDestValue); }
    // Counts from iStartValue (the label jumps there at the next update) to iDestValue.
    void SetDelayValue(int64_t iStartValue, int64_t iDestValue);
    // Shows iValue at once and ends any count (the colour phase runs to its end).
    void SetValue(int64_t iValue, engine::ui::Text* textUI);
    // The per-frame step of the count; writes the label only when the shown value changes.
    void UpdateValue(engine::ui::Text* textUI);
    void UpdateColor(engine::ui::Text* textUI) { UpdateColor(textUI, m_colDefault); }
    // The rise or fall colour until the colour end time, then colValue.
    void UpdateColor(engine::ui::Text* textUI, const Color& colValue);

    // The value the count shows at currentTime, as a pure function.
    static int64_t LerpValue(int64_t iCurValue, int64_t iDestValue, float fStartTime, float fDuration,
                             float currentTime);

private:
    void WriteText(engine::ui::Text* textUI) const;
    // start + (dest - start) x t in single precision, truncated toward zero; never beyond dest.
    static int64_t Interpolate(int64_t start, int64_t dest, float t);
};

} // namespace Tamri
