/*
 * Rounds build progress to a whole percentage and writes the local date and time for status texts.
 */
#include "index/BuildListener.h"

#include <ctime>
#include <locale>
#include <sstream>
#include <iomanip>

namespace morvane {

std::optional<int> progressPercent(int64_t current, int64_t total) {
  if (total <= 0 || current < 0) return std::nullopt;
  const int64_t num = 100 * current;
  int64_t q = num / total;
  const int64_t r2 = 2 * (num % total);
  // Halves go to even: 1 of 8 gives q 12 with r2 equal to total, kept as 12; 3 of 8 gives q 37,
  // odd, so 38.
  if (r2 > total || (r2 == total && q % 2 == 1)) ++q;
  return static_cast<int>(q);
}

std::string localDateTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::ostringstream out;
  try {
    // An unknown locale name throws, and the stream keeps the classic locale.
    out.imbue(std::locale(""));
  } catch (...) {
    // An unknown locale in the environment: the neutral form.
  }
  out << std::put_time(&tm, "%x %X");
  return out.str();
}

}  // namespace morvane
