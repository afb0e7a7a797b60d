/*
 * Out-of-line line helpers: splitLines keeps forEachLine's pieces as owned strings, lowerAscii
 * lowers only A to Z, and joinLinesCrLf puts CR LF after each line, reserving the full size first.
 */
#include "app/TextLines.h"

namespace morvane {

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  forEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string joinLinesCrLf(const std::vector<std::string>& lines) {
  std::string out;
  size_t total = 0;
  // Each line adds two bytes for CR LF, so {"ab", ""} needs 6 bytes and gives "ab\r\n\r\n".
  for (const auto& l : lines) total += l.size() + 2;
  out.reserve(total);
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

}  // namespace morvane
