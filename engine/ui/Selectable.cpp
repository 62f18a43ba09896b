/*
 * Turns pointer notifications, the interactable flag and the CanvasGroups above a control into one
 * of four visual states, and tints the target graphic to match. Handlers change a flag and then
 * call EvaluateAndTransition, which derives the state afresh and starts a fade when it differs
 * from the last one shown. OnUpdate compares the groups' verdict with the previous one, to catch
 * changes that arrive without a pointer event. Buttons and toggles act on left clicks after the
 * same interactable test. A toggle that turns on inside a group has the group turn the others off,
 * which re-enters Toggle::Set for them.
 */
#include "engine/ui/Selectable.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include <algorithm>

namespace engine::ui {

// ---------------------------------------------------------------- Selectable

void Selectable::SetColors(const ColorBlock& c) {
    colors = c;
    // Forgetting the last state makes the next evaluation repaint even when the state is the same.
    // An inactive control just stores the colours, and OnEnabled applies them later.
    m_hasState = false;
    if (isActiveAndEnabled()) EvaluateAndTransition(true);
}

void Selectable::SetInteractable(bool on) {
    if (m_interactable == on) return;
    m_interactable = on;
    // Drops a press in progress, so switching the control back on while the button is still held
    // does not bring back the Pressed look.
    if (!on) m_down = false;
    EvaluateAndTransition(false);
}

struct Selectable::GroupChain {
    AncestorPath path;
    std::vector<std::pair<CanvasGroup*, int>> groups; // each group with its level above the object
};

// Defined here because destroying the unique_ptr needs the full GroupChain type, which the header
// merely declares.
Selectable::Selectable() = default;
Selectable::~Selectable() = default;

bool Selectable::GroupsAllow() const {
    if (!m_groupChain) m_groupChain = std::make_unique<GroupChain>();
    GroupChain& chain = *m_groupChain;
    const uint64_t lastStamp = World::Get().lastStamp;
    // Rewalks the parents when the recorded path no longer matches. What is cached is the list of
    // groups: their enabled, interactable and ignoreParentGroups flags are read on each call, so
    // changing those needs no invalidation.
    if (!chain.path.MatchesAt(gameObject(), lastStamp)) {
        chain.path.RecordAt(gameObject(), lastStamp);
        chain.groups.clear();
        int level = 0;
        for (const Transform* t = &transform(); t; t = t->parent(), ++level)
            for (const auto& c : t->gameObject().components())
                if (!c->isDestroying())
                    if (auto* g = ComponentCast<CanvasGroup>(c.get())) chain.groups.emplace_back(g, level);
    }
    // Level by level from the object up: a group that is not interactable blocks; one that
    // ignores its parent groups ends the walk.
    bool allowed = true, stop = false;
    int level = -1;
    for (const auto& [g, l] : chain.groups) {
        // A level is judged once the next level with a group begins, so the order of groups on one
        // object does not matter. Example: level 0 holds one group that ignores its parents and
        // one that is not interactable; the answer is false in either order.
        if (l != level) {
            if (!allowed) return false;
            if (stop) return true;
            level = l;
        }
        if (!allowed || !g->enabled() || g->isDestroying()) continue;
        if (!g->interactable) allowed = false;
        else if (g->ignoreParentGroups) stop = true;
    }
    return allowed;
}

bool Selectable::IsInteractable() const { return m_interactable && GroupsAllow(); }

Selectable::SelectionState Selectable::currentSelectionState() const {
    // The order of the tests is their priority. A held control that a group blocks reads Disabled,
    // but m_down stays set, so it reads Pressed again if the group allows it before the release.
    if (!IsInteractable()) return SelectionState::Disabled;
    if (m_down) return SelectionState::Pressed;
    if (m_inside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::OnEnabled() {
    if (!targetGraphic) targetGraphic = gameObject().GetComponent<Graphic>();
    m_down = false;
    m_hasState = false;
    // Refreshed here so the first OnUpdate does not report a change against a value left from
    // before the control was disabled.
    m_lastGroupAllows = GroupsAllow();
    EvaluateAndTransition(true);
}

void Selectable::OnDisabled() {
    m_down = false;
    m_inside = false;
    m_hasState = false;
    // Sent directly, not through EvaluateAndTransition, so nothing is recorded as shown and the
    // next enable starts from scratch.
    DoStateTransition(SelectionState::Normal, true);
}

void Selectable::OnUpdate() {
    const bool allows = GroupsAllow();
    if (allows != m_lastGroupAllows) {
        m_lastGroupAllows = allows;
        EvaluateAndTransition(false);
    }
}

void Selectable::EvaluateAndTransition(bool instant) {
    const SelectionState s = currentSelectionState();
    // An instant request skips the comparison, so OnEnabled and SetColors repaint even an
    // unchanged state.
    if (m_hasState && s == m_lastState && !instant) return;
    m_hasState = true;
    m_lastState = s;
    DoStateTransition(s, instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    if (transition != Transition::ColorTint) return;
    Graphic* g = targetGraphic.get();
    if (!g) return;
    Color c;
    switch (state) {
    case SelectionState::Normal: c = colors.normalColor; break;
    case SelectionState::Highlighted: c = colors.highlightedColor; break;
    case SelectionState::Pressed: c = colors.pressedColor; break;
    case SelectionState::Disabled: c = colors.disabledColor; break;
    }
    c = c * colors.colorMultiplier;
    g->CrossFadeColor(c, instant ? 0.f : colors.fadeDuration, true, true);
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    if (IsInteractable()) m_down = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // Cleared without asking IsInteractable, so a control that became blocked during the press
    // does not stay held.
    m_down = false;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
    m_inside = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    m_inside = false;
    EvaluateAndTransition(false);
}

// ---------------------------------------------------------------- Button

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Press();
}

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

// ---------------------------------------------------------------- Toggle

void Toggle::OnEnabled() {
    Selectable::OnEnabled();
    if (m_group) m_group->Register(this);
    PlayEffect(true);
}

void Toggle::OnDisabled() {
    // Once out of the list, a disabled toggle no longer counts in AnyTogglesOn and is not switched
    // off by the others.
    if (m_group) m_group->Unregister(this);
    Selectable::OnDisabled();
}

void Toggle::SetGroup(ToggleGroup* g) {
    if (m_group.get() == g) return;
    if (m_group) m_group->Unregister(this);
    m_group = g;
    // An inactive toggle just remembers the group and registers in OnEnabled. An active one that
    // is already on switches the group's other toggles off at once.
    if (g && isActiveAndEnabled()) {
        g->Register(this);
        if (m_isOn) g->NotifyToggleOn(this);
    }
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
    if (m_isOn == on) return;
    m_isOn = on;
    if (m_group && isActiveAndEnabled()) {
        // m_isOn already holds the new value here, so AnyTogglesOn sees the result of the change.
        // Turning off the last lit toggle of a group without allowSwitchOff therefore finds none
        // on and sets this one back to on. When NotifyToggleOn switches the others off, the new
        // toggle already counts as on, so they stay off.
        if (m_isOn || (!m_group->AnyTogglesOn() && !m_group->allowSwitchOff)) {
            m_isOn = true;
            m_group->NotifyToggleOn(this, notify);
        }
    }
    PlayEffect(toggleTransition == ToggleTransition::None);
    if (notify) onValueChanged.Invoke(m_isOn);
}

void Toggle::PlayEffect(bool instant) {
    if (Graphic* g = graphic.get()) g->CrossFadeAlpha(m_isOn ? 1.f : 0.f, instant ? 0.f : 0.1f, true);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!m_isOn);
}

// ---------------------------------------------------------------- ToggleGroup

void ToggleGroup::Register(Toggle* t) {
    for (auto& r : m_toggles)
        if (r.get() == t) return;
    m_toggles.emplace_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
    // Also sweeps out entries whose toggle no longer exists.
    m_toggles.erase(
        std::remove_if(m_toggles.begin(), m_toggles.end(), [&](const Ref<Toggle>& r) { return !r || r.get() == t; }),
        m_toggles.end());
}

void ToggleGroup::NotifyToggleOn(Toggle* t, bool notify) {
    // Works on a copy because onValueChanged handlers run inside the loop and may register or
    // unregister toggles, which would invalidate iterators into m_toggles.
    auto toggles = m_toggles;
    for (auto& r : toggles) {
        Toggle* o = r.get();
        if (!o || o == t) continue;
        if (notify) o->SetIsOn(false);
        else o->SetIsOnWithoutNotify(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (auto& r : m_toggles)
        if (r && r->isOn()) return true;
    return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& r : m_toggles)
        if (r && r->isOn()) out.push_back(r.get());
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    const bool old = allowSwitchOff;
    // Without this, Toggle::Set would turn the last lit toggle back on. The group's own setting is
    // restored after the loop.
    allowSwitchOff = true;
    auto toggles = m_toggles;
    for (auto& r : toggles) {
        if (!r) continue;
        if (notify) r->SetIsOn(false);
        else r->SetIsOnWithoutNotify(false);
    }
    allowSwitchOff = old;
}

} // namespace engine::ui
