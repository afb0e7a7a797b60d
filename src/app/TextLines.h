#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// Splits text at LF, dropping a CR before it; a final line without an end is kept.
std::vector<std::string> splitLines(std::string_view text);
// Joins lines with CR LF after each one, the line form of every file this program stores.
std::string joinLinesCrLf(const std::vector<std::string>& lines);

}  // namespace morvane
