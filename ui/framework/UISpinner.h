#pragma once
// Reward spinners that stop on a chosen item after an evenly slowing run: a wheel that turns and
// a highlight that steps from item to item. Spin(i) lands exactly on item i after
// m_iMinSpinRound whole rounds; a new Spin during a spin starts again and the first spin's
// callback never runs.
#include <cmath>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "data/SoundObject.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "engine/audio/Audio.h"
#include "framework/CachedMonoBehaviour.h"
#include "framework/EventEx.h"
#include "framework/MonoCoroutine.h"
#include "framework/UtilPhysics.h"

namespace Tamri {

namespace detail {
// Motion that slows evenly from 2D/T - v to v and covers exactly D at T: the acceleration is
// taken negative, and the distance after t is s t - a t^2 / 2.
struct SpinMotion {
    float accel = 0, startSpeed = 0;
    SpinMotion(float distance, float duration, float speed)
        : accel(-UtilPhysics::GetAccel(speed, duration, distance)),
          startSpeed(UtilPhysics::GetAccelSpeed(duration, accel, distance)) {}
};
} // namespace detail

class UIRotationalSpinItem : public CachedMonoBehaviour {
public:
    virtual void Initialize(int32_t newIndex, float newRotUnit) {
        transform().SetLocalEulerAngles(glm::vec3(0.f, 0.f, -(static_cast<float>(newIndex) * newRotUnit)));
    }
};

class UISequentialSpinItem : public engine::Component {
public:
    engine::Ref<engine::GameObject> m_objSelected;
    engine::Ref<engine::GameObject> m_objRewarded;
    virtual void SetRewarded(bool on) {
        if (auto* o = m_objRewarded.get()) o->SetActive(on);
    }
    virtual void SetSelected(bool on) {
        if (auto* o = m_objSelected.get()) o->SetActive(on);
    }
};

template<class T> class UIRotationalSpinner : public MonoCoroutine {
public:
    std::vector<engine::Ref<T>> m_lstItems;
    engine::Ref<engine::GameObject> m_transSpinner;
    int32_t m_iMinSpinRound = 20;
    float m_fSpinDuration = 3.f;
    float m_fSpinSpeed = 1.f;
    bool m_bUnscaledTime = false;

    float currentTime() const {
        return static_cast<float>(m_bUnscaledTime ? engine::Time::unscaledTime() : engine::Time::time());
    }
    // The wheel's angle set last, in degrees (not wrapped).
    float currentAngle() const { return m_fAngle; }

    void Spin(int32_t iFinalIndex, EventEx::On<> onFinished) {
        StopCo(false);
        const int32_t count = static_cast<int32_t>(m_lstItems.size());
        StartCo(CoSpin(m_lstItems, m_fSpinDuration, m_fSpinSpeed, iFinalIndex + m_iMinSpinRound * count, onFinished));
    }

    // The distance of the motion after `time` (degrees).
    float GetSpinDistance(float time, float accel, float startSpeed) const {
        return UtilPhysics::GetAccelDistance(time, accel, startSpeed);
    }

    // Turns the wheel of `items` over iSpinCount item angles in `duration` seconds, ending at
    // `speed`, then calls onFinished.
    engine::Routine CoSpin(std::vector<engine::Ref<T>> items, float duration, float speed, int32_t iSpinCount,
                           EventEx::On<> onFinished) {
        const int32_t itemCount = static_cast<int32_t>(items.size());
        if (itemCount <= 1) {
            if (onFinished) onFinished.Invoke();
            co_return;
        }
        const float unit = 360.f / static_cast<float>(itemCount);
        const float distance = unit * static_cast<float>(iSpinCount);
        if (duration > 0.f) {
            const float start = currentTime(), end = start + duration;
            const detail::SpinMotion motion(distance, duration, speed);
            while (end > currentTime()) {
                SetAngle(GetSpinDistance(currentTime() - start, motion.accel, motion.startSpeed));
                co_yield nullptr;
            }
        }
        SetAngle(distance);
        if (onFinished) onFinished.Invoke();
    }

private:
    void SetAngle(float degrees) {
        m_fAngle = degrees;
        if (auto* go = m_transSpinner.get()) go->transform().SetLocalEulerAngles(glm::vec3(0.f, 0.f, degrees));
    }
    float m_fAngle = 0.f;
};

template<class T> class UISequentialSpinner : public MonoCoroutine {
public:
    std::vector<engine::Ref<T>> m_lstItems;
    int32_t m_iMinSpinRound = 20;
    float m_fSpinDuration = 3.f;
    float m_fSpinSpeed = 1.f;
    bool m_bUnscaledTime = false;
    engine::Ref<SoundObject> m_soundObject;
    std::shared_ptr<engine::AudioClip> m_audioSelected;
    std::shared_ptr<engine::AudioClip> m_audioRewarded;

    float currentTime() const {
        return static_cast<float>(m_bUnscaledTime ? engine::Time::unscaledTime() : engine::Time::time());
    }
    int32_t currentIndex() const { return m_iCurrent; }

    void Spin(int32_t iFinalIndex, EventEx::On<> onFinished) {
        StopCo(false);
        const int32_t count = static_cast<int32_t>(m_lstItems.size());
        StartCo(CoSpin(m_lstItems, m_fSpinDuration, m_fSpinSpeed, iFinalIndex + m_iMinSpinRound * count, onFinished));
    }

    void PlaySound(const std::shared_ptr<engine::AudioClip>& clip) {
        if (auto* so = m_soundObject.get(); so && clip) so->PlayOnce(clip);
    }

    // The steps of the motion after `time`, floored.
    int32_t GetSpinDistance(float time, float accel, float startSpeed) const {
        return static_cast<int32_t>(std::floor(UtilPhysics::GetAccelDistance(time, accel, startSpeed)));
    }

    // Steps the highlight over `items` iSpinCount times in `duration` seconds, ending at `speed`,
    // then rewards the item it stops on and calls onFinished.
    engine::Routine CoSpin(std::vector<engine::Ref<T>> items, float duration, float speed, int32_t iSpinCount,
                           EventEx::On<> onFinished) {
        const int32_t count = static_cast<int32_t>(items.size());
        if (count == 0) co_return;
        m_iCurrent = 0;
        if (duration > 0.f) {
            const float start = currentTime(), end = start + duration;
            const detail::SpinMotion motion(static_cast<float>(iSpinCount), duration, speed);
            int64_t reached = 0;
            while (end > currentTime()) {
                const int64_t n = std::llabs(
                    static_cast<long long>(GetSpinDistance(currentTime() - start, motion.accel, motion.startSpeed)));
                if (n > reached) {
                    reached = n;
                    Select(items, m_iCurrent, false);
                    m_iCurrent = static_cast<int32_t>(n % count);
                    Select(items, m_iCurrent, true);
                    PlaySound(m_audioSelected);
                }
                co_yield nullptr;
            }
        }
        Select(items, m_iCurrent, false);
        m_iCurrent = ((iSpinCount % count) + count) % count;
        if (T* item = items[static_cast<size_t>(m_iCurrent)].get()) item->SetRewarded(true);
        PlaySound(m_audioRewarded);
        if (onFinished) onFinished.Invoke();
    }

private:
    static void Select(const std::vector<engine::Ref<T>>& items, int32_t index, bool on) {
        if (index >= 0 && index < static_cast<int32_t>(items.size()))
            if (T* item = items[static_cast<size_t>(index)].get()) item->SetSelected(on);
    }
    int32_t m_iCurrent = 0;
};

} // namespace Tamri
