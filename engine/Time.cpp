/*
 * Keeps frame time in one shared state that BeginFrame advances and the getters read, so values
 * hold still within a frame. The exception is realtimeSinceStartup, which reads the monotonic
 * clock live unless the fixed clock is on.
 */
#include "engine/Time.h"

#include <chrono>
#include <cmath>

namespace engine {

namespace {
using Clock = std::chrono::steady_clock;
const Clock::time_point g_start = Clock::now();

struct TimeState {
    double time = 0, delta = 0, unscaledTime = 0, unscaledDelta = 0;
    double fixedReal = 0;
    float scale = 1.f;
    int64_t frames = 0;
    double maxDelta = 1.0 / 3.0;
    bool fixedClock = true;
};
TimeState g;

constexpr float kMaxTimeScale = 100.f;
} // namespace

double Time::time() { return g.time; }
double Time::deltaTime() { return g.delta; }
double Time::unscaledTime() { return g.unscaledTime; }
double Time::unscaledDeltaTime() { return g.unscaledDelta; }

double Time::realtimeSinceStartup() {
    if (g.fixedClock) return g.fixedReal;
    return std::chrono::duration<double>(Clock::now() - g_start).count();
}

float Time::timeScale() { return g.scale; }

void Time::SetTimeScale(float s) {
    if (!(s > 0.f)) s = 0.f; // negative and NaN
    if (s > kMaxTimeScale) s = kMaxTimeScale; // infinity would make game time infinite
    g.scale = s;
}

int64_t Time::frameCount() { return g.frames; }
double Time::maximumDeltaTime() { return g.maxDelta; }

void Time::SetMaximumDeltaTime(double s) {
    if (std::isfinite(s) && s > 0) g.maxDelta = s;
}

void Time::BeginFrame(double realDelta) {
    if (!std::isfinite(realDelta) || realDelta < 0) realDelta = 0;
    // Takes the delta before clamping: with the default limit and scale 2, a 0.5 s frame adds 0.5
    // here, 1/3 to unscaled time and 2/3 to game time.
    g.fixedReal += realDelta;
    const double d = realDelta < g.maxDelta ? realDelta : g.maxDelta;
    g.unscaledDelta = d;
    g.unscaledTime += d;
    g.delta = d * static_cast<double>(g.scale);
    g.time += g.delta;
    ++g.frames;
}

void Time::SetFixedClock(bool on) {
    // Read before the flag changes, so the fixed clock continues from the live reading instead of
    // jumping.
    if (on && !g.fixedClock) g.fixedReal = realtimeSinceStartup();
    g.fixedClock = on;
}

void Time::Reset() { g = TimeState{}; }

} // namespace engine
