/*
 * Spends, adds and refills points, keeping the count and the refill start as two stored values.
 * UsePoint stamps the start when the count drops below the maximum, and Update turns the time
 * elapsed since then into points. AddPoint leaves the start alone.
 */
#include "data/CloudGenPoint.h"

#include <algorithm>
#include <cmath>

#include "framework/TimeManager.h"

namespace Tamri {

CloudGenPoint::CloudGenPoint(const std::string& argKey, int argMaxValue, float argCoolTime, bool argValidateTime)
    : m_iPoint(argKey, PersistenceType::Latest, 0, 0),
      m_datePointGenStart(argKey + POSTFIX_DATE_KEY, PersistenceType::Highest, engine::DateTime::MinValue(),
                          engine::DateTime::MinValue()),
      m_iMaxPoint(argMaxValue),
      m_fCooltime(argCoolTime),
      m_bValidateTime(argValidateTime) {}

bool CloudGenPoint::UsePoint(int argPoint) {
    if (argPoint <= 0) return false;
    const int32_t before = point();
    if (before < argPoint) return false;
    m_iPoint.SetValue(before - argPoint);
    // Only the crossing starts the clock: with a maximum of 5, going from 5 to 4 stamps now, while
    // 4 to 3 keeps the running period.
    if (before >= m_iMaxPoint && point() < m_iMaxPoint) m_datePointGenStart.SetValue(TimeManager::Now());
    return true;
}

bool CloudGenPoint::AddPoint(int argPoint) {
    if (argPoint <= 0) return false;
    // Summed in 64 bits, as an int32 sum could overflow before the limit applies.
    const int64_t sum = static_cast<int64_t>(point()) + argPoint;
    m_iPoint.SetValue(static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX)));
    return true;
}

void CloudGenPoint::Update() {
    const int32_t p = point();
    if (p >= m_iMaxPoint) {
        m_fPointGenRemainTime = 0.f;
        m_iPointGenRemainTime.Value(0);
        return;
    }
    const engine::DateTime now = TimeManager::Now();
    double e = (now - m_datePointGenStart.value()).TotalSeconds();
    const double cool = m_fCooltime;

    // While refilling is held back the start stays put, so the time waited still counts
    // afterwards.
    if (!(m_bValidateTime && TimeManager::isExpiredServerTime())) {
        // k can be astronomically large when the start lies far in the past (the minimum date
        // before a load): it is counted in double and limited to the points missing.
        const double k = cool > 0.0 ? std::floor(e / cool) : static_cast<double>(m_iMaxPoint - p);
        if (k > 0.0) {
            const double missing = static_cast<double>(m_iMaxPoint) - p;
            m_iPoint.SetValue(static_cast<int32_t>(p + std::min(k, missing)));
            m_datePointGenStart.SetValue(now);
            if (cool > 0.0) e -= k * cool;
        }
    }
    // A clock behind the start makes e negative and gives the full cool time; the inner max keeps
    // the bounds ordered when cool is negative.
    const double r = std::clamp(cool - e, 0.0, std::max(cool, 0.0));
    m_fPointGenRemainTime = static_cast<float>(r);
    m_iPointGenRemainTime.Value(static_cast<int>(std::ceil(static_cast<float>(r))));
}

} // namespace Tamri
