/*
 * Drives a text by polling: SetDelayValue records the ends, the start time and the tint, and
 * OnUpdate asks the shared s_lerpSlider for the current value until m_curValue equals m_destValue.
 * The text and its own colour are fetched lazily by CheckInitialize, so values can be set before
 * the component's first update. Derived classes supply the interpolation and the formatting, and
 * the static helpers at the end serve texts with or without a slider.
 */
#pragma once
// Texts that count a number from a start to a destination over a set time, tinted green while
// rising and red while falling, back to the text's own colour 0.2 s after the slide's end.
//
//     slider->SetDelayValue(1000.0, 2000.0);   // counts up over `duration` seconds
//
// Whole numbers are interpolated in 64 bits, so a slide across the whole int range cannot
// overflow; money slides in double and shows whole amounts with thousands separators.
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/ui/Color.h"
#include "engine/ui/Text.h"

namespace Tamri {

template<class T> class UITextSlide : public engine::Component {
public:
    using Lerp = std::function<T(const T& start, const T& dest, float startTime, float duration, float now)>;
    using ValueFormatter = std::function<std::string(const T&)>;

    // One function per T, shared by the sliders of that T and set by the derived classes'
    // constructors if still empty. While it is empty, UpdateValue does not move the value.
    static inline Lerp s_lerpSlider;

    float m_fDuration = 1.f;
    engine::ui::Color m_colPositive{0.f, 1.f, 0.f, 1.f};
    engine::ui::Color m_colNegative{1.f, 0.f, 0.f, 1.f};
    bool m_bUnscaledTime = false;
    engine::Ref<engine::ui::Text> m_text;
    float m_fStartTime = 0.f;
    T m_startValue{};
    T m_destValue{};
    T m_curValue{};
    // Time after which the text returns to m_colorDefault. UpdateValue sets it to the largest
    // float once that is done, so the colour is not written again until the next slide.
    float m_fColorEndTime = 0.f;
    engine::ui::Color m_colorDefault;
    engine::ui::Color m_colorDelay;
    bool m_bInitialized = false;
    ValueFormatter m_valueFormatter;

    engine::ui::Text* uiText() {
        CheckInitialize();
        return m_text.get();
    }
    float duration() const { return m_fDuration; }
    void duration(float d) { m_fDuration = d; }
    engine::ui::Color defaultColor() {
        CheckInitialize();
        return m_colorDefault;
    }
    void defaultColor(const engine::ui::Color& c) {
        // Initialising first matters: a first initialisation after this would overwrite the new
        // default with the text's own colour.
        CheckInitialize();
        m_colorDefault = c;
        if (auto* t = m_text.get()) t->color = c;
    }
    const engine::ui::Color& positiveColor() const { return m_colPositive; }
    void positiveColor(const engine::ui::Color& c) { m_colPositive = c; }
    const engine::ui::Color& negativeColor() const { return m_colNegative; }
    void negativeColor(const engine::ui::Color& c) { m_colNegative = c; }
    bool unscaledTime() const { return m_bUnscaledTime; }
    void unscaledTime(bool on) { m_bUnscaledTime = on; }
    const ValueFormatter& valueFormatter() const { return m_valueFormatter; }
    void valueFormatter(ValueFormatter f) { m_valueFormatter = std::move(f); }
    const T& curValue() const { return m_curValue; }
    float currentTime() const {
        return static_cast<float>(m_bUnscaledTime ? engine::Time::unscaledTime() : engine::Time::time());
    }

    // Writes both sides of the comparison in UpdateValue, which also ends a running slide. A tint
    // already shown stays until m_fColorEndTime has passed.
    void SetValue(const T& newValue) {
        m_destValue = newValue;
        m_curValue = newValue;
        ApplyText();
    }
    void SetDelayValue(const T& newValue) { SetDelayValue(m_curValue, newValue); }
    void SetDelayValue(const T& startValue, const T& destValue) {
        CheckInitialize();
        engine::ui::Color c = m_colorDefault;
        if (Less(startValue, destValue)) c = m_colPositive;
        else if (Less(destValue, startValue)) c = m_colNegative;
        SetDelayValue(startValue, destValue, c);
    }
    void SetDelayValue(const T& startValue, const T& destValue, const engine::ui::Color& colValue) {
        // Equal ends return before anything is written, so no tint is scheduled.
        if (Equal(startValue, destValue)) return;
        // SetValue also writes m_destValue, so the real destination has to be stored after it; the
        // other way round the slide would end at its start.
        SetValue(startValue);
        m_fStartTime = currentTime();
        m_destValue = destValue;
        m_colorDelay = colValue;
        m_startValue = startValue;
        // A 1 s slide started at 10 reaches its destination at 11 and keeps its tint until the
        // first update after 11.2.
        m_fColorEndTime = m_fStartTime + m_fDuration + 0.2f;
    }

    void ApplyText() {
        CheckInitialize();
        auto* t = m_text.get();
        if (!t) return;
        t->text = m_valueFormatter ? m_valueFormatter(m_curValue) : DefaultText(m_curValue);
    }

    void UpdateValue() {
        CheckInitialize();
        const float now = currentTime();
        if (Equal(m_curValue, m_destValue)) {
            if (m_fColorEndTime < now) {
                m_fColorEndTime = std::numeric_limits<float>::max();
                if (auto* t = m_text.get()) t->color = m_colorDefault;
            }
            return;
        }
        if (!s_lerpSlider) return;
        const T v = s_lerpSlider(m_startValue, m_destValue, m_fStartTime, m_fDuration, now);
        // A whole number can stay the same for several frames; the text is then not rebuilt.
        if (Equal(v, m_curValue)) return;
        m_curValue = v;
        ApplyText();
        // The tint goes on with the first changed value, not when the slide is requested.
        if (auto* t = m_text.get()) t->color = m_colorDelay;
    }

    void CheckInitialize() {
        if (m_bInitialized) return;
        // Set before the call, so an InitializeText that uses uiText() or SetValue() does not come
        // back here without end.
        m_bInitialized = true;
        InitializeText();
    }
    virtual void InitializeText() {
        // A text assigned beforehand is kept. Its colour is read before UpdateValue can tint it,
        // so the default is the untinted one.
        if (!m_text) m_text = gameObject().GetComponent<engine::ui::Text>();
        if (auto* t = m_text.get()) m_colorDefault = t->color;
    }

protected:
    void OnUpdate() override { UpdateValue(); }

    static bool Equal(const T& a, const T& b) {
        // NaN differs from itself, so without the second test a NaN destination would never count
        // as reached and UpdateValue would rewrite the text each time.
        if constexpr (std::is_floating_point_v<T>) return a == b || (std::isnan(a) && std::isnan(b));
        else return a == b;
    }
    static bool Less(const T& a, const T& b) { return a < b; }
    static std::string DefaultText(const T& v) {
        std::ostringstream os;
        os << v;
        return os.str();
    }
};

class UITextSlideInt : public UITextSlide<int32_t> {
public:
    UITextSlideInt();
    static int32_t LerpValue(const int32_t& s, const int32_t& d, float startTime, float duration, float now);
};

class UITextSliderMoney : public UITextSlide<double> {
public:
    UITextSliderMoney();
    std::string m_szPostfix;
    ValueFormatter m_moneyFormatter;

    const std::string& currency() const { return m_szPostfix; }
    void currency(std::string c) { m_szPostfix = std::move(c); }

    static double LerpValue(const double& s, const double& d, float startTime, float duration, float now);
    void Initialize(double curValue, ValueFormatter newFormat, std::string newCurrency);
    std::string MoneyFormat(const double& value) const;
    void InitializeText() override;
};

class UITextSliderExtensions {
public:
    // T must be the slider's own value type: an int passed for a text with a UITextSliderMoney
    // looks for UITextSlide<int>, finds none and is written at once as a plain number.
    template<class T> static void SafeSetDelayValue(engine::ui::Text* text, const T& startValue, const T& destValue) {
        if (!engine::IsAlive(text)) return;
        if (auto* s = text->gameObject().GetComponent<UITextSlide<T>>()) s->SetDelayValue(startValue, destValue);
        else text->text = PlainText(destValue);
    }
    template<class T> static void SafeSetValue(engine::ui::Text* text, const T& value) {
        if (!engine::IsAlive(text)) return;
        if (auto* s = text->gameObject().GetComponent<UITextSlide<T>>()) s->SetValue(value);
        else text->text = PlainText(value);
    }

private:
    template<class T> static std::string PlainText(const T& v) {
        std::ostringstream os;
        os << v;
        return os.str();
    }
};

} // namespace Tamri
