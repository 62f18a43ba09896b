#pragma once
// Frame time. Game time advances at each frame start by the clamped real delta times the time
// scale; at scale 0 it stands still. All values are in seconds.
#include <cstdint>

namespace engine {

class Time {
public:
    static double time(); // game time at the start of this frame
    static double deltaTime(); // game time of this frame (scaled, clamped)
    static double unscaledTime(); // real frame time accumulated (clamped, not scaled)
    static double unscaledDeltaTime();
    static double realtimeSinceStartup(); // live monotonic reading (the fixed clock under a fixed dt)
    static float timeScale();
    static void SetTimeScale(float s); // negative and not-a-number give 0
    static int64_t frameCount(); // frames begun so far
    static double maximumDeltaTime();
    static void SetMaximumDeltaTime(double s); // default 1/3 s: no jump after a stall

    // Engine side: begins a frame that took `realDelta` seconds.
    static void BeginFrame(double realDelta);
    // Makes realtimeSinceStartup follow the frame deltas instead of the monotonic clock
    // (headless runs with a fixed dt and tests), so runs repeat exactly.
    static void SetFixedClock(bool on);
    static void Reset(); // back to the start state (tests)
};

} // namespace engine
