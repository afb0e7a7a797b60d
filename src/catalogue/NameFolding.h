#pragma once

#include <string>
#include <string_view>

namespace morvane {

// Full Unicode case folding of a UTF-8 name (ICU), the form name search compares. Pure ASCII
// takes a fast path. Bytes that are not valid UTF-8 are kept as they are, so a name read from
// a disk always folds to something.
std::string foldName(std::string_view name);

// True when foldName(name) == name, decided without building the folded text for ASCII names.
bool isFolded(std::string_view name);

}  // namespace morvane
