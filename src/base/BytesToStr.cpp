#include "base/BytesToStr.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>

namespace morvane {
namespace {

std::string twoDecimals(double value, const char* unit, char separator) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", value);
  std::string text(buf);
  if (auto dot = text.find('.'); dot != std::string::npos) text[dot] = separator;
  return text + unit;
}

}  // namespace

std::string BytesToStr(int64_t size, char decimalSeparator) {
  constexpr int64_t kGB = 1073741824, kMB = 1048576, kKB = 1024;
  if (size / kGB > 0) return twoDecimals(static_cast<double>(size) / kGB, " GB ", decimalSeparator);
  if (size / kMB > 0) return twoDecimals(static_cast<double>(size) / kMB, " MB ", decimalSeparator);
  if (size / kKB > 0) return twoDecimals(static_cast<double>(size) / kKB, " KB ", decimalSeparator);
  return std::to_string(size) + " Byte ";
}

std::string BytesToStr(int64_t size) { return BytesToStr(size, userDecimalSeparator()); }

char userDecimalSeparator() {
  // Only the numeric category of the user's locale is loaded: std::locale("") reads every
  // category, a cost that shows in each run of the command line.
  static const char separator = [] {
    const locale_t numeric = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (!numeric) return '.';
    const char* point = ::nl_langinfo_l(RADIXCHAR, numeric);
    const char c = point && *point ? *point : '.';
    ::freelocale(numeric);
    return c;
  }();
  return separator;
}

}  // namespace morvane
