#include "catalogue/ntfs/NtfsTime.h"

#include <ctime>

namespace morvane {

DosDateTime ntfsDosDateTime(uint64_t fileTime, DosDateTime now) {
  constexpr uint64_t kTicksPerSecond = 10000000;
  constexpr int64_t kUnixEpochIn1601 = 11644473600;
  // FILETIME values with the top bit set are not times.
  if (fileTime >> 63) return 0;
  int64_t unix = int64_t(fileTime / kTicksPerSecond) - kUnixEpochIn1601;
  LocalDateTime local = localDateTimeOf(static_cast<std::time_t>(unix));
  if (local.year >= 2030) return now;
  return packDosDateTime(local);
}

}  // namespace morvane
