#pragma once
// Weekday text IDs of the localisation table.
#include <string>

#include "engine/DateTime.h"

namespace Tamri::Constants::Text {

inline constexpr const char* SUN = "TXT_SUN";
inline constexpr const char* MON = "TXT_MON";
inline constexpr const char* TUE = "TXT_TUE";
inline constexpr const char* WED = "TXT_WED";
inline constexpr const char* THU = "TXT_THU";
inline constexpr const char* FRI = "TXT_FRI";
inline constexpr const char* SAT = "TXT_SAT";

inline constexpr const char* Sunday = "TXT_SUNDAY";
inline constexpr const char* Monday = "TXT_MONDAY";
inline constexpr const char* Tuesday = "TXT_TUESDAY";
inline constexpr const char* Wednesday = "TXT_WEDNESDAY";
inline constexpr const char* Thursday = "TXT_THURSDAY";
inline constexpr const char* Friday = "TXT_FRIDAY";
inline constexpr const char* Saturday = "TXT_SATURDAY";

// The short ID of a weekday ("TXT_SUN" ...); the empty text outside the week.
std::string GetDayShort(engine::DayOfWeek day);
// The full ID of a weekday ("TXT_SUNDAY" ...); the empty text outside the week.
std::string GetDay(engine::DayOfWeek day);

} // namespace Tamri::Constants::Text
