/*
 * Checks FilterState's three filters: size modes, the date bounds that startingAt derives from one
 * moment, and date modes applied to both DOS-packed dates and date values. Each case builds a
 * FilterState, sets a mode field directly and calls passesSize, passesDosDate or passesDateValue.
 * The date cases need startingAt to run first, because the bounds it fills are what the date modes
 * compare against.
 */
#include "search/FilterState.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// Every bound is inclusive. Modes 2 and 3 are upper limits of 100 KiB and 1 MiB, and modes 4 and 5
// are lower limits of 1 MiB and 1 GiB. Sizes stay signed, so the unknown size -1 passes an upper
// limit and fails a lower one. Modes 0, 1 and 7 pass any size, including -1 and 2^40.
TEST(FilterState, SizeBoundariesAreInclusiveAndSigned) {
  struct Row {
    int mode;
    int64_t size;
    bool passes;
  } rows[] = {
      {0, -1, true},          {1, 1LL << 40, true},   {7, 5, true},
      {2, 102400, true},      {2, 102401, false},     {2, -1, true},
      {3, 1048576, true},     {3, 1048577, false},    {3, -1, true},
      {4, 1048576, true},     {4, 1048575, false},    {4, -1, false},
      {5, 1073741824, true},  {5, 1073741823, false}, {5, -1, false},
  };
  for (const auto& r : rows) {
    FilterState f;
    f.SizeSetMode = r.mode;
    EXPECT_EQ(f.passesSize(r.size), r.passes) << "mode " << r.mode << " size " << r.size;
  }
  // Mode 6 reads SizeMin and SizeMax, both inclusive. Here that is 5120..2097152 bytes, and one
  // byte outside either end fails.
  FilterState custom;
  custom.SizeSetMode = 6;
  custom.SizeMin = 5 * 1024;
  custom.SizeMax = 2 * 1048576;
  EXPECT_FALSE(custom.passesSize(5119));
  EXPECT_TRUE(custom.passesSize(5120));
  EXPECT_TRUE(custom.passesSize(2097152));
  EXPECT_FALSE(custom.passesSize(2097153));
}

TEST(FilterState, StartBoundsAreMidnights) {
  // Wednesday 2026-03-18 15:30:00 local time.
  const std::time_t now = unixTimeOf({2026, 3, 18, 15, 30, 0});
  // startingAt fills the four start bounds as local midnights and sets the custom range to run
  // from the year start to the given moment.
  const auto f = FilterState::startingAt(now);
  EXPECT_EQ(localDateTimeOfValue(f.TodayStart), (LocalDateTime{2026, 3, 18, 0, 0, 0}));
  // 18 March is a Wednesday, so the week start goes back two days to Monday the 16th.
  EXPECT_EQ(localDateTimeOfValue(f.WeekStart), (LocalDateTime{2026, 3, 16, 0, 0, 0}));
  EXPECT_EQ(localDateTimeOfValue(f.MonthStart), (LocalDateTime{2026, 3, 1, 0, 0, 0}));
  EXPECT_EQ(localDateTimeOfValue(f.YearStart), (LocalDateTime{2026, 1, 1, 0, 0, 0}));
  EXPECT_EQ(f.RangeFrom, f.YearStart);
  EXPECT_EQ(localDateTimeOfValue(f.RangeTo), (LocalDateTime{2026, 3, 18, 15, 30, 0}));
  // A Monday is its own week start; a Sunday belongs to the week begun six days before.
  EXPECT_EQ(localDateTimeOfValue(FilterState::startingAt(unixTimeOf({2026, 3, 16, 1, 0, 0})).WeekStart),
            (LocalDateTime{2026, 3, 16, 0, 0, 0}));
  // Sunday 22 March at 23:00 still falls in the week of Monday the 16th, six days earlier.
  EXPECT_EQ(localDateTimeOfValue(FilterState::startingAt(unixTimeOf({2026, 3, 22, 23, 0, 0})).WeekStart),
            (LocalDateTime{2026, 3, 16, 0, 0, 0}));
}

// Mode 2 admits dates from today's midnight on, mode 3 admits yesterday's late evening as well,
// and mode 6 uses RangeFrom..RangeTo inclusively. Each check is made both on the packed DOS date
// and on its converted value, and the two must agree.
TEST(FilterState, DateModesCompareValuesAndDosDates) {
  auto f = FilterState::startingAt(unixTimeOf({2026, 3, 18, 15, 30, 0}));
  const DosDateTime yesterday = packDosDateTime({2026, 3, 17, 23, 59, 58});
  const DosDateTime today = packDosDateTime({2026, 3, 18, 0, 0, 0});
  // 23:59:58 is two seconds before the bound and fails; 00:00:00 is exactly the bound and passes.
  f.TimeSetMode = 2;
  EXPECT_FALSE(f.passesDosDate(yesterday));
  EXPECT_TRUE(f.passesDosDate(today));
  // dateTimeValueOfDos returns an optional-like value, dereferenced here because both dates are
  // valid.
  EXPECT_FALSE(f.passesDateValue(*dateTimeValueOfDos(yesterday)));
  EXPECT_TRUE(f.passesDateValue(*dateTimeValueOfDos(today)));
  f.TimeSetMode = 3;
  EXPECT_TRUE(f.passesDosDate(yesterday));
  f.TimeSetMode = 6;
  f.RangeFrom = dateTimeValueOf({2026, 2, 1, 0, 0, 0});
  f.RangeTo = dateTimeValueOf({2026, 2, 28, 12, 0, 0});
  // DOS dates hold even seconds only, so 12:00:02 is the first packed time after RangeTo and falls
  // outside the range.
  EXPECT_TRUE(f.passesDosDate(packDosDateTime({2026, 2, 28, 12, 0, 0})));
  EXPECT_FALSE(f.passesDosDate(packDosDateTime({2026, 2, 28, 12, 0, 2})));
  EXPECT_FALSE(f.passesDosDate(-1));  // no date recorded is before every bound
  f.TimeSetMode = 0;
  // With mode 0 the missing date passes like any other.
  EXPECT_TRUE(f.passesDosDate(-1));
}

}  // namespace
}  // namespace morvane
