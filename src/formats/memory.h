// Dates of the memory file listing: day numbers (Julian days) as calendar
// dates and weekdays.
#pragma once
#include <string>

namespace vexo {

/// The date of a day number as "%2d %s %4d%s" (day, month name, year, era:
/// " A.D." or " B.C." for years below 1000).  Empty when the day number gives
/// no calendar month, and for day numbers below -1, too large for the integer
/// steps, or not finite.
std::string FormatDayNumber(double dayNumber);

/// The calendar date of a day number; false where FormatDayNumber gives
/// none.  Years before the era are 0, -1, ... (astronomical numbering).
bool CalendarDate(double dayNumber, int& year, int& month, int& day);

/// "YYYY-MM-DD" of a date of the years 0 to 9999, each part zero-padded.
std::string IsoDateText(int year, int month, int day);

/// "Sun" to "Sat" for a day number; empty where FormatDayNumber has no range.
std::string WeekdayName(double dayNumber);

}  // namespace vexo
