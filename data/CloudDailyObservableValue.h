#pragma once
// A daily cloud value: an observable cloud value that falls back to its default once a day, for
// daily allowances such as a number of rewarded videos per day. It keeps the time of its last
// change as a second cloud value under its key + "_DATE" (the highest wins), and publishes as
// observable whole seconds the time left until the next daily reset (midnight, UTC) and, with a
// cool-down, the cool-down left after the last change.
//
//     CloudDailyObEncInt videos("DAILY_VIDEO", PersistenceType::Latest, 5, 5,
//                               EventEx::Check<engine::DateTime>(&TimeManager::Now), 60.f);
//     videos.Update();                      // once a frame by the owner
//     videos.SetValue(videos.value() - 1);  // one used; the change time is stamped
//
// The owner chooses the clock (the timer); without one the date is the minimum date. Until a load
// the change date is the minimum date, so the first update resets the value to its default and
// writes both local copies. Main thread only.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "data/CloudValue.h"
#include "data/DateTimeExtensions.h"
#include "data/EncryptPrefs.h"
#include "engine/DateTime.h"
#include "framework/EventEx.h"
#include "framework/ObservableTypes.h"
#include "platform/GamesService.h"

namespace Tamri {

template<class T, class TOb, class TCloud>
class CloudDailyObservableValue : public CloudObservableValue<T, TOb, TCloud> {
    using Base = CloudObservableValue<T, TOb, TCloud>;

public:
    static constexpr const char* POSTFIX_DATE_KEY = "_DATE";
    using Timer = EventEx::Check<engine::DateTime>;

    T value() const override { return Base::value(); }
    // Sets the observable (observers hear a change only) and stamps the change date, also when
    // the value stays the same.
    void value(T newValue) override {
        if (!m_bPulling) m_localDateTime = now();
        Base::value(std::move(newValue));
    }

    engine::DateTime now() const { return m_timer.Call(); }
    float remainInitSec() const noexcept { return m_fRemainInitSec; }
    float remainCoolSec() const noexcept { return m_fRemainCoolSec; }
    ObEncInt& observerRemainInit() noexcept { return m_iRemainInitSec; }
    ObEncInt& observerRemainCool() noexcept { return m_iRemainCoolSec; }
    const engine::DateTime& lastChanged() const noexcept { return m_localDateTime; }
    const std::shared_ptr<platform::CloudPrefDate>& cloudDatePreference() const noexcept { return m_cloudDateTime; }

    // The update steps: the daily reset, then the cool-down when there is one.
    void Update() { m_updater.Call(); }

    void CommitCloud() override {
        Base::CommitCloud();
        if (m_cloudDateTime) m_cloudDateTime->value(m_localDateTime.Ticks());
    }
    void PullCloud() override {
        if (m_cloudDateTime) m_localDateTime = engine::DateTime(m_cloudDateTime->value());
        Pulling guard(*this);
        Base::PullCloud();
    }
    void PushLocal() override {
        Base::PushLocal();
        if (m_cloudDateTime) EncryptPrefs::SetLong(m_cloudDateTime->key(), m_localDateTime.Ticks());
    }
    void PullLocal() override {
        Stored<int64_t> date;
        if (m_cloudDateTime) {
            date = EncryptPrefs::ReadLong(m_cloudDateTime->key());
            m_localDateTime = engine::DateTime(date.Or(m_cloudDateTime->defaultValue()));
        }
        Pulling guard(*this);
        Base::PullLocal();
        // As for the value: a damaged date waits, unwritten, for the snapshot's.
        if (m_cloudDateTime) this->PulledCopy(*m_cloudDateTime, date);
    }

    // The daily part of the set-up: the date preference. The concrete form adds its own.
    void Initialize(const std::string& key, PersistenceType /*rule*/, T /*newValue*/, T /*defaultValue*/) override {
        const int64_t minTicks = engine::DateTime::MinValue().Ticks();
        m_cloudDateTime = platform::GamesService::Instance().CreateDate(
            key + POSTFIX_DATE_KEY, ToServiceRule(PersistenceType::Highest), minTicks, minTicks);
    }

protected:
    CloudDailyObservableValue(Timer timer, float cooltime)
        : m_localDateTime(engine::DateTime::MinValue()),
          m_iRemainInitSec(0),
          m_iRemainCoolSec(0),
          m_fCooltime(cooltime) {
        m_timer.Set(std::move(timer));
        m_updater.Add(EventEx::Bind<&CloudDailyObservableValue::UpdateDailyReset>(this));
        if (cooltime > 0.f) m_updater.Add(EventEx::Bind<&CloudDailyObservableValue::UpdateCooltime>(this));
    }

private:
    struct Pulling {
        explicit Pulling(CloudDailyObservableValue& v) : self(v), was(v.m_bPulling) { v.m_bPulling = true; }
        ~Pulling() { self.m_bPulling = was; }
        CloudDailyObservableValue& self;
        bool was;
    };

    static int32_t WholeSeconds(float seconds) {
        const double up = std::ceil(static_cast<double>(seconds));
        if (!(up > 0.0)) return 0;
        return up >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(up);
    }

    void UpdateDailyReset() {
        const engine::DateTime n = now();
        m_fRemainInitSec = DateTimeExtensions::RemainSecondsUntilTomorrow(n);
        m_iRemainInitSec.Value(WholeSeconds(m_fRemainInitSec));
        if (DateTimeExtensions::HasDayPassed(m_localDateTime, n)) this->SetValue(this->defaultValue());
    }

    void UpdateCooltime() {
        if (!(value() < this->defaultValue())) return;
        const engine::DateTime until = m_localDateTime + engine::TimeSpan::FromSeconds(m_fCooltime);
        m_fRemainCoolSec = DateTimeExtensions::RemainSeconds(now(), until);
        m_iRemainCoolSec.Value(WholeSeconds(m_fRemainCoolSec));
    }

    std::shared_ptr<platform::CloudPrefDate> m_cloudDateTime;
    engine::DateTime m_localDateTime;
    ObEncInt m_iRemainInitSec;
    ObEncInt m_iRemainCoolSec;
    float m_fCooltime = 0.f;
    float m_fRemainInitSec = 0.f;
    float m_fRemainCoolSec = 0.f;
    EventEx::TypeCheck<engine::DateTime> m_timer;
    EventEx::Type<> m_updater;
    bool m_bPulling = false;
};

// The int form.
class CloudDailyObEncInt final : public CloudDailyObservableValue<int32_t, ObEncInt, platform::CloudPrefInt> {
public:
    CloudDailyObEncInt(std::string key, PersistenceType rule, int32_t value, int32_t defaultValue, Timer timer,
                       float cooltime);
    ~CloudDailyObEncInt() override;
    void Initialize(const std::string& key, PersistenceType rule, int32_t value, int32_t defaultValue) override;
    bool HasLocal() const override;
};

} // namespace Tamri
