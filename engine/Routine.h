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
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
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
    bool operator==(const RoutineHandle& o) const noexcept {
        return !m_entry.owner_before(o.m_entry) && !o.m_entry.owner_before(m_entry);
    }
private:
    friend struct RoutineAccess;
    std::weak_ptr<RoutineEntry> m_entry;
};

// What a step yielded.
struct YieldValue {
    enum class Kind { NextFrame, Await, AwaitRoutine } kind = Kind::NextFrame;
    IEnumerator* awaited = nullptr;    // Await: stepped until its MoveNext() is false
    RoutineHandle routine;             // AwaitRoutine: until that routine no longer runs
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
        std::unique_ptr<IEnumerator> owned;      // a yielded nested routine, kept until the next step
        std::shared_ptr<IEnumerator> shared;     // a yielded shared request, likewise
        std::exception_ptr error;

        Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        std::suspend_always yield_value(std::nullptr_t) noexcept { return {}; }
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
        template<class T>
        std::suspend_always yield_value(std::shared_ptr<T> e) noexcept {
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
    Handle m_h{};
};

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
Routine WaitForSeconds(double seconds);            // game time (scaled)
Routine WaitForUnscaledSeconds(double seconds);    // unscaled time, independent of time scale
Routine WaitUntil(std::function<bool()> condition);
Routine WaitWhile(std::function<bool()> condition);

} // namespace engine
