#pragma once
// Resumable routines. A routine is a C++20 coroutine returning engine::Routine:
//
//     engine::Routine Blink() {
//         for (int i = 0; i < 3; ++i) { Flip(); co_yield nullptr; }   // one frame per step
//         co_yield request.get();       // an IEnumerator*: wait until its MoveNext() is false
//         co_yield Fade();              // a nested Routine: run it and wait until it ends
//         co_yield StartRoutine(Other());   // a RoutineHandle: wait until that routine ends
//     }
//
// A component starts one with StartRoutine(Blink()); the first step runs inside that call and the
// engine steps it once per frame after the updates.
//
// Waiting is done by the engine's scheduler, not by MoveNext: MoveNext always runs the routine to
// its next yield, and Current() tells what it yielded. Code that steps a routine by hand (a
// wrapper calling MoveNext once a frame) therefore ignores the waits. Under the scheduler an
// awaited enumerator is stepped once at the yield and then once per frame; when it ends at the
// yield the routine goes on in the next frame, when it ends later the routine goes on at once in
// that frame's step.
//
// Waking. Each frame the engine notes what the routines stepped in it wait for next: a timed
// yield (`co_yield WakeAt{...}`, what the waits and tweens yield) says the routine does nothing
// before that time; any other frame yield of a routine (a nullptr that is not merely passing on a
// nested routine's yield, or an awaited enumerator that is no routine) counts as polling, and so
// does the end of a routine that another one waits for. A headless run may then advance time straight to the earliest
// wake-up when nothing polled (RoutineWakes::Noted); with ordinary frames nothing changes.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

class IEnumerator;
struct RoutineEntry;

// A weak handle to a routine running on a component. Empty when the start was refused.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool running() const noexcept;
    explicit operator bool() const noexcept { return running(); }
    bool operator==(const RoutineHandle& o) const noexcept { return m_entry == o.m_entry && m_serial == o.m_serial; }

private:
    friend struct RoutineAccess;
    // The scheduler keeps its entries for the whole run and gives a reused entry a new serial,
    // so a handle to a routine that has gone reads as not running.
    RoutineEntry* m_entry = nullptr;
    uint64_t m_serial = 0;
};

// A frame yield that also says when the routine next has something to do: the game time (or,
// unscaled, the unscaled time) at which its condition can first hold.
struct WakeAt {
    double time = 0;
    bool unscaled = false;
};

// A frame yield of a routine that waits for something other code does (a flag it polls): it is
// stepped every frame as usual but asks for no frame of its own; the code that ends the wait calls
// RoutineWakes::Signal, so the next frame comes at once.
struct WakeOnSignal {};

// What the routines stepped in a frame wait for (see Waking above).
struct RoutineWakes {
    bool polling = false; // something wants the very next frame
    double wakeTime = 1e300; // earliest game-time wake-up
    double wakeUnscaledTime = 1e300; // earliest unscaled wake-up

    // The frame start clears the notes (the engine calls it).
    static void BeginFrame();
    // The notes of the running frame; between frames, of the last one.
    static const RoutineWakes& Noted();
    // Notes from code that is no routine (a component that acts on time in its update).
    static void NotePolling();
    static void NoteWake(double time, bool unscaled);
    // Something a routine waits for (WakeOnSignal) has happened: the next frame is wanted.
    static void Signal() { NotePolling(); }
};

namespace detail {
// Counts routine yields in the run (a yield of a routine stepped by hand is passed on by its
// caller's own yield, which then is no poll of its own).
extern uint64_t g_routineYields;
void NoteLeafYield(uint64_t yieldsAtResume) noexcept;

// Memory for coroutine frames: freed frames are kept per size and handed out again, so starting
// a routine costs no trip to the general allocator once the run is warm.
void* AllocateFrame(std::size_t size);
void FreeFrame(void* p, std::size_t size) noexcept;
} // namespace detail

// A callable whose copies on the heap come from the coroutine frame memory above. A std::function
// keeps a callable larger than its inline buffer (two Refs already are) in a block of its own,
// made with the callable's class operator new; wrapping such a callback in Pooled() makes the
// start and end of a move cost no trip to the general allocator.
template<class F> struct PooledCallable : F {
    explicit PooledCallable(F f) : F(std::move(f)) {}
    using F::operator();
    static void* operator new(std::size_t size) { return detail::AllocateFrame(size); }
    static void operator delete(void* p, std::size_t size) noexcept { detail::FreeFrame(p, size); }
};
template<class F> PooledCallable<std::decay_t<F>> Pooled(F&& f) {
    return PooledCallable<std::decay_t<F>>(std::forward<F>(f));
}

// What a step yielded.
struct YieldValue {
    enum class Kind { NextFrame, Await, AwaitRoutine } kind = Kind::NextFrame;
    IEnumerator* awaited = nullptr; // Await: stepped until its MoveNext() is false
    RoutineHandle routine; // AwaitRoutine: until that routine no longer runs
};

// Something that can be stepped until it ends: a polled request, a nested routine, a wait.
class IEnumerator {
public:
    virtual ~IEnumerator() = default;
    // One step; false once finished (and for every later call).
    virtual bool MoveNext() = 0;
    // What the last step yielded (by default: nothing, the next frame).
    virtual YieldValue Current() const { return {}; }
};

class Routine final : public IEnumerator {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : m_h(std::exchange(o.m_h, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    ~Routine() override;

    // Runs the routine to its next yield. False once it has ended (an empty Routine has ended).
    // An exception thrown by a step is passed on once; the routine counts as ended from then on.
    bool MoveNext() override;
    YieldValue Current() const override;
    bool done() const noexcept;
    bool valid() const noexcept { return static_cast<bool>(m_h); }

    struct promise_type {
        YieldValue current;
        std::unique_ptr<IEnumerator> owned; // a yielded nested routine, kept until the next step
        std::shared_ptr<IEnumerator> shared; // a yielded shared request, likewise
        std::exception_ptr error;
        uint64_t yieldsAtResume = 0; // detail::g_routineYields when the step began

        static void* operator new(std::size_t size) { return detail::AllocateFrame(size); }
        static void operator delete(void* p, std::size_t size) noexcept { detail::FreeFrame(p, size); }

        Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        std::suspend_always yield_value(std::nullptr_t) noexcept {
            detail::NoteLeafYield(yieldsAtResume);
            return {};
        }
        std::suspend_always yield_value(WakeOnSignal) noexcept { return {}; }
        std::suspend_always yield_value(WakeAt w) noexcept {
            RoutineWakes::NoteWake(w.time, w.unscaled);
            return {};
        }
        std::suspend_always yield_value(IEnumerator* e) noexcept {
            if (e) current = {YieldValue::Kind::Await, e, {}};
            return {};
        }
        std::suspend_always yield_value(IEnumerator& e) noexcept { return yield_value(&e); }
        std::suspend_always yield_value(Routine&& r) {
            owned = std::make_unique<Routine>(std::move(r));
            return yield_value(owned.get());
        }
        std::suspend_always yield_value(std::unique_ptr<IEnumerator> e) noexcept {
            owned = std::move(e);
            return yield_value(owned.get());
        }
        template<class T> std::suspend_always yield_value(std::shared_ptr<T> e) noexcept {
            shared = std::move(e);
            return yield_value(static_cast<IEnumerator*>(shared.get()));
        }
        std::suspend_always yield_value(RoutineHandle h) noexcept {
            current = {YieldValue::Kind::AwaitRoutine, nullptr, std::move(h)};
            return {};
        }
    };

private:
    explicit Routine(Handle h) noexcept : m_h(h) {}
    [[noreturn]] static void RethrowStepError(promise_type& p);
    Handle m_h{};
};

// Defined here so that a routine stepped by hand from another routine costs only its own step.
inline Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (m_h) m_h.destroy();
        m_h = std::exchange(o.m_h, {});
    }
    return *this;
}

inline Routine::~Routine() {
    if (m_h) m_h.destroy();
}

inline bool Routine::done() const noexcept { return !m_h || m_h.done(); }

inline bool Routine::MoveNext() {
    if (!m_h || m_h.done()) return false;
    promise_type& p = m_h.promise();
    // What the last step waited on is released before the next step runs.
    p.current = {};
    if (p.owned) p.owned.reset();
    if (p.shared) p.shared.reset();
    p.yieldsAtResume = detail::g_routineYields;
    m_h.resume();
    if (p.error) [[unlikely]]
        RethrowStepError(p);
    if (m_h.done()) return false;
    ++detail::g_routineYields;
    return true;
}

inline YieldValue Routine::Current() const {
    if (!m_h || m_h.done()) return {};
    return m_h.promise().current;
}

// An enumerator made from a function: each step calls it; it ends once the function returns false.
class FunctionEnumerator final : public IEnumerator {
public:
    explicit FunctionEnumerator(std::function<bool()> step) : m_step(std::move(step)) {}
    bool MoveNext() override;

private:
    std::function<bool()> m_step;
    bool m_done = false;
};

// Waits, to yield under the scheduler or to step by hand. Each step of a wait tests its
// condition (the first step included) and it ends once the condition holds.
Routine WaitForSeconds(double seconds); // game time (scaled)
Routine WaitForUnscaledSeconds(double seconds); // unscaled time, independent of time scale
Routine WaitUntil(std::function<bool()> condition);
Routine WaitWhile(std::function<bool()> condition);

} // namespace engine
