/*
 * Converts between local calendar times, packed 32-bit DOS date-times, time_t values and day-count
 * values whose day 0 lies 25569 days before 1970-01-01, with the time of day as the fraction. The
 * day count runs through two integer calendar routines, so no time zone enters it. Only
 * localDateTimeOf and unixTimeOf consult the local zone.
 */
#include "base/DosDateTime.h"

#include <cmath>

namespace morvane {
namespace {

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

bool valid(const LocalDateTime& t) {
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= daysInMonth(t.year, t.month) &&
         t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
         t.second <= 59;
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counting the year from March puts the leap day last, so the day-of-year formula needs no leap
  // test. Working in 400-year eras of 146097 days keeps negative years exact.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
  // The inverse of daysFromCivil, with the same March-based year. Months 1 and 2 belong to the
  // next civil year, hence the + (m <= 2).
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

constexpr int64_t kDaysFrom1899To1970 = 25569;

}  // namespace

DosDateTime packDosDateTime(const LocalDateTime& t) {
  // Seven year bits hold 1980 to 2107. Outside that range, or for an impossible date, 0 is
  // returned, and unpackDosDateTime rejects 0 because its month is 0. Seconds are stored halved,
  // so 59 comes back as 58. E.g. 1980-01-01 00:00:00 packs to 0x00210000.
  if (t.year < 1980 || t.year > 2107 || !valid(t)) return 0;
  uint32_t v = (static_cast<uint32_t>(t.year - 1980) << 25) | (static_cast<uint32_t>(t.month) << 21) |
               (static_cast<uint32_t>(t.day) << 16) | (static_cast<uint32_t>(t.hour) << 11) |
               (static_cast<uint32_t>(t.minute) << 5) | static_cast<uint32_t>(t.second / 2);
  return static_cast<DosDateTime>(v);
}

std::optional<LocalDateTime> unpackDosDateTime(DosDateTime value) {
  uint32_t v = static_cast<uint32_t>(value);
  LocalDateTime t;
  t.year = static_cast<int>(v >> 25) + 1980;
  t.month = static_cast<int>((v >> 21) & 0xF);
  t.day = static_cast<int>((v >> 16) & 0x1F);
  t.hour = static_cast<int>((v >> 11) & 0x1F);
  t.minute = static_cast<int>((v >> 5) & 0x3F);
  t.second = static_cast<int>(v & 0x1F) * 2;
  if (!valid(t)) return std::nullopt;
  return t;
}

LocalDateTime localDateTimeOf(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

DosDateTime dosDateTimeOf(std::time_t t) { return packDosDateTime(localDateTimeOf(t)); }

DosDateTime nowDosDateTime() { return dosDateTimeOf(std::time(nullptr)); }

std::time_t unixTimeOf(const LocalDateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // Setting -1 lets mktime decide whether daylight saving applies.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

double dateTimeValueOf(const LocalDateTime& t) {
  int64_t days = daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) +
                 kDaysFrom1899To1970;
  // E.g. 1970-01-01 12:00:00 gives 0 + 25569 days plus 43200 / 86400, which is 25569.5.
  return static_cast<double>(days) + (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
}

std::optional<double> dateTimeValueOfDos(DosDateTime value) {
  auto t = unpackDosDateTime(value);
  if (!t) return std::nullopt;
  return dateTimeValueOf(*t);
}

LocalDateTime localDateTimeOfValue(double value) {
  double days = std::floor(value);
  int64_t secs = std::llround((value - days) * 86400.0);
  int64_t d = static_cast<int64_t>(days) - kDaysFrom1899To1970;
  // Rounding can give a full day of seconds, for a fraction just below 1. That case becomes
  // 00:00:00 of the next day.
  if (secs >= 86400) {
    secs -= 86400;
    ++d;
  }
  LocalDateTime t;
  civilFromDays(d, t.year, t.month, t.day);
  t.hour = static_cast<int>(secs / 3600);
  t.minute = static_cast<int>(secs / 60 % 60);
  t.second = static_cast<int>(secs % 60);
  return t;
}

DosDateTime dosDateTimeOfValue(double value) {
  // Outside 1899..2173 no DOS date-time exists; also keeps the conversion below in range.
  if (!std::isfinite(value) || value < 0 || value > 100000) return 0;
  return packDosDateTime(localDateTimeOfValue(value));
}

}  // namespace morvane
