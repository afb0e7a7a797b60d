#pragma once

#include <string>
#include <vector>

namespace morvane {

// Writes the result paths to `file`, one per line, each line (the last one too) ended by
// CR LF, no header. An existing file is replaced whole, never left half-written.
bool saveResultPaths(const std::vector<std::string>& paths, const std::string& file);

}  // namespace morvane
