#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace morvane {

// The 32-bit FAT packing of a local date and time (bits 31-25 year - 1980, 24-21 month,
// 20-16 day, 15-11 hour, 10-5 minute, 4-0 seconds / 2), kept as a signed 32-bit integer as it
// is written in text. Years after 2043 set bit 31, so those values are negative.
using DosDateTime = int32_t;

// Broken-down local date and time, seconds exact.
struct LocalDateTime {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const LocalDateTime&) const = default;
};

// 0 when the year is outside 1980..2107 or a field is out of range. Odd seconds round down.
DosDateTime packDosDateTime(const LocalDateTime& t);
// nullopt for values that do not hold a valid date and time (month 0, 31 February, hour 24...).
std::optional<LocalDateTime> unpackDosDateTime(DosDateTime value);
// Whether unpackDosDateTime gives a date and time, without making it (a name search asks this
// of every row).
inline bool isValidDosDateTime(DosDateTime value) {
  const auto v = static_cast<uint32_t>(value);
  const uint32_t year = (v >> 25) + 1980, month = (v >> 21) & 0xF, day = (v >> 16) & 0x1F;
  if (((v >> 11) & 0x1F) > 23 || ((v >> 5) & 0x3F) > 59 || (v & 0x1F) > 29) return false;
  if (month < 1 || month > 12 || day < 1) return false;
  if (day <= 28) return true;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  constexpr uint8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return day <= (month == 2 && leap ? 29u : kDays[month - 1]);
}

// The local date and time of a Unix time.
LocalDateTime localDateTimeOf(std::time_t t);
DosDateTime dosDateTimeOf(std::time_t t);
DosDateTime nowDosDateTime();
// Unix time of a local date and time (the inverse of localDateTimeOf).
std::time_t unixTimeOf(const LocalDateTime& t);

// The date-time value the filters compare: days since 1899-12-30 with the time of day as the
// fraction (midnight .0, noon .5).
double dateTimeValueOf(const LocalDateTime& t);
std::optional<double> dateTimeValueOfDos(DosDateTime value);
// 0 when the value lies outside the DOS range.
DosDateTime dosDateTimeOfValue(double value);
LocalDateTime localDateTimeOfValue(double value);

}  // namespace morvane
