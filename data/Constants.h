#pragma once
// Time and angle constants shared by the text and date helpers.
// Constants is a namespace so that further groups (such as the weekday text IDs) can live in
// their own headers.
#include <cstdint>

namespace Tamri::Constants {

namespace Time {
inline constexpr int32_t SECONDS_PER_MINUTE = 60;
inline constexpr int32_t MINUTES_PER_HOUR = 60;
inline constexpr int32_t HOURS_PER_DAY = 24;
inline constexpr int32_t DAYS_PER_WEEK = 7;
inline constexpr int32_t SECONDS_PER_HOUR = 3600;
inline constexpr int32_t SECONDS_PER_DAY = 86400;
inline constexpr int32_t SECONDS_PER_WEEK = 604800;
inline constexpr int32_t MINUTES_PER_DAY = 1440;
inline constexpr int32_t MINUTES_PER_WEEK = 10080;
} // namespace Time

namespace Angle {
inline constexpr double ROUND = 360.0;
inline constexpr double HALF_ROUND = 180.0;
} // namespace Angle

} // namespace Tamri::Constants
