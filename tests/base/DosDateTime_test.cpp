/*
 * Checks packing and unpacking of DOS date-time values. From high to low, a 32-bit signed value
 * holds seven bits of year since 1980, then four of month, five of day, five of hour, six of
 * minute and five of halved seconds. Dates that cannot be packed or do not exist come out as 0,
 * and odd seconds round down. The packed value also converts to and from a day count, and to and
 * from Unix time in local time.
 */
#include "base/DosDateTime.h"

#include <gtest/gtest.h>

#include <random>

namespace morvane {
namespace {

TEST(DosDateTime, PackingTable) {
  struct Row {
    LocalDateTime t;
    DosDateTime expected;
  } rows[] = {
      {{1980, 1, 1, 0, 0, 0}, 0x00210000},
      {{2012, 3, 4, 13, 14, 30}, (32 << 25) | (3 << 21) | (4 << 16) | (13 << 11) | (14 << 5) | 15},
      {{2012, 3, 4, 13, 14, 31}, (32 << 25) | (3 << 21) | (4 << 16) | (13 << 11) | (14 << 5) | 15},
      // Years after 2043 set the sign bit: the value is written as a negative number.
      {{2107, 12, 31, 23, 59, 58}, static_cast<DosDateTime>(0xFF9FBF7Du)},
      {{1979, 12, 31, 23, 59, 59}, 0},
      {{2108, 1, 1, 0, 0, 0}, 0},
      {{2021, 2, 29, 0, 0, 0}, 0},
      {{2020, 2, 29, 0, 0, 0}, static_cast<DosDateTime>((40u << 25) | (2u << 21) | (29u << 16))},
      {{2020, 13, 1, 0, 0, 0}, 0},
      {{2020, 1, 1, 24, 0, 0}, 0},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(packDosDateTime(r.t), r.expected) << r.t.year << "-" << r.t.month << "-" << r.t.day;
    // 2044 is year offset 64, which lands in the top bit of the 32-bit value.
    EXPECT_LT(packDosDateTime({2044, 1, 1, 0, 0, 0}), 0);
  }
}

TEST(DosDateTime, InvalidValuesAreRejected) {
  const DosDateTime invalid[] = {
      0,                                                    // month 0, day 0
      (1 << 21) | (0 << 16),                                // day 0
      (13 << 21) | (1 << 16),                               // month 13
      (2 << 21) | (30 << 16),                               // 30 February
      (1 << 21) | (1 << 16) | (24 << 11),                   // hour 24
      (1 << 21) | (1 << 16) | (60 << 5),                    // minute 60
      (1 << 21) | (1 << 16) | 30,                           // 60 seconds
  };
  for (DosDateTime v : invalid) EXPECT_FALSE(unpackDosDateTime(v)) << v;
}

// The quick check the name search makes agrees with unpacking: every date half (each year,
// month and day field, leap years included) with a few times, and every time half with a few
// dates.
TEST(DosDateTime, QuickValidityCheckAgreesWithUnpacking) {
  // Time halves: midnight, 23:59:58, and the first out-of-range hour, minute and seconds field.
  const uint32_t times[] = {0, (23u << 11) | (59u << 5) | 29, 24u << 11, 60u << 5, 30};
  // Date halves: 1 January 1980, 29 February in 1980 and in 2000 (leap years at offsets 0 and 20),
  // 30 February, and all zero.
  const uint32_t dates[] = {(1u << 5) | 1, (2u << 5) | 29, (20u << 9) | (2u << 5) | 29, (2u << 5) | 30, 0};
  // Pairs all 65536 date halves with each time half, then all time halves with each date half.
  for (uint32_t high = 0; high <= 0xFFFF; ++high)
    for (uint32_t low : times) {
      const auto v = static_cast<DosDateTime>((high << 16) | low);
      ASSERT_EQ(isValidDosDateTime(v), unpackDosDateTime(v).has_value()) << std::hex << v;
    }
  for (uint32_t low = 0; low <= 0xFFFF; ++low)
    for (uint32_t high : dates) {
      const auto v = static_cast<DosDateTime>((high << 16) | low);
      ASSERT_EQ(isValidDosDateTime(v), unpackDosDateTime(v).has_value()) << std::hex << v;
    }
}

TEST(DosDateTime, RoundTripsEveryValidValue) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> year(1980, 2107), month(1, 12), day(1, 31), hour(0, 23),
      minute(0, 59), second(0, 29);
  int checked = 0;
  while (checked < 2000) {
    // Seconds are drawn even, since odd ones round down when packed and would not compare equal
    // after unpacking.
    LocalDateTime t{year(rng), month(rng), day(rng), hour(rng), minute(rng), second(rng) * 2};
    DosDateTime v = packDosDateTime(t);
    if (v == 0) continue;  // 31 April and such
    ++checked;
    auto back = unpackDosDateTime(v);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, t);
    auto value = dateTimeValueOfDos(v);
    ASSERT_TRUE(value);
    EXPECT_EQ(dosDateTimeOfValue(*value), v);
  }
}

TEST(DosDateTime, DateTimeValueCountsDaysFrom1899) {
  // Day 0 is 30 December 1899 and the fraction is the time of day, so 12:00 adds 0.5 and 06:00
  // adds 0.25.
  EXPECT_DOUBLE_EQ(dateTimeValueOf({1899, 12, 30, 0, 0, 0}), 0.0);
  EXPECT_DOUBLE_EQ(dateTimeValueOf({1980, 1, 1, 12, 0, 0}), 29221.5);
  EXPECT_DOUBLE_EQ(dateTimeValueOf({2000, 1, 1, 6, 0, 0}), 36526.25);
  EXPECT_EQ(localDateTimeOfValue(36526.25), (LocalDateTime{2000, 1, 1, 6, 0, 0}));
  // Values outside the packable range give 0 rather than a wrapped value.
  EXPECT_EQ(dosDateTimeOfValue(1e300), 0);
  EXPECT_EQ(dosDateTimeOfValue(-5), 0);
}

TEST(DosDateTime, UnixTimeRoundTripInLocalTime) {
  std::time_t t = 1700000000;  // 2023-11-14
  auto local = localDateTimeOf(t);
  EXPECT_EQ(unixTimeOf(local), t);
  auto v = dosDateTimeOf(t);
  auto back = unpackDosDateTime(v);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->year, 2023);
  // Only the seconds lose precision, truncated to an even number.
  EXPECT_EQ(back->second, local.second / 2 * 2);
}

}  // namespace
}  // namespace morvane
