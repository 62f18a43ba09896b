#pragma once
// Scene-bound events: listeners that the scene's building code binds to a component (persistent
// ones) and listeners that code adds while the game runs. Invoking calls the persistent listeners
// first, then the run-time ones, each in adding order.
#include "framework/EventEx.h"

namespace Tamri {

template<class... A> class UEvent {
public:
    // Bound by the scene (stays when run-time listeners are removed).
    void AddPersistentListener(const EventEx::On<A...>& listener) { EventEx::Combine(m_persistent, listener); }
    int GetPersistentEventCount() const noexcept { return static_cast<int>(m_persistent.count()); }

    // Run-time listeners; a listener of the same target and method is added once.
    void AddListener(const EventEx::On<A...>& listener) { EventEx::Combine(m_runtime, listener); }
    void RemoveListener(const EventEx::On<A...>& listener) { EventEx::Remove(m_runtime, listener); }
    // Removes every run-time listener; the persistent ones stay.
    void RemoveAllListeners() noexcept { m_runtime = EventEx::On<A...>(); }

    bool isEmpty() const noexcept { return !m_persistent && !m_runtime; }

    void Invoke(const A&... a) const {
        auto persistent = m_persistent;
        auto runtime = m_runtime;
        persistent.Invoke(a...);
        runtime.Invoke(a...);
    }

private:
    EventEx::On<A...> m_persistent;
    EventEx::On<A...> m_runtime;
};

// The scene-bound event with one boolean.
class UEventBool : public UEvent<bool> {
public:
    UEventBool() = default;
};

// Two scene-bound boolean events: `enabled` gets the flag, `disabled` its negation.
struct EventToggle {
    UEventBool enabled;
    UEventBool disabled;

    void Set(bool bOn) const {
        enabled.Invoke(bOn);
        disabled.Invoke(!bOn);
    }
    void SetEnables(bool bOn) const { enabled.Invoke(bOn); }
    void SetDisables(bool bOn) const { disabled.Invoke(bOn); }
};

} // namespace Tamri
