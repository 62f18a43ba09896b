/*
 * Maps a weekday to the ID of its short or full name in the localisation table. Callers get an ID
 * and still have to look up the text.
 */
#include "data/ConstantsText.h"

namespace Tamri::Constants::Text {

std::string GetDayShort(engine::DayOfWeek day) {
    switch (day) {
    case engine::DayOfWeek::Sunday: return SUN;
    case engine::DayOfWeek::Monday: return MON;
    case engine::DayOfWeek::Tuesday: return TUE;
    case engine::DayOfWeek::Wednesday: return WED;
    case engine::DayOfWeek::Thursday: return THU;
    case engine::DayOfWeek::Friday: return FRI;
    case engine::DayOfWeek::Saturday: return SAT;
    }
    // Reached only by a value cast from outside the seven enumerators, as each of them returns
    // above.
    return {};
}

std::string GetDay(engine::DayOfWeek day) {
    switch (day) {
    case engine::DayOfWeek::Sunday: return Sunday;
    case engine::DayOfWeek::Monday: return Monday;
    case engine::DayOfWeek::Tuesday: return Tuesday;
    case engine::DayOfWeek::Wednesday: return Wednesday;
    case engine::DayOfWeek::Thursday: return Thursday;
    case engine::DayOfWeek::Friday: return Friday;
    case engine::DayOfWeek::Saturday: return Saturday;
    }
    // As in GetDayShort, no weekday gets here.
    return {};
}

} // namespace Tamri::Constants::Text
