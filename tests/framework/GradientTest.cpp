// The colour gradient over weighted stops.
#include <gtest/gtest.h>

#include <memory>

#include "framework/ColorCalculator.h"

using engine::ui::Color;
using Tamri::ColorCalculator;
using Tamri::ColorValue;

namespace {

void ExpectColor(const Color& a, const Color& b) {
    EXPECT_NEAR(a.r, b.r, 1e-5f);
    EXPECT_NEAR(a.g, b.g, 1e-5f);
    EXPECT_NEAR(a.b, b.b, 1e-5f);
    EXPECT_NEAR(a.a, b.a, 1e-5f);
}

TEST(ColorCalculatorTest, BandsOfThreeStops) {
    ColorCalculator g;
    // Equal weights give each stop a third of the range.
    g.listValues({std::make_shared<ColorValue>(1.f, Color::Red()), std::make_shared<ColorValue>(1.f, Color::Green()),
                  std::make_shared<ColorValue>(1.f, Color::Blue())});
    struct Case {
        float progress;
        Color expected;
    };
    // Red holds up to 1/3, then blends into green: at 0.6 the green share is (0.6 - 1/3) * 3 =
    // 0.8. At 0.7, in the last third, the colour is already plain blue. Progress outside 0 to 1
    // gets the colour of the nearer end.
    for (const Case& c : {Case{-1.f, Color::Red()}, Case{0.f, Color::Red()}, Case{1.f / 3.f, Color::Red()},
                          Case{0.5f, Color(0.5f, 0.5f, 0.f, 1.f)}, Case{0.6f, Color(0.2f, 0.8f, 0.f, 1.f)},
                          Case{0.7f, Color::Blue()}, Case{1.f, Color::Blue()}, Case{2.f, Color::Blue()}}) {
        SCOPED_TRACE(c.progress);
        ExpectColor(g.GetColor(c.progress), c.expected);
    }
}

TEST(ColorCalculatorTest, EmptyNullAndSingleLists) {
    ColorCalculator g;
    ExpectColor(g.GetColor(0.5f), Color(0, 0, 0, 0));
    // A null list is not the same as one never set: the first gives white, the second transparent
    // black.
    g.listValues(nullptr);
    ExpectColor(g.GetColor(0.5f), Color::White());
    ColorCalculator one;
    // With a single stop there is nothing to blend, so neither its weight nor the progress
    // matters.
    one.listValues({std::make_shared<ColorValue>(2.f, Color::Grey())});
    for (float p : {0.f, 0.5f, 1.f}) ExpectColor(one.GetColor(p), Color::Grey());
}

} // namespace
