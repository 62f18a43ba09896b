/*
 * Supplies the interpolation and number formatting for the whole-number and money sliders. Both
 * LerpValue functions hold the start value until startTime and the destination from startTime +
 * duration on, with a straight line between.
 */
#include "ui/framework/UITextSlide.h"

#include "data/TextFormat.h"

namespace Tamri {

UITextSlideInt::UITextSlideInt() {
    if (!s_lerpSlider) s_lerpSlider = &UITextSlideInt::LerpValue;
}

int32_t UITextSlideInt::LerpValue(const int32_t& s, const int32_t& d, float startTime, float duration, float now) {
    if (s == d) return s;
    if (duration <= 0.f) return d;
    const float t = (now - startTime) / duration;
    if (t >= 1.f) return d;
    if (t <= 0.f) return s;
    // The difference of two ints needs 64 bits; the result lies between s and d.
    const int64_t diff = static_cast<int64_t>(d) - static_cast<int64_t>(s);
    // floor rounds down in both directions: at t = 0.25 a slide from 0 to 10 shows 2, and one from
    // 10 to 0 has step -3 and shows 7.
    const int64_t step = static_cast<int64_t>(std::floor(static_cast<double>(diff) * static_cast<double>(t)));
    return static_cast<int32_t>(static_cast<int64_t>(s) + step);
}

UITextSliderMoney::UITextSliderMoney() {
    if (!s_lerpSlider) s_lerpSlider = &UITextSliderMoney::LerpValue;
}

double UITextSliderMoney::LerpValue(const double& s, const double& d, float startTime, float duration, float now) {
    if (s == d || duration <= 0.f) return d;
    const float t = (now - startTime) / duration;
    if (t >= 1.f) return d;
    if (t <= 0.f) return s;
    return (d - s) * static_cast<double>(t) + s;
}

void UITextSliderMoney::Initialize(double curValue, ValueFormatter newFormat, std::string newCurrency) {
    m_moneyFormatter = std::move(newFormat);
    // Installed before SetValue, so the first text is already in the new format.
    m_valueFormatter = [this](const double& v) { return MoneyFormat(v); };
    m_szPostfix = std::move(newCurrency);
    SetValue(curValue);
}

std::string UITextSliderMoney::MoneyFormat(const double& value) const {
    // A custom formatter makes the whole text; the postfix is then left out.
    if (m_moneyFormatter) return m_moneyFormatter(value);
    return DoubleExtensions::ToStringWithComma(value) + m_szPostfix;
}

void UITextSliderMoney::InitializeText() {
    UITextSlide<double>::InitializeText();
    if (!m_valueFormatter) m_valueFormatter = [this](const double& v) { return MoneyFormat(v); };
}

} // namespace Tamri
