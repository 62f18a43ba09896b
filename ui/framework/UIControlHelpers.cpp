/*
 * Keeps small controls in step with the state behind them. The language button writes its language
 * to the shared localizer and repaints when the localizer's event arrives, so click and display
 * meet only through that event. The wiring helpers wrap a handler in a lambda, after clearing the
 * control's existing listeners if asked. The difference text and the badge show a number by
 * switching an object on or off.
 */
#include "ui/framework/UIControlHelpers.h"

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "platform/Settings.h"

namespace Tamri {

void UIButtonLanguage::OnStart() {
    if (auto* t = m_txtLanguage.get()) t->text = StringLocalizer::GetLanguageName(m_language);
    // Paints the initial state directly, without waiting for the event to be raised.
    OnChangedLanguage(StringLocalizer::currentLanguage());
    StringLocalizer::onLanguage.Add(EventEx::Bind<&UIButtonLanguage::OnChangedLanguage>(this));
}

void UIButtonLanguage::OnDestroyed() {
    // Has to name the same method and object as the Add in OnStart, or the event would keep a
    // handler bound to a destroyed component.
    StringLocalizer::onLanguage.Delete(EventEx::Bind<&UIButtonLanguage::OnChangedLanguage>(this));
}

void UIButtonLanguage::OnClick() { StringLocalizer::currentLanguage(m_language); }

void UIButtonLanguage::OnChangedLanguage(StringLocalizer::LANGUAGE language) {
    const bool selected = language == m_language;
    if (auto* img = m_imgBackground.get()) img->color = selected ? m_colSelected : m_colNormal;
    if (auto* obj = m_objSelected.get()) obj->SetActive(selected);
}

void ButtonEx::SetColor(engine::ui::Button* button, const engine::ui::Color& color) {
    if (!engine::IsAlive(button)) return;
    button->colors.normalColor = color;
    button->colors.pressedColor = color;
    button->colors.highlightedColor = color;
    button->colors.disabledColor = color;
}

void ButtonEx::AddListnerOnClick(engine::ui::Button* button, EventEx::On<> handler, bool bRemoveOtherListeners) {
    if (!engine::IsAlive(button)) return;
    if (bRemoveOtherListeners) button->onClick.RemoveAllListeners();
    // The lambda holds its own copy of the handler. An empty handler adds nothing, but the removal
    // above has already happened, so such a call can just clear the button.
    if (handler) button->onClick.AddListener([handler] { handler.Invoke(); });
}

void InputFieldEx::AddListnerOnEnter(engine::ui::InputField* field, EventEx::On<std::string> handler,
                                     bool bRemoveOtherListeners) {
    if (!engine::IsAlive(field)) return;
    if (bRemoveOtherListeners) field->onEndEdit.RemoveAllListeners();
    if (!handler) return;
    field->onEndEdit.AddListener([handler](const std::string& text) {
        if (engine::Input::GetKeyDown(engine::Key::Return)) handler.Invoke(text);
    });
}

void UITextVersion::OnStart() {
    auto* t = gameObject().GetComponent<engine::ui::Text>();
    if (!t) return;
    const std::string version = platform::Settings::GetString(VERSION_SETTING, "1.0.0");
    std::string out = textFormat;
    // The search resumes after the inserted version, so a "{0}" inside the version is not expanded
    // again. With "Version {0}" and "1.0.0" the match is at 8 and the next search starts at 13,
    // the end of the text.
    for (size_t at = out.find("{0}"); at != std::string::npos; at = out.find("{0}", at + version.size()))
        out.replace(at, 3, version);
    t->text = out;
}

void UIValueChanged::SetDiffValue(int32_t iDiff) {
    // The deadline is set for zero and negative differences too, and a repeated call pushes it
    // back: at time 10 with a duration of 2 it becomes 12.
    m_fDeadTime = static_cast<float>(engine::Time::time()) + m_fLifeDuration;
    if (iDiff > 0) {
        if (auto* obj = m_objDiff.get()) {
            // Switching off and on makes an object that is already showing go through its enabling
            // again.
            obj->SetActive(false);
            obj->SetActive(true);
        }
        if (auto* t = m_txtDiff.get()) {
            t->color = m_colIncrease;
            t->text = "+" + std::to_string(iDiff);
        }
    } else if (auto* obj = m_objDiff.get()) {
        obj->SetActive(false);
    }
}

void UIValueChanged::OnUpdate() {
    if (m_fDeadTime < static_cast<float>(engine::Time::time())) {
        // Moves the deadline out of reach, so another update before the object goes does not ask
        // for its destruction again.
        m_fDeadTime = std::numeric_limits<float>::max();
        engine::Destroy(&gameObject());
    }
}

void UIBaseIndicator::UpdateCount(int32_t iCount) {
    m_iCounter.value(iCount);
    // Zero and negative counts hide the badge, though the text is still written.
    if (auto* obj = m_objIndicator.get()) obj->SetActive(iCount > 0);
    if (auto* t = m_txtIndicatorCount.get()) t->text = std::to_string(iCount);
}

} // namespace Tamri
