#pragma once
// Controls: the Selectable base (interactable flag, colour states), Button, Toggle, ToggleGroup.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/Color.h"
#include "engine/ui/Event.h"
#include "engine/ui/EventSystem.h"
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine::ui {

class CanvasGroup;
class Graphic;

// Colours a control's target graphic takes in each state (multiplied with the graphic's colour).
struct ColorBlock {
    Color normalColor = Color::White();
    Color highlightedColor = Color::Bytes(245, 245, 245);
    Color pressedColor = Color::Bytes(200, 200, 200);
    Color disabledColor = Color::Bytes(200, 200, 200, 128);
    float colorMultiplier = 1.f;
    float fadeDuration = 0.1f; // seconds of real time
};

// The base of controls. States: normal, highlighted (pointer over it), pressed (held down on it),
// disabled (not interactable, or a CanvasGroup above is not interactable). With the ColorTint
// transition the target graphic's tint fades to the state's colour.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    enum class Transition { None, ColorTint };
    enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

    Selectable();
    ~Selectable() override;

    Transition transition = Transition::ColorTint;
    ColorBlock colors; // after changing it directly, SetColors applies it at once
    Ref<Graphic> targetGraphic; // none: the first Graphic on the same object at enable

    // Replaces the colour set and shows the current state in it at once.
    void SetColors(const ColorBlock& c);
    bool interactable() const { return m_interactable; }
    void SetInteractable(bool on);
    // Interactable and not blocked by a CanvasGroup.
    bool IsInteractable() const;
    SelectionState currentSelectionState() const;
    bool isPointerInside() const { return m_inside; }
    bool isPointerDown() const { return m_down; }

    // The pointer notifications; a subclass that overrides one calls the base first to keep the
    // visual states.
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnUpdate() override;
    virtual void DoStateTransition(SelectionState state, bool instant);
    void EvaluateAndTransition(bool instant);

private:
    // Whether the object's controls may be used: no enabled CanvasGroup on it or above it with
    // interactable off, up to the nearest one that ignores its parent groups. The groups above
    // are read from a list kept while nothing above moves or gains or loses components.
    bool GroupsAllow() const;

    struct GroupChain;
    mutable std::unique_ptr<GroupChain> m_groupChain;
    bool m_interactable = true;
    bool m_inside = false;
    bool m_down = false;
    bool m_lastGroupAllows = true;
    SelectionState m_lastState = SelectionState::Normal;
    bool m_hasState = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    // Raised by a click of the left button while active and interactable.
    Event<> onClick;

    void OnPointerClick(PointerEventData& e) override;
    // Raises onClick as a click would (when active and interactable).
    void Press();
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    enum class ToggleTransition { None, Fade };

    ToggleTransition toggleTransition = ToggleTransition::Fade;
    // Shown while on (its alpha follows the state).
    Ref<Graphic> graphic;
    // Raised with the new state when it changes.
    Event<bool> onValueChanged;

    bool isOn() const { return m_isOn; }
    void SetIsOn(bool on); // notifies
    void SetIsOnWithoutNotify(bool on);
    ToggleGroup* group() const { return m_group.get(); }
    void SetGroup(ToggleGroup* g);

    void OnPointerClick(PointerEventData& e) override;

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void PlayEffect(bool instant);
    bool m_isOn = true;
    Ref<ToggleGroup> m_group;
};

// At most one toggle of the group is on; with allowSwitchOff none may be.
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    void NotifyToggleOn(Toggle* t, bool notify = true);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool notify = true);

private:
    friend class Toggle;
    void Register(Toggle* t);
    void Unregister(Toggle* t);
    std::vector<Ref<Toggle>> m_toggles;
};

} // namespace engine::ui
