#pragma once
// Frame loops for the services' tests, whose replies arrive from a local server on another
// thread: step frames until a condition holds, or a few frames for anything that would wrongly
// happen.
#include <chrono>
#include <thread>

#include "engine/Engine.h"

namespace frames {

inline void NoStep() {}

// Up to 400 frames of 1/60 s (about 2 s of waiting) until `done()`; `beforeFrame()` runs ahead of
// each frame. False when it never held.
template<class F, class G = void (*)()> bool Until(F done, G beforeFrame = &NoStep) {
    for (int i = 0; i < 400; ++i) {
        if (done()) return true;
        beforeFrame();
        engine::Engine::Tick(1.0 / 60.0);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Twenty frames, time for a late reply to show.
inline void Settle() {
    for (int i = 0; i < 20; ++i) {
        engine::Engine::Tick(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace frames
