#pragma once
// Small components and helpers around controls: the language button, button and input-field
// wiring, the version text, the floating "+N" text and the badge counter.
#include <limits>
#include <string>

#include "data/StringLocalizer.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/Color.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/EventEx.h"

namespace Tamri {

class UIButtonLanguage : public engine::Component {
public:
    StringLocalizer::LANGUAGE m_language = StringLocalizer::LANGUAGE{};
    engine::Ref<engine::ui::Text> m_txtLanguage;
    engine::Ref<engine::ui::Image> m_imgBackground;
    engine::ui::Color m_colSelected{0.f, 0.f, 1.f, 1.f};
    engine::ui::Color m_colNormal{0.5f, 0.5f, 0.5f, 1.f};
    engine::Ref<engine::GameObject> m_objSelected;

    void OnClick();
    void OnChangedLanguage(StringLocalizer::LANGUAGE language);

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

class ButtonEx {
public:
    static void SetColor(engine::ui::Button* button, const engine::ui::Color& color);
    static void AddListnerOnClick(engine::ui::Button* button, EventEx::On<> handler, bool bRemoveOtherListeners);
};

class InputFieldEx {
public:
    // The handler gets the text when the edit ends with Return (leaving the field sends nothing).
    static void AddListnerOnEnter(engine::ui::InputField* field, EventEx::On<std::string> handler,
                                  bool bRemoveOtherListeners);
};

// Shows textFormat with the application's version (the setting "APP_VERSION").
class UITextVersion : public engine::Component {
public:
    static constexpr const char* VERSION_SETTING = "APP_VERSION";
    std::string textFormat = "Version {0}";

protected:
    void OnStart() override;
};

class UIValueChanged : public engine::Component {
public:
    engine::Ref<engine::GameObject> m_objDiff;
    engine::Ref<engine::ui::Text> m_txtDiff;
    engine::ui::Color m_colIncrease{0.f, 1.f, 0.f, 1.f};
    float m_fLifeDuration = 2.f;
    float m_fDeadTime = 0.f;

    void SetDiffValue(int32_t iDiff);

protected:
    void OnUpdate() override;
};

class UIBaseIndicator : public engine::Component {
public:
    EventEx::Value<int32_t> m_iCounter{0};
    engine::Ref<engine::GameObject> m_objIndicator;
    engine::Ref<engine::ui::Text> m_txtIndicatorCount;

    int32_t counter() const { return m_iCounter.value(); }
    virtual void UpdateCount(int32_t iCount);
    void Subscribe(const EventEx::On<int32_t>& callback, bool bCallbackNow) {
        m_iCounter.AddObserver(callback, bCallbackNow);
    }
    void Unsubscribe(const EventEx::On<int32_t>& callback) { m_iCounter.DelObserver(callback); }
};

} // namespace Tamri
