#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace morvane {

// A version text such as "1.2.5": decimal numbers joined by single dots, nothing else (no
// blanks, no line breaks, no empty part, at most nine digits a part). nullopt otherwise.
std::optional<std::vector<uint32_t>> parseDottedVersion(std::string_view text);

// True when `offered` is a version and numerically newer than `current` (missing parts count
// as 0: "1.2.5.1" is newer than "1.2.5", "1.2.5.0" is not). A text that is not a version is
// never newer: offering an older or equal version would let a replayed package roll the
// program back.
bool isNewerVersion(std::string_view offered, std::string_view current);

}  // namespace morvane
