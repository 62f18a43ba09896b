// The counting number label.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "FrameworkFixture.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "framework/DelayValue.h"

using engine::ui::Color;
using Tamri::DelayValue;

namespace {

// Drives a number label that counts from the value it shows to a new target and wears a rise or
// fall colour meanwhile. SetUp leaves a label at 100 with a count of one second. A case then names
// a target with SetDelayValue and moves time with Step, and the label follows the count only when
// UpdateValue and UpdateColor are called. The last test needs no label or clock and checks the
// interpolation alone.
class DelayValueCase : public fwtest::EngineCase {
protected:
    void SetUp() override {
        EngineCase::SetUp();
        label = engine::GameObject::Create("money", true)->AddComponent<engine::ui::Text>();
        value.m_fDuration = 1.f;
        value.m_colDefault = Color::White();
        value.m_colPositive = Color::Green();
        value.m_colNegative = Color::Red();
        // SetValue writes the label at once, so a case can read "100" before its first Step.
        value.SetValue(100, label);
    }
    // One frame of `dt` game seconds, then the owner's per-frame calls.
    void Step(double dt) {
        // The clock moves first, so both updates see the time of the new frame.
        Frame(1, dt);
        value.UpdateValue(label);
        value.UpdateColor(label);
    }
    engine::ui::Text* label = nullptr;
    DelayValue value;
};

TEST_F(DelayValueCase, CountsOverTheDurationInTheRiseColour) {
    EXPECT_EQ(label->text, "100");
    value.SetDelayValue(200);
    Step(0.0);
    EXPECT_EQ(label->text, "100");
    EXPECT_EQ(label->color, Color::Green());
    Step(0.25);
    // Half of the second has passed: 100 + (200 - 100) * 0.5 = 150.
    Step(0.25);
    EXPECT_EQ(label->text, "150");
    Step(0.3);
    // Now 1.1 s have passed, beyond the count but short of the colour's end at 1.2 s; the next
    // step reaches 1.35 s.
    Step(0.3);
    EXPECT_EQ(label->text, "200");
    EXPECT_EQ(value.m_iCurValue, 200);
    EXPECT_EQ(label->color, Color::Green()); // the colour phase lasts 0.2 s longer
    Step(0.25);
    EXPECT_EQ(label->color, Color::White());
}

TEST_F(DelayValueCase, NoDurationJumpsAndShowsTheFallColourBriefly) {
    value.m_fDuration = 0.f;
    value.SetDelayValue(40);
    Step(0.0);
    EXPECT_EQ(label->text, "40");
    EXPECT_EQ(label->color, Color::Red());
    Step(0.25);
    EXPECT_EQ(label->color, Color::White());
}

TEST_F(DelayValueCase, NewCountStartsFromTheShownValueAndSetValueStopsIt) {
    value.SetDelayValue(200);
    Step(0.0);
    Step(0.25); // 125 shown
    // The target 0 lies below the 125 shown, so the colour turns to the fall colour although the
    // first count was rising.
    value.SetDelayValue(0);
    EXPECT_EQ(value.m_iStartValue, 125);
    EXPECT_EQ(value.m_colorDelay, Color::Red());
    Step(0.25);
    Step(0.25);
    EXPECT_EQ(label->text, "63"); // 125 - 62.5, truncated toward zero stays above the line
    value.SetValue(1000000, label);
    Step(0.25);
    EXPECT_EQ(label->text, "1,000,000");
    EXPECT_EQ(label->color, Color::Red()); // the colour phase runs to its end time
}

TEST_F(DelayValueCase, SameValueRestsInTheDefaultColourAndNoLabelStillCounts) {
    label->color = Color::Blue();
    value.SetDelayValue(100);
    Step(0.1);
    EXPECT_EQ(label->text, "100");
    EXPECT_EQ(label->color, Color::White());

    value.valueFormatter(DelayValue::ValueFormatter([](int64_t v) { return std::to_string(v) + "냥"; }));
    value.SetDelayValue(300);
    Frame(1, 0.25);
    Frame(1, 0.25);
    // Without a label the count still moves on: half of the way from 100 to 300 is 200.
    value.UpdateValue(nullptr);
    EXPECT_EQ(value.m_iCurValue, 200);
    EXPECT_EQ(label->text, "100");
    value.UpdateValue(label); // same value: nothing written
    EXPECT_EQ(label->text, "100");
    Frame(1, 0.25);
    value.UpdateValue(label);
    EXPECT_EQ(label->text, "250냥");
}

TEST(DelayValueLerp, PureInterpolation) {
    EXPECT_EQ(DelayValue::LerpValue(5, 5, 0.f, 1.f, 0.5f), 5);
    EXPECT_EQ(DelayValue::LerpValue(0, 10, 0.f, 0.f, 0.f), 10);
    EXPECT_EQ(DelayValue::LerpValue(0, 10, 0.f, 1.f, 0.55f), 5);
    EXPECT_EQ(DelayValue::LerpValue(0, -10, 0.f, 1.f, 0.55f), -5);
    // The time 0.5 lies before the start time 1, so the start value comes back.
    EXPECT_EQ(DelayValue::LerpValue(0, 10, 1.f, 1.f, 0.5f), 0);
    EXPECT_EQ(DelayValue::LerpValue(0, 10, 0.f, 1.f, 1.f), 10);
    // The whole 64-bit range: no overflow on the way, never beyond the ends.
    const int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    // The distance between the two ends does not fit in 64 signed bits, so a plain subtraction
    // would overflow.
    const int64_t mid = DelayValue::LerpValue(lo, hi, 0.f, 1.f, 0.5f);
    EXPECT_GT(mid, lo / 2);
    EXPECT_LT(mid, hi / 2);
    EXPECT_EQ(DelayValue::LerpValue(lo, hi, 0.f, 1.f, 0.9999999f) <= hi, true);
}

} // namespace
