#pragma once

#include <string_view>

namespace morvane {

// The name-pattern test of the name searches: "?" is one character, "*" any run; both texts
// already lower-cased. A pattern matches when its pieces occur in order anywhere in the name:
// text after the last piece does not matter, and a first piece may occur after the start.
bool MatchWildcard(std::string_view name, std::string_view pattern);

}  // namespace morvane
