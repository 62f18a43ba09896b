#pragma once
// A state that a routine of the board waits for, changed by other code (a card reaching the
// hand, a choice made, a go called, a confirmation): the waiting routine yields WaitYield() at
// each step and the code that changes the state calls Notify(). A waiting routine asks for no
// frame of its own. Notify asks for the next frame only when the waiting routine could otherwise
// miss the change: it has already taken its step of the running frame (or the frame is over).
// A routine that has not yet taken its step in this frame takes it in this frame's routine pass
// and sees the change then, so a change made in the updates, or in the pass by a routine that
// runs before the waiting one, costs no frame of its own; nor does a change nothing waits for.
#include <cstdint>

#include "engine/Routine.h"
#include "engine/Time.h"

namespace Pelmora {

class BoardWake {
public:
    // What the waiting routine yields (each step waits anew).
    engine::WakeOnSignal WaitYield() {
        m_bWaiting = true;
        m_iWaitFrame = engine::Time::frameCount();
        return {};
    }
    // The state has changed: a waiting routine goes on in this frame's routine pass or, when it
    // has taken its step of this frame already, in the next frame.
    void Notify() {
        if (!m_bWaiting) return;
        m_bWaiting = false;
        if (m_iWaitFrame == engine::Time::frameCount()) engine::RoutineWakes::Signal();
    }
    void Reset() {
        m_bWaiting = false;
        m_iWaitFrame = -1;
    }
    bool operator==(const BoardWake&) const = default;

private:
    bool m_bWaiting = false;
    int64_t m_iWaitFrame = -1; // the frame of the last waiting step
};

} // namespace Pelmora
