/*
 * Works out the date bounds of the time filters from the local clock, and tests sizes and dates
 * against the chosen modes.
 */
#include "search/FilterState.h"

#include <cmath>

namespace morvane {

FilterState FilterState::startingAt(std::time_t now) {
  FilterState f;
  const LocalDateTime t = localDateTimeOf(now);
  const double nowValue = dateTimeValueOf(t);
  f.TodayStart = std::floor(nowValue);
  // Day 0 (1899-12-30) was a Saturday; Monday is 2 days later.
  const double dayOfWeekFromMonday = std::fmod(f.TodayStart - 2 + 7 * 1000, 7);
  f.WeekStart = f.TodayStart - dayOfWeekFromMonday;
  f.MonthStart = dateTimeValueOf({t.year, t.month, 1, 0, 0, 0});
  f.YearStart = dateTimeValueOf({t.year, 1, 1, 0, 0, 0});
  f.RangeFrom = f.YearStart;
  // The custom range starts as the year so far, up to the current moment rather than midnight.
  f.RangeTo = nowValue;
  return f;
}

bool FilterState::passesSize(int64_t s) const {
  switch (SizeSetMode) {
    case 2: return s <= 102400;
    case 3: return s <= 1048576;
    case 4: return s >= 1048576;
    case 5: return s >= 1073741824;
    case 6: return s >= SizeMin && s <= SizeMax;
    default: return true;
  }
}

bool FilterState::passesDateValue(double d) const {
  switch (TimeSetMode) {
    case 2: return d >= TodayStart;
    case 3: return d >= WeekStart;
    case 4: return d >= MonthStart;
    case 5: return d >= YearStart;
    case 6: return d >= RangeFrom && d <= RangeTo;
    default: return true;
  }
}

bool FilterState::passesDosDate(DosDateTime d) const {
  switch (TimeSetMode) {
    // Each bound is converted to a DOS date-time on every call, so each row tested pays for one
    // conversion.
    case 2: return d >= dosDateTimeOfValue(TodayStart);
    case 3: return d >= dosDateTimeOfValue(WeekStart);
    case 4: return d >= dosDateTimeOfValue(MonthStart);
    case 5: return d >= dosDateTimeOfValue(YearStart);
    case 6: return d >= dosDateTimeOfValue(RangeFrom) && d <= dosDateTimeOfValue(RangeTo);
    default: return true;
  }
}

}  // namespace morvane
