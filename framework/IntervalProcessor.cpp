/*
 * Runs actions at intervals and destroys or deactivates objects after a delay, both by comparing a
 * planned time with the clock on each update.
 */
#include "framework/IntervalProcessor.h"

#include "engine/Time.h"

namespace Tamri {

double IntervalProcessor::currentTime() const {
    return m_bRealtime ? engine::Time::realtimeSinceStartup() : engine::Time::time();
}

bool IntervalProcessor::isUpdateTime() {
    const double now = currentTime();
    if (m_fNextUpdateTime > now) return false;
    // With an interval of 0.5 s, a run due at 10.0 but made at 10.2 puts the next at 10.7.
    m_fNextUpdateTime = now + m_fInterval;
    return true;
}

void IntervalProcessor::AddProcessor(const EventEx::On<>& action) {
    if (action) m_eventProcessors.AddListener(action);
}

void IntervalProcessor::RemoveProcessor(const EventEx::On<>& action) { m_eventProcessors.RemoveListener(action); }

void IntervalProcessor::ClearProcessor() { m_eventProcessors.RemoveAllListeners(); }

IntervalProcessor* IntervalProcessor::CreateProcessor(engine::GameObject* object, float interval,
                                                      const std::vector<EventEx::On<>>& actions) {
    if (!engine::IsAlive(object)) return nullptr;
    auto* p = object->AddComponent<IntervalProcessor>();
    p->interval(interval);
    for (const auto& a : actions) p->AddProcessor(a);
    return p;
}

void IntervalProcessor::OnUpdate() {
    // Asking uses up the run: another caller that gets true from isUpdateTime() delays these
    // actions by an interval.
    if (isUpdateTime()) m_eventProcessors.Invoke();
}

void MonoDestroyTimer::OnEnabled() { m_fDestroyTime = engine::Time::time() + m_fTime; }

void MonoDestroyTimer::OnUpdate() {
    if (!(m_fDestroyTime < engine::Time::time())) return;
    // Disarms the timer so it fires once; OnEnabled arms it again when a deactivated object comes
    // back.
    m_fDestroyTime = std::numeric_limits<double>::max();
    if (m_bDisable) gameObject().SetActive(false);
    else engine::Destroy(&gameObject());
}

} // namespace Tamri
