/*
 * Blends the colour for a progress value out of the weighted stops held by the group base class.
 */
#include "framework/ColorCalculator.h"

#include <algorithm>

#include "data/TextFormat.h"

namespace Tamri {

using engine::ui::Color;

Color ColorCalculator::GetColor(float fProgress) {
    const List* list = listValues();
    if (!list) return Color::White();
    const int n = static_cast<int>(list->size());
    const int i = GetIndex01(fProgress);
    if (i <= 0) return GetValue(0);
    if (i >= n - 1) return GetValue(n - 1);
    Entry from = GetValueInfo(i - 1);
    Entry to = GetValueInfo(i);
    if (!to) return ProportionalValueDefault<Color>::Get();
    const float total = totalProportion();
    const float value = std::clamp(fProgress, 0.f, 1.f) * total;
    // Without a previous stop, the band start is recovered from the stop's own weight. Three
    // weights of 1 at progress 0.5 give value 1.5, band 1 to 2, t 0.5.
    const float start = from ? from->accumProportion() : to->accumProportion() - to->proportion();
    const float t = FloatExtensions::GetProgress(value, start, to->accumProportion());
    return Color::Lerp(GetValue(i - 1), to->value(), t);
}

} // namespace Tamri
