#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The words of a content query: lower-cased; every character that is neither a blank nor a
// letter a..z becomes a blank; runs of blanks separate words. So "E-mail" gives {"e", "mail"}
// and "2012" gives none (digits and non-ASCII letters never enter the index either).
std::vector<std::string> contentQueryWords(std::string_view query);

// Trims blanks and control characters (bytes up to 0x20) at both ends.
std::string_view trimQuery(std::string_view query);

// A query asks for whole words when its last character (before trimming) is a blank.
inline bool endsWithBlank(std::string_view query) { return !query.empty() && query.back() == ' '; }

}  // namespace morvane
