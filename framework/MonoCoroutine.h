#pragma once
// Runners of one routine at a time with a finish callback.
//
//     engine::Ref<Tamri::MonoCoroutine> m_moveCo;              // a field of the mover
//     MonoCoroutineExtension::SafeStopCo(this, m_moveCo, true); // end the old move, with its callback
//     MonoCoroutineExtension::SafeStartCo(this, m_moveCo, CoMove(target), [this] { OnArrived(); });
//
// A wrapped routine advances exactly one step per frame; what it yields is ignored, so a routine
// that must wait steps a wait routine itself:
//
//     auto wait = MonoCoroutine::CoWaitForSeconds(0.3f);
//     while (wait.MoveNext()) co_yield nullptr;
//
// The finish callback runs once per started routine: at its natural end, or at StopCo(true);
// never after a silent stop. A runner whose routine is stopped by the engine (its object
// deactivated or destroyed) or whose routine throws goes back to idle without the callback.
#include <cstdint>
#include <memory>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "framework/EventEx.h"

namespace Tamri {

namespace detail {
// What a runner and its wrapper routine share; the wrapper may outlive the runner.
struct RoutineRunState {
    engine::RoutineHandle m_coroutine; // none when idle
    bool m_isRunning = false;
    uint64_t runId = 0; // changes at every start and stop
};

// The wrapper: advances `routine` one step per frame, then marks the run idle and calls
// `onFinished`. Ends quietly when the run was stopped meanwhile; a stop by the engine or a throw
// leaves the run idle without the callback.
engine::Routine ManagedRoutine(std::shared_ptr<RoutineRunState> state, uint64_t runId,
                               std::unique_ptr<engine::IEnumerator> routine, EventEx::On<> onFinished);
engine::Routine ManagedRoutine(std::shared_ptr<RoutineRunState> state, uint64_t runId, engine::Routine routine,
                               EventEx::On<> onFinished);
} // namespace detail

class MonoCoroutine : public engine::Component {
public:
    MonoCoroutine();

    bool isRunning() const noexcept { return m_state->m_isRunning; }

    // Starts the routine unless one is running (then a diagnostic and none; the running routine
    // goes on). The first step runs inside this call: a routine that ends there has already run
    // onFinished and the result is none. Otherwise the handle of the running routine.
    engine::RoutineHandle StartCo(engine::Routine routine, EventEx::On<> onFinished = nullptr);
    engine::RoutineHandle StartCo(std::unique_ptr<engine::IEnumerator> routine, EventEx::On<> onFinished = nullptr);

    // Stops the running routine; with bFinished its finish callback runs (taken out first, so a
    // callback that starts the next routine keeps that routine's callback).
    void StopCo(bool bFinished);

    // Waits over game time (stops while the game is paused) and over unscaled time: the engine's
    // wait routines. A duration of zero or less ends at the first step.
    static engine::Routine CoWaitForSeconds(float seconds);
    static engine::Routine CoWaitForUnscaledSeconds(float seconds);

protected:
    // Disabling the runner (or deactivating its object) stops its routine silently. Derived
    // classes that override it call this one.
    void OnDisabled() override;

private:
    template<class Wrapped> engine::RoutineHandle Start(Wrapped routine, EventEx::On<> onFinished);
    std::shared_ptr<detail::RoutineRunState> m_state;
    EventEx::Type<> m_onFinished;
};

// A runner kept in a field of its user and added to the user's object on first use.
class MonoCoroutineExtension {
public:
    // False for none or a destroyed runner, else whether it runs a routine.
    static bool IsRunning(const engine::Ref<MonoCoroutine>& mc);
    static bool IsRunning(const MonoCoroutine* mc);

    // The field's runner; otherwise a new MonoCoroutine on the behaviour's object, stored in the
    // field. None only when the behaviour itself is none.
    static MonoCoroutine* SafeMonoCoroutine(engine::Component* behaviour, engine::Ref<MonoCoroutine>& field);

    static engine::RoutineHandle SafeStartCo(engine::Component* behaviour, engine::Ref<MonoCoroutine>& field,
                                             engine::Routine routine, EventEx::On<> onFinished = nullptr);
    static engine::RoutineHandle SafeStartCo(engine::Component* behaviour, engine::Ref<MonoCoroutine>& field,
                                             std::unique_ptr<engine::IEnumerator> routine,
                                             EventEx::On<> onFinished = nullptr);
    // Adds the runner on first use as well, then stops.
    static void SafeStopCo(engine::Component* behaviour, engine::Ref<MonoCoroutine>& field, bool bFinished);
};

// The same service for a plain object, running the routine on a borrowed behaviour.
class ManagedCoroutine {
public:
    ManagedCoroutine();
    // Each runner has its own run; a copy would share it.
    ManagedCoroutine(const ManagedCoroutine&) = delete;
    ManagedCoroutine& operator=(const ManagedCoroutine&) = delete;

    bool isRunning() const noexcept { return m_state && m_state->m_isRunning; }

    // None for a none behaviour; refused (diagnostic, none) while a routine runs. The first step
    // runs inside the call.
    engine::RoutineHandle StartCoroutine(engine::Component* behaviour, engine::Routine routine,
                                         EventEx::On<> onFinished = nullptr);
    engine::RoutineHandle StartCoroutine(engine::Component* behaviour, std::unique_ptr<engine::IEnumerator> routine,
                                         EventEx::On<> onFinished = nullptr);
    // Stops the running routine on that behaviour; this stop always runs the finish callback.
    void StopCoroutine(engine::Component* behaviour);

    // Game-time wait; a duration of zero or less ends at the first step.
    static engine::Routine CoWaitForSeconds(float seconds);

private:
    template<class Wrapped>
    engine::RoutineHandle Start(engine::Component* behaviour, Wrapped routine, EventEx::On<> onFinished);
    // Made by the first start: most runners of a card never run a routine at all.
    std::shared_ptr<detail::RoutineRunState> m_state;
    EventEx::On<> m_onFinished;
};

} // namespace Tamri
