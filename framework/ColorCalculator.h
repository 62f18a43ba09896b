#pragma once
// A colour gradient over weighted stops: GetColor(progress 0..1) shows the first stop's colour in
// its band, blends from the previous stop's colour to each middle stop's own colour across that
// stop's band, and shows the last colour in the last band.
//
//     ColorCalculator g;
//     g.listValues({std::make_shared<ColorValue>(1.f, Color::Red()),
//                   std::make_shared<ColorValue>(1.f, Color::Green()),
//                   std::make_shared<ColorValue>(1.f, Color::Blue())});
//     g.GetColor(0.5f);   // half red, half green
//
// The weights are summed on the first read; a list changed afterwards keeps the old sums.
#include <cstddef>
#include <memory>

#include "engine/ui/Color.h"
#include "framework/ProportionalValue.h"

namespace Tamri {

// A stop without a colour gives the transparent black (0, 0, 0, 0).
template<> struct ProportionalValueDefault<engine::ui::Color> {
    static engine::ui::Color Get() { return engine::ui::Color::Clear(); }
};

class ColorValue : public ProportionalValue<engine::ui::Color> {
public:
    ColorValue(float newProp, engine::ui::Color newValue) : ProportionalValue(newProp, newValue, {}) {}
};

class ColorCalculator : public PropotionalValueGroup<engine::ui::Color, ColorValue> {
public:
    ColorCalculator() : m_lstColors(std::make_shared<List>()) {}

    const List* listValues() const override { return m_lstColors.get(); }
    void listValues(List values) override { m_lstColors = std::make_shared<List>(std::move(values)); }
    // No list at all: GetColor gives opaque white.
    void listValues(std::nullptr_t) { m_lstColors.reset(); }

    engine::ui::Color GetColor(float fProgress);

private:
    std::shared_ptr<List> m_lstColors;
};

} // namespace Tamri
