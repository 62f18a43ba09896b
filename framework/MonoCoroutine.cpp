/*
 * Runs one wrapped routine at a time and reports its end, for a component (MonoCoroutine) and for
 * a plain object borrowing one (ManagedCoroutine). Both hand the routine to ManagedRoutine, whose
 * wrapper the engine steps, and share a RoutineRunState with it. The run id in that state decides
 * who may act: a start, an end and a stop raise it, and a wrapper whose own id no longer matches
 * leaves state and callback alone. The finish callback is held twice, by the wrapper for the
 * natural end and by the runner for a stop.
 */
#include "framework/MonoCoroutine.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "framework/Debug.h"

namespace Tamri {

namespace detail {

namespace {
// Puts the run back to idle when the wrapper is torn down before its natural end (stopped by the
// engine, its host deactivated or destroyed, or a throwing step).
struct RunGuard {
    std::shared_ptr<RoutineRunState> state;
    uint64_t runId;
    bool finished = false;
    ~RunGuard() {
        // Nothing to undo after a natural end, or when a stop has already raised the id; by then a
        // newer run may own this state.
        if (finished || state->runId != runId) return;
        state->m_isRunning = false;
        state->m_coroutine = {};
        ++state->runId;
    }
};
} // namespace

namespace {
// These two overloads give RunManaged one way to reach the enumerator, whether it is held by
// pointer or by value.
engine::IEnumerator& Inner(std::unique_ptr<engine::IEnumerator>& r) { return *r; }
engine::Routine& Inner(engine::Routine& r) { return r; }

template<class Wrapped>
engine::Routine RunManaged(std::shared_ptr<RoutineRunState> state, uint64_t runId, Wrapped routine,
                           EventEx::On<> onFinished) {
    // Lives in the coroutine frame, so its destructor also runs when the frame is destroyed while
    // suspended at co_yield.
    RunGuard guard{state, runId};
    state->m_isRunning = true;
    auto& inner = Inner(routine);
    for (;;) {
        const bool more = inner.MoveNext();
        // Tested before the result of the step: a step that stops its own run and ends at once
        // must not reach onFinished below.
        if (state->runId != runId) co_return; // stopped from inside the step
        if (!more) break;
        co_yield nullptr;
        if (state->runId != runId) co_return;
    }
    guard.finished = true;
    // The run is made idle before the callback, so onFinished may start the next routine on the
    // same runner.
    state->m_isRunning = false;
    state->m_coroutine = {};
    ++state->runId;
    onFinished.Invoke();
}
} // namespace

engine::Routine ManagedRoutine(std::shared_ptr<RoutineRunState> state, uint64_t runId,
                               std::unique_ptr<engine::IEnumerator> routine, EventEx::On<> onFinished) {
    return RunManaged(std::move(state), runId, std::move(routine), std::move(onFinished));
}

engine::Routine ManagedRoutine(std::shared_ptr<RoutineRunState> state, uint64_t runId, engine::Routine routine,
                               EventEx::On<> onFinished) {
    return RunManaged(std::move(state), runId, std::move(routine), std::move(onFinished));
}

} // namespace detail

// ---------------------------------------------------------------- MonoCoroutine

MonoCoroutine::MonoCoroutine() : m_state(std::make_shared<detail::RoutineRunState>()) {}

engine::RoutineHandle MonoCoroutine::StartCo(engine::Routine routine, EventEx::On<> onFinished) {
    // An invalid routine returns before Start, so it neither reports an error nor disturbs a
    // running one.
    if (!routine.valid()) return {};
    return Start(std::move(routine), std::move(onFinished));
}

engine::RoutineHandle MonoCoroutine::StartCo(std::unique_ptr<engine::IEnumerator> routine, EventEx::On<> onFinished) {
    if (!routine) return {};
    return Start(std::move(routine), std::move(onFinished));
}

template<class Wrapped> engine::RoutineHandle MonoCoroutine::Start(Wrapped routine, EventEx::On<> onFinished) {
    if (m_state->m_isRunning) {
        Debug::LogErrorFormat("{1} is still running. failed StartCoroutine( {2} )", gameObject().name(),
                              "MonoCoroutine", "routine");
        return {};
    }
    m_onFinished.DeleteAll(); // left from a routine that ended by itself
    const uint64_t id = ++m_state->runId;
    engine::RoutineHandle h = StartRoutine(detail::ManagedRoutine(m_state, id, std::move(routine), onFinished));
    // The first step has already run inside StartRoutine. For a first start with id 1, a routine
    // that ended there left the id at 2, so nothing is stored. If its callback started another
    // routine, that one took id 3 and stored its own handle and callback, which this outer call
    // must not overwrite.
    if (m_state->m_isRunning && m_state->runId == id) {
        m_state->m_coroutine = h;
        m_onFinished.Set(std::move(onFinished));
    }
    // Read from the shared state and not from h, so after an immediate end it is none, or the
    // handle of a routine the callback started.
    return m_state->m_coroutine;
}

void MonoCoroutine::StopCo(bool bFinished) {
    if (!m_state->m_coroutine.running()) return;
    engine::RoutineHandle h = m_state->m_coroutine;
    // State is cleared before StopRoutine: when the wrapper is torn down, its guard finds another
    // id and does nothing. The local handle is needed as the field is already empty.
    m_state->m_coroutine = {};
    m_state->m_isRunning = false;
    ++m_state->runId; // the wrapper ends quietly
    StopRoutine(h);
    EventEx::On<> callback = m_onFinished.Get();
    m_onFinished.DeleteAll();
    if (bFinished) callback.Invoke();
}

void MonoCoroutine::OnDisabled() { StopCo(false); }

engine::Routine MonoCoroutine::CoWaitForSeconds(float seconds) { return engine::WaitForSeconds(seconds); }

engine::Routine MonoCoroutine::CoWaitForUnscaledSeconds(float seconds) {
    return engine::WaitForUnscaledSeconds(seconds);
}

// ---------------------------------------------------------------- MonoCoroutineExtension

bool MonoCoroutineExtension::IsRunning(const engine::Ref<MonoCoroutine>& mc) {
    const MonoCoroutine* p = mc.get();
    return p && p->isRunning();
}

bool MonoCoroutineExtension::IsRunning(const MonoCoroutine* mc) { return engine::IsAlive(mc) && mc->isRunning(); }

MonoCoroutine* MonoCoroutineExtension::SafeMonoCoroutine(engine::Component* behaviour,
                                                         engine::Ref<MonoCoroutine>& field) {
    // A live runner in the field is returned without looking at behaviour, which is needed only to
    // add a new one.
    if (MonoCoroutine* mc = field.get()) return mc;
    if (!engine::IsAlive(behaviour)) return nullptr;
    field = behaviour->gameObject().AddComponent<MonoCoroutine>();
    return field.get();
}

engine::RoutineHandle MonoCoroutineExtension::SafeStartCo(engine::Component* behaviour,
                                                          engine::Ref<MonoCoroutine>& field, engine::Routine routine,
                                                          EventEx::On<> onFinished) {
    MonoCoroutine* mc = SafeMonoCoroutine(behaviour, field);
    if (!mc) return {};
    return mc->StartCo(std::move(routine), std::move(onFinished));
}

engine::RoutineHandle MonoCoroutineExtension::SafeStartCo(engine::Component* behaviour,
                                                          engine::Ref<MonoCoroutine>& field,
                                                          std::unique_ptr<engine::IEnumerator> routine,
                                                          EventEx::On<> onFinished) {
    MonoCoroutine* mc = SafeMonoCoroutine(behaviour, field);
    if (!mc) return {};
    return mc->StartCo(std::move(routine), std::move(onFinished));
}

void MonoCoroutineExtension::SafeStopCo(engine::Component* behaviour, engine::Ref<MonoCoroutine>& field,
                                        bool bFinished) {
    if (MonoCoroutine* mc = SafeMonoCoroutine(behaviour, field)) mc->StopCo(bFinished);
}

// ---------------------------------------------------------------- ManagedCoroutine

ManagedCoroutine::ManagedCoroutine() = default;

engine::RoutineHandle ManagedCoroutine::StartCoroutine(engine::Component* behaviour, engine::Routine routine,
                                                       EventEx::On<> onFinished) {
    if (!routine.valid()) return {};
    if (!engine::IsAlive(behaviour)) return {};
    return Start(behaviour, std::move(routine), std::move(onFinished));
}

engine::RoutineHandle ManagedCoroutine::StartCoroutine(engine::Component* behaviour,
                                                       std::unique_ptr<engine::IEnumerator> routine,
                                                       EventEx::On<> onFinished) {
    if (!engine::IsAlive(behaviour) || !routine) return {};
    return Start(behaviour, std::move(routine), std::move(onFinished));
}

template<class Wrapped>
engine::RoutineHandle ManagedCoroutine::Start(engine::Component* behaviour, Wrapped routine, EventEx::On<> onFinished) {
    if (!m_state) m_state = std::make_shared<detail::RoutineRunState>();
    if (m_state->m_isRunning) {
        Debug::LogErrorFormat("[{0}] {1} is still running. failed StartCoroutine( {2} )",
                              behaviour->gameObject().name(), "ManagedCoroutine", "routine");
        return {};
    }
    const uint64_t id = ++m_state->runId;
    engine::RoutineHandle h =
        behaviour->StartRoutine(detail::ManagedRoutine(m_state, id, std::move(routine), onFinished));
    // As in MonoCoroutine::Start, a run that ended in its first step must not replace what a
    // routine started by its callback has stored.
    if (m_state->m_isRunning && m_state->runId == id) {
        m_state->m_coroutine = h;
        m_onFinished = std::move(onFinished);
    }
    return m_state->m_coroutine;
}

void ManagedCoroutine::StopCoroutine(engine::Component* behaviour) {
    // With no running routine, or no live behaviour to stop it on, nothing changes and no callback
    // runs.
    if (!isRunning() || !engine::IsAlive(behaviour)) return;
    engine::RoutineHandle h = m_state->m_coroutine;
    m_state->m_coroutine = {};
    m_state->m_isRunning = false;
    ++m_state->runId;
    behaviour->StopRoutine(h);
    // The field is emptied before the call, so a callback that starts the next routine does not
    // lose the one stored for it.
    EventEx::On<> callback = std::move(m_onFinished);
    m_onFinished = nullptr;
    callback.Invoke();
}

engine::Routine ManagedCoroutine::CoWaitForSeconds(float seconds) { return engine::WaitForSeconds(seconds); }

} // namespace Tamri
