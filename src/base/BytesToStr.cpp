#include "base/BytesToStr.h"

#include <cstdio>
#include <locale>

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
  static const char separator = [] {
    try {
      return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    } catch (...) {
      return '.';
    }
  }();
  return separator;
}

}  // namespace morvane
