#include "engine/Routine.h"

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace engine {

// ---------------------------------------------------------------- wake-ups

namespace detail {
uint64_t g_routineYields = 0;
} // namespace detail

namespace {
RoutineWakes g_thisFrame;
} // namespace

void RoutineWakes::BeginFrame() { g_thisFrame = RoutineWakes{}; }
const RoutineWakes& RoutineWakes::Noted() { return g_thisFrame; }
void RoutineWakes::NotePolling() { g_thisFrame.polling = true; }
void RoutineWakes::NoteWake(double time, bool unscaled) {
    double& w = unscaled ? g_thisFrame.wakeUnscaledTime : g_thisFrame.wakeTime;
    if (time < w) w = time;
}

void detail::NoteLeafYield(uint64_t yieldsAtResume) noexcept {
    // No nested routine yielded in this step: the routine itself waits for the next frame.
    if (g_routineYields == yieldsAtResume) g_thisFrame.polling = true;
}

// ---------------------------------------------------------------- Routine

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (m_h) m_h.destroy();
        m_h = std::exchange(o.m_h, {});
    }
    return *this;
}

Routine::~Routine() {
    if (m_h) m_h.destroy();
}

bool Routine::done() const noexcept { return !m_h || m_h.done(); }

bool Routine::MoveNext() {
    if (!m_h || m_h.done()) return false;
    auto& p = m_h.promise();
    // What the last step waited on is released before the next step runs.
    p.current = {};
    p.owned.reset();
    p.shared.reset();
    p.yieldsAtResume = detail::g_routineYields;
    m_h.resume();
    if (p.error) {
        auto e = std::exchange(p.error, nullptr);
        std::rethrow_exception(e);
    }
    if (m_h.done()) return false;
    ++detail::g_routineYields;
    return true;
}

YieldValue Routine::Current() const {
    if (!m_h || m_h.done()) return {};
    return m_h.promise().current;
}

bool FunctionEnumerator::MoveNext() {
    if (m_done) return false;
    if (!m_step || !m_step()) m_done = true;
    return !m_done;
}

// ---------------------------------------------------------------- waits

Routine WaitForSeconds(double seconds) {
    const double end = Time::time() + seconds;
    while (Time::time() < end) co_yield WakeAt{end, false};
}

Routine WaitForUnscaledSeconds(double seconds) {
    const double end = Time::unscaledTime() + seconds;
    while (Time::unscaledTime() < end) co_yield WakeAt{end, true};
}

Routine WaitUntil(std::function<bool()> condition) {
    while (condition && !condition()) co_yield nullptr;
}

Routine WaitWhile(std::function<bool()> condition) {
    while (condition && condition()) co_yield nullptr;
}

// ---------------------------------------------------------------- handles

bool RoutineHandle::running() const noexcept {
    auto e = m_entry.lock();
    return e && !e->finished;
}

// ---------------------------------------------------------------- scheduler

RoutineHandle World::StartRoutine(Component* owner, std::unique_ptr<IEnumerator> r) {
    Engine::AssertMainThread("StartRoutine");
    if (!r) return {};
    if (!owner->isActiveAndEnabled() || owner->m_destroying || owner->m_destroyed) {
        Report("StartRoutine", "refused: '" + owner->gameObject().name() + "' is not active and enabled");
        return {};
    }
    auto e = std::make_shared<RoutineEntry>();
    e->owner = owner;
    e->root = std::move(r);
    e->startFrame = Time::frameCount();
    routines.push_back(e);
    ++owner->m_routineCount;
    RoutineHandle h = RoutineAccess::Make(e);
    Step(e);
    return h;
}

static void Release(RoutineEntry& e) {
    e.stack.clear();
    auto root = std::move(e.root);
    root.reset();   // destroys the coroutine frame; its destructors may run code
}

void World::StopEntry(RoutineEntry& e) {
    if (e.finished) return;
    e.finished = true;
    if (e.awaited) RoutineWakes::NotePolling();   // whoever waits for it goes on in the next frame
    --e.owner->m_routineCount;
    e.stack.clear();
    e.waitFor = {};
    if (!e.stepping) Release(e);
}

void World::Step(const std::shared_ptr<RoutineEntry>& keep) {
    RoutineEntry& e = *keep;
    if (e.finished || e.stepping) return;
    Component* o = e.owner;
    if (o->m_destroying) return;   // ends when the destruction completes
    if (!o->isActiveAndEnabled()) {
        StopEntry(e);
        return;
    }
    e.stepping = true;
    try {
        IEnumerator* pushedNow = nullptr;
        for (;;) {
            if (e.waitingForRoutine) {
                if (e.waitFor.running()) break;
                e.waitingForRoutine = false;
                e.waitFor = {};
            }
            IEnumerator* top = e.stack.empty() ? e.root.get() : e.stack.back();
            const uint64_t yieldsBefore = detail::g_routineYields;
            const bool more = top->MoveNext();
            if (e.finished) break;   // stopped from inside
            // An enumerator that is no routine says nothing of when it is next due.
            if (more && detail::g_routineYields == yieldsBefore) RoutineWakes::NotePolling();
            if (!more) {
                if (e.stack.empty()) {
                    StopEntry(e);
                    break;
                }
                e.stack.pop_back();
                if (top == pushedNow) break;   // ended at the yield: go on next frame
                continue;                      // ended later: the waiting one goes on now
            }
            YieldValue y = top->Current();
            if (y.kind == YieldValue::Kind::Await && y.awaited) {
                e.stack.push_back(y.awaited);
                pushedNow = y.awaited;
                continue;
            }
            if (y.kind == YieldValue::Kind::AwaitRoutine) {
                e.waitFor = y.routine;
                e.waitingForRoutine = true;
                if (auto awaited = RoutineAccess::Get(y.routine)) awaited->awaited = true;
                else RoutineWakes::NotePolling();   // already over: goes on in the next frame
            }
            break;
        }
    } catch (const std::exception& ex) {
        Report("routine", ex.what());
        StopEntry(e);
    } catch (...) {
        Report("routine", "unknown exception");
        StopEntry(e);
    }
    e.stepping = false;
    if (e.finished) Release(e);
}

void World::StopRoutinesOf(Component* c) {
    if (c->m_routineCount <= 0) return;
    for (size_t i = 0; i < routines.size(); ++i) {
        auto e = routines[i];
        if (!e->finished && e->owner == c) StopEntry(*e);
    }
}

void World::RoutinePass() {
    const int64_t frame = Time::frameCount();
    const size_t n = routines.size();
    for (size_t i = 0; i < n; ++i) {
        if (routines[i]->finished || routines[i]->startFrame == frame) continue;
        auto e = routines[i];
        Step(e);
    }
    CompactRoutines();
}

void World::CompactRoutines() {
    bool any = false;
    for (auto& e : routines) any = any || (e->finished && !e->stepping);
    if (!any) return;
    std::vector<std::shared_ptr<RoutineEntry>> keep;
    keep.reserve(routines.size());
    for (auto& e : routines)
        if (!e->finished || e->stepping) keep.push_back(std::move(e));
    routines.swap(keep);
}

} // namespace engine
