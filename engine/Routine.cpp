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

// ---------------------------------------------------------------- coroutine frames

namespace {
// Frames are kept in classes of 64 bytes up to this size; larger ones go to the allocator. Every
// block is allocated at its full class size, so a block may be kept by whichever thread frees it.
constexpr std::size_t kFrameGranule = 64;
constexpr std::size_t kFrameClasses = 32;

struct FreeFrameBlock {
    FreeFrameBlock* next;
};
// Plain pointers only, so the cache needs no destruction: frames freed during exit still find it.
struct FrameCache {
    FreeFrameBlock* heads[kFrameClasses];
};
thread_local FrameCache t_frames{};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCacheFrames = false; // let the sanitizer see every frame's lifetime
#else
constexpr bool kCacheFrames = true;
#endif
} // namespace

void* detail::AllocateFrame(std::size_t size) {
    const std::size_t c = size == 0 ? 0 : (size - 1) / kFrameGranule;
    if (!kCacheFrames || c >= kFrameClasses) return ::operator new(size);
    if (FreeFrameBlock* b = t_frames.heads[c]) {
        t_frames.heads[c] = b->next;
        return b;
    }
    return ::operator new((c + 1) * kFrameGranule);
}

void detail::FreeFrame(void* p, std::size_t size) noexcept {
    if (!p) return;
    const std::size_t c = size == 0 ? 0 : (size - 1) / kFrameGranule;
    if (!kCacheFrames || c >= kFrameClasses) {
        ::operator delete(p);
        return;
    }
    auto* b = static_cast<FreeFrameBlock*>(p);
    b->next = t_frames.heads[c];
    t_frames.heads[c] = b;
}

// ---------------------------------------------------------------- Routine

void Routine::RethrowStepError(promise_type& p) {
    auto e = std::exchange(p.error, nullptr);
    std::rethrow_exception(e);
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
    const RoutineEntry* e = RoutineAccess::Get(*this);
    return e && !e->finished;
}

// ---------------------------------------------------------------- scheduler

RoutineEntry* World::NewEntry() {
    if (RoutineEntry* e = freeEntries) {
        freeEntries = e->nextFree;
        e->nextFree = nullptr;
        return e;
    }
    return new RoutineEntry(); // kept for the rest of the run
}

void World::RecycleEntry(RoutineEntry* e) {
    ++e->serial; // every handle to it now reads as ended
    e->owner = nullptr;
    e->root = nullptr;
    e->stack.clear();
    e->waitFor = {};
    e->waitingForRoutine = false;
    e->startFrame = 0;
    e->finished = false;
    e->stepping = false;
    e->awaited = false;
    e->nextFree = freeEntries;
    freeEntries = e;
}

bool World::AcceptsRoutine(Component* owner) {
    Engine::AssertMainThread("StartRoutine");
    if (!owner->isActiveAndEnabled() || owner->m_destroying || owner->m_destroyed) {
        Report("StartRoutine", "refused: '" + owner->gameObject().name() + "' is not active and enabled");
        return false;
    }
    return true;
}

RoutineHandle World::Launch(RoutineEntry* e, Component* owner) {
    e->owner = owner;
    e->startFrame = Time::frameCount();
    routines.push_back(e);
    ++owner->m_routineCount;
    RoutineHandle h = RoutineAccess::Make(e);
    Step(e);
    return h;
}

RoutineHandle World::StartRoutine(Component* owner, std::unique_ptr<IEnumerator> r) {
    if (!r) return {};
    if (!AcceptsRoutine(owner)) return {};
    RoutineEntry* e = NewEntry();
    e->rootOwned = std::move(r);
    e->root = e->rootOwned.get();
    return Launch(e, owner);
}

RoutineHandle World::StartRoutine(Component* owner, Routine&& r) {
    if (!r.valid()) return {};
    if (!AcceptsRoutine(owner)) return {};
    RoutineEntry* e = NewEntry();
    e->rootRoutine = std::move(r);
    e->root = &e->rootRoutine;
    return Launch(e, owner);
}

void World::ReleaseRoutine(RoutineEntry& e) {
    e.stack.clear();
    // Destroys the coroutine frame; its destructors may run code.
    Routine routine = std::move(e.rootRoutine);
    std::unique_ptr<IEnumerator> owned = std::move(e.rootOwned);
    e.root = nullptr;
    routine = Routine();
    owned.reset();
}

void World::StopEntry(RoutineEntry& e) {
    if (e.finished) return;
    e.finished = true;
    ++finishedRoutines;
    if (e.awaited) RoutineWakes::NotePolling(); // whoever waits for it goes on in the next frame
    --e.owner->m_routineCount;
    e.stack.clear();
    e.waitFor = {};
    if (!e.stepping) ReleaseRoutine(e);
}

void World::Step(RoutineEntry* entry) {
    RoutineEntry& e = *entry;
    if (e.finished || e.stepping) return;
    Component* o = e.owner;
    if (o->m_destroying) return; // ends when the destruction completes
    // isActiveAndEnabled, read in place (every step of every routine asks)
    if (!(o->m_enabled && o->m_gameObject && o->m_gameObject->activeInHierarchy() && !o->m_destroyed)) {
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
            const bool atRoot = e.stack.empty();
            IEnumerator* top = atRoot ? e.root : e.stack.back();
            const uint64_t yieldsBefore = detail::g_routineYields;
            // The started routine itself is stepped without a virtual call.
            const bool more = atRoot && top == &e.rootRoutine ? e.rootRoutine.MoveNext() : top->MoveNext();
            if (e.finished) break; // stopped from inside
            // An enumerator that is no routine says nothing of when it is next due.
            if (more && detail::g_routineYields == yieldsBefore) RoutineWakes::NotePolling();
            if (!more) {
                if (e.stack.empty()) {
                    StopEntry(e);
                    break;
                }
                e.stack.pop_back();
                if (top == pushedNow) break; // ended at the yield: go on next frame
                continue; // ended later: the waiting one goes on now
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
                if (RoutineEntry* awaited = RoutineAccess::Get(y.routine)) awaited->awaited = true;
                else RoutineWakes::NotePolling(); // already over: goes on in the next frame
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
    if (e.finished) ReleaseRoutine(e);
}

void World::StopRoutinesOf(Component* c) {
    if (c->m_routineCount <= 0) return;
    for (size_t i = 0; i < routines.size(); ++i) {
        RoutineEntry* e = routines[i];
        if (!e->finished && e->owner == c) StopEntry(*e);
    }
}

void World::RoutinePass() {
    const int64_t frame = Time::frameCount();
    const size_t n = routines.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry* e = routines[i];
        if (e->finished || e->startFrame == frame) continue;
        Step(e);
    }
    CompactRoutines();
}

void World::CompactRoutines() {
    if (finishedRoutines == 0) return;
    size_t w = 0, kept = 0;
    const size_t n = routines.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry* e = routines[i];
        if (!e->finished || e->stepping) {
            routines[w++] = e;
            if (e->finished) ++kept;
        } else {
            RecycleEntry(e);
        }
    }
    routines.resize(w);
    finishedRoutines = kept;
}

} // namespace engine
