#pragma once

#include "index/WordIndex.h"

#include <string>

namespace morvane {

// Size and last-write DOS date-time (local time) of a file, as a directory search gives them;
// {-1, -1} when the path cannot be examined.
FileIndexInfoRecord readFileSizeAndDate(const std::string& path);

}  // namespace morvane
