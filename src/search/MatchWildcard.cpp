#include "search/MatchWildcard.h"

namespace morvane {

bool MatchWildcard(std::string_view name, std::string_view pattern) {
  // Zero-based transcription of the one-based walk: p and n index the next character.
  size_t p = 0, n = 0, starP = 0, starN = 0;
  bool star = false;
  while (p < pattern.size()) {
    const char c = pattern[p];
    if (c == '?') {
      if (n >= name.size()) return false;
      ++p;
      ++n;
    } else if (c == '*') {
      ++p;
      star = true;
      starP = p;
      starN = n;
    } else {
      size_t end = pattern.find_first_of("?*", p);
      if (end == std::string_view::npos) end = pattern.size();
      const std::string_view lit = pattern.substr(p, end - p);
      p = end;
      const size_t found = n <= name.size() ? name.find(lit, n) : std::string_view::npos;
      if (found != std::string_view::npos && (star || found == n)) {
        star = false;
        n = found + lit.size();
      } else if (star) {
        return false;
      } else {
        p = starP;
        ++starN;
        n = starN;
        star = true;
        // Past the end of the name nothing more can be found; without this the walk would
        // retry forever on a name the first piece never occurs in.
        if (n > name.size()) return false;
      }
    }
  }
  return true;
}

}  // namespace morvane
