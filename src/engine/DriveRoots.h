#pragma once

#include <string>
#include <vector>

namespace morvane {

// The roots a user names to catalogue instead of the local disks (--drive): each must be an
// existing folder. An empty name would resolve to the current folder or the whole root file
// system, and a missing folder would list nothing as if it were empty: both are refused.
// Returns the reason for the first refused root, or "" when all are folders.
std::string refusedDriveRoot(const std::vector<std::string>& roots);

}  // namespace morvane
