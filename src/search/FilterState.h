#pragma once

#include "base/DosDateTime.h"

#include <cstdint>
#include <ctime>

namespace morvane {

// The size and date filters applied while rows are produced. Mode values: 0 or 1 any;
// size 2 at most 102400 bytes, 3 at most 1048576, 4 at least 1048576, 5 at least 1073741824,
// 6 SizeMin..SizeMax; date 2 from TodayStart, 3 WeekStart, 4 MonthStart, 5 YearStart,
// 6 RangeFrom..RangeTo. Any other value filters nothing. Dates are date-time values (days
// since 1899-12-30).
struct FilterState {
  int SizeSetMode = 0;
  int64_t SizeMin = 10;
  int64_t SizeMax = 10LL * 1073741824;
  int TimeSetMode = 0;
  double TodayStart = 0, WeekStart = 0, MonthStart = 0, YearStart = 0;
  double RangeFrom = 0, RangeTo = 0;

  // Bounds as of `now` (local time): midnight today, of this week's Monday, of the first of the
  // month and of 1 January; the custom range from YearStart to `now`.
  static FilterState startingAt(std::time_t now);

  bool passesSize(int64_t size) const;
  // Name rows compare date-time values.
  bool passesDateValue(double dateValue) const;
  // True when no date filter is set: every date passes.
  bool anyDate() const { return TimeSetMode < 2 || TimeSetMode > 6; }
  // Content rows compare DOS date-times as signed 32-bit numbers.
  bool passesDosDate(DosDateTime date) const;
};

}  // namespace morvane
