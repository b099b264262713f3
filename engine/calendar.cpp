/*
 * Turns year, month and day triples into text and back, and leaves month lengths and leap years to
 * std::chrono. Nothing here keeps state. Only ParseYmd checks its date; the others take the fields
 * as given.
 */
#include "engine/calendar.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace avgcost {

CalendarDate Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

CalendarDate AddDays(CalendarDate date, int days) {
  using namespace std::chrono;
  sys_days d = year_month_day{year{date.year}, month{static_cast<unsigned>(date.month)},
                              day{static_cast<unsigned>(date.day)}};
  // Going through a day count carries over month and year ends: 2024/02/28 plus 2 days gives
  // 2024/03/01.
  year_month_day r{d + std::chrono::days{days}};
  return {static_cast<int>(r.year()), static_cast<int>(static_cast<unsigned>(r.month())),
          static_cast<int>(static_cast<unsigned>(r.day()))};
}

std::string FormatYmd(CalendarDate date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", date.year, date.month, date.day);
  return text;
}

std::string FormatYymmdd(CalendarDate date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d", date.year % 100, date.month, date.day);
  return text;
}

std::optional<CalendarDate> ParseYmd(std::string_view text) {
  int parts[3];
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    size_t start = pos;
    long value = 0;
    // The cap of six digits keeps the value from overflowing. A seventh digit stays unread and
    // fails the check for the slash or for the end of the text.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 6)
      value = value * 10 + (text[pos++] - '0');
    if (pos == start) return std::nullopt;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    parts[i] = static_cast<int>(value);
    if (i < 2) {
      if (pos >= text.size() || text[pos] != '/') return std::nullopt;
      ++pos;
    }
  }
  if (pos != text.size()) return std::nullopt;
  using namespace std::chrono;
  year_month_day ymd{year{parts[0]}, month{static_cast<unsigned>(parts[1])}, day{static_cast<unsigned>(parts[2])}};
  // ok() refuses days a month does not have, such as 2023/2/29.
  if (parts[0] < 1 || parts[0] > 9999 || !ymd.ok()) return std::nullopt;
  return CalendarDate{parts[0], parts[1], parts[2]};
}

}  // namespace avgcost
