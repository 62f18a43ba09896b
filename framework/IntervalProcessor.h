#pragma once
// Frame-driven timers.
//
// IntervalProcessor runs its actions on its first frame and then on the first frame at least
// `interval` seconds (game time, or real time with isRealtime) after the last run; the interval
// counts from the frame that ran, so it never catches up after a slow frame.
//
// MonoDestroyTimer deactivates (m_bDisable) or destroys its object m_fTime seconds of game time
// after each enabling.
#include <limits>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "framework/EventEx.h"
#include "framework/UEvent.h"

namespace Tamri {

class IntervalProcessor : public engine::Component {
public:
    IntervalProcessor() = default;

    float interval() const noexcept { return m_fInterval; }
    void interval(float seconds) noexcept { m_fInterval = seconds; }
    bool isRealtime() const noexcept { return m_bRealtime; }
    void isRealtime(bool on) noexcept { m_bRealtime = on; }
    // Game time, or real time since the start with isRealtime.
    double currentTime() const;
    // True when the next run is due; then the run after it is planned from now.
    bool isUpdateTime();

    // Actions added at run time (none is ignored); the scene's own actions go through
    // eventProcessors().AddPersistentListener.
    void AddProcessor(const EventEx::On<>& action);
    void RemoveProcessor(const EventEx::On<>& action);
    // Removes every action added at run time.
    void ClearProcessor();
    UEvent<>& eventProcessors() noexcept { return m_eventProcessors; }

    // Adds an IntervalProcessor (game time) with the interval and the actions (none skipped) to
    // the object; none for a none object.
    static IntervalProcessor* CreateProcessor(engine::GameObject* object, float interval,
                                              const std::vector<EventEx::On<>>& actions);

protected:
    void OnUpdate() override;

private:
    float m_fInterval = 0.5f;
    bool m_bRealtime = false;
    UEvent<> m_eventProcessors;
    double m_fNextUpdateTime = std::numeric_limits<double>::lowest();
};

class MonoDestroyTimer : public engine::Component {
public:
    MonoDestroyTimer() = default;

    float m_fTime = 1.f; // seconds after enabling
    bool m_bDisable = false; // false: destroy the object; true: deactivate it

protected:
    void OnEnabled() override;
    void OnUpdate() override;

private:
    double m_fDestroyTime = std::numeric_limits<double>::max();
};

} // namespace Tamri
