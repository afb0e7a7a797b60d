/*
 * Splits a dotted version text into numbers and compares two such texts numerically. The shorter
 * one is padded with zeros, and a text that does not parse never counts as newer.
 */
#include "update/DottedVersion.h"

#include "base/Text.h"

#include <algorithm>

namespace morvane {

std::optional<std::vector<uint32_t>> parseDottedVersion(std::string_view text) {
  std::vector<uint32_t> parts;
  size_t start = 0;
  for (;;) {
    // With no further dot, find gives npos, which is clamped to the end. "1.2" yields "1" then
    // "2"; "1." ends with an empty part and is refused.
    const size_t dot = std::min(text.find('.', start), text.size());
    const std::string_view part = text.substr(start, dot - start);
    if (part.empty() || part.size() > 9 || !std::all_of(part.begin(), part.end(), [](char c) {
          return c >= '0' && c <= '9';
        }))
      return std::nullopt;
    // Nine digits at most keep a part below 1,000,000,000, inside uint32_t, which the unchecked
    // dereference relies on.
    parts.push_back(*parseDecimal<uint32_t>(part));
    if (dot == text.size()) return parts;
    start = dot + 1;
  }
}

bool isNewerVersion(std::string_view offered, std::string_view current) {
  auto a = parseDottedVersion(offered);
  auto b = parseDottedVersion(current);
  if (!a || !b) return false;
  const size_t n = std::max(a->size(), b->size());
  a->resize(n, 0);
  b->resize(n, 0);
  // Vector comparison goes part by part, so "1.10" beats "1.9" because 10 > 9.
  return *a > *b;
}

}  // namespace morvane
