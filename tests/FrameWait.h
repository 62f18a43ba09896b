#pragma once
// Waits for work done on another thread: a worker, a service, a local server, a child process, a
// file written in the background. Each wait is bounded by real time and ends as soon as its
// condition holds, never by a count of frames or tries: on a busy machine the other thread may get
// no time at all for many frames. (A loop that waits only for the game's own time, routines,
// tweens and fixed frames, counts frames instead.)
//
// There is no wait for "long enough": a check that something did not happen waits for a sign that
// it would have happened by then (the answer to a later request, the end of the work that would
// have done it, a pass of the worker that would have done it), then looks.
#include <chrono>
#include <thread>

#include "engine/Engine.h"

namespace frames {

// How long a wait for another thread may take before it fails: far more than the work needs, in
// the sanitizer build too, with every core of the machine busy. A wait that holds ends at once.
inline constexpr double kWaitSeconds = 30.0;

inline void NoStep() {}

// Runs `step()` until `done()` holds or `seconds` of real time have passed. False when it never
// held.
template<class F, class S> bool StepUntil(F&& done, S&& step, double seconds = kWaitSeconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return done();
        step();
    }
    return true;
}

// Looks at `done()` every millisecond, without frames.
template<class F> bool PollUntil(F&& done, double seconds = kWaitSeconds) {
    return StepUntil(
        done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }, seconds);
}

// Frames of 1/60 s until `done()`, each after `beforeFrame()` and followed by `pause` of real time
// for the other thread.
template<class F, class G = void (*)()>
bool Until(F done, G beforeFrame = &NoStep, std::chrono::milliseconds pause = std::chrono::milliseconds(5)) {
    return StepUntil(done, [&] {
        beforeFrame();
        engine::Engine::Tick(1.0 / 60.0);
        if (!done()) std::this_thread::sleep_for(pause);
    });
}

} // namespace frames
