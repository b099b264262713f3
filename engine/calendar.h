#pragma once
// Calendar dates in the suite's text forms.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace avgcost {

struct CalendarDate {
  int year = 2000;
  int month = 1;
  int day = 1;
};

using Clock = std::function<CalendarDate()>;
CalendarDate Today();  // the computer's local date

CalendarDate AddDays(CalendarDate date, int days);
std::string FormatYmd(CalendarDate date);     // "yyyy/mm/dd"
std::string FormatYymmdd(CalendarDate date);  // "yymmdd"

// Reads "y/m/d" as the edit mask holds it (blanks allowed around the
// parts); nothing when it is not a real calendar date.
std::optional<CalendarDate> ParseYmd(std::string_view text);

}  // namespace avgcost
