#pragma once
// A cloud-saved point counter that refills itself: one point per cool time, up to a maximum,
// counted from the moment the points fell below the maximum (energy-like allowances). The points
// are a cloud int under the key, the start of the current refill period a cloud date under the
// key + "_DATE". The owner calls Update once a frame; it publishes the seconds to the next point.
// Times come from the server-corrected clock (TimeManager::Now); with argValidateTime, refilling
// waits while the server time is expired. Main thread only.
#include <cfloat>
#include <string>

#include "data/CloudValue.h"
#include "engine/DateTime.h"
#include "framework/ObservableTypes.h"

namespace Tamri {

class CloudGenPoint {
public:
    static constexpr const char* POSTFIX_DATE_KEY = "_DATE";

    CloudGenPoint(const std::string& argKey, int argMaxValue, float argCoolTime, bool argValidateTime);

    int32_t point() const { return m_iPoint.value(); }
    ObEncInt& pointObserver() noexcept { return m_iPoint.observer(); }
    float remainTime() const noexcept { return m_fPointGenRemainTime; }
    ObInt& remainSeconds() noexcept { return m_iPointGenRemainTime; }
    // The start of the current refill period.
    engine::DateTime pointGenStart() const { return m_datePointGenStart.value(); }

    // False for argPoint <= 0 or more than there are; else uses them (the local copy at once).
    bool UsePoint(int argPoint);
    // False for argPoint <= 0; else adds them, without a cap at the maximum.
    bool AddPoint(int argPoint);
    // The refill step.
    void Update();

private:
    CloudObEncInt m_iPoint;
    CloudValueDateTime m_datePointGenStart;
    int m_iMaxPoint;
    float m_fCooltime;
    bool m_bValidateTime;
    float m_fPointGenRemainTime = FLT_MAX;
    ObInt m_iPointGenRemainTime{0};
};

} // namespace Tamri
