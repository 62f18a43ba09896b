#pragma once
// A state that a routine of the board waits for, changed by other code (a card reaching the
// hand, a choice made, a go called, a confirmation): the waiting routine yields WaitYield() at
// each step and the code that changes the state calls Notify(). A waiting routine asks for no
// frame of its own; Notify asks for the next frame only while a routine waits on this very
// state, so a change that nothing waits for lets a headless run skip its idle time as before.
#include "engine/Routine.h"

namespace Pelmora {

class BoardWake {
public:
    // What the waiting routine yields (each step waits anew).
    engine::WakeOnSignal WaitYield() {
        m_bWaiting = true;
        return {};
    }
    // The state has changed: a waiting routine goes on in the next frame.
    void Notify() {
        if (!m_bWaiting) return;
        m_bWaiting = false;
        engine::RoutineWakes::Signal();
    }
    void Reset() { m_bWaiting = false; }

private:
    bool m_bWaiting = false;
};

} // namespace Pelmora
