/*
 * Checks each named root in order and returns a message for the first one that is empty, cannot be
 * stat'ed or is not a folder; an empty string means every root passed.
 */
#include "engine/DriveRoots.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace morvane {

std::string refusedDriveRoot(const std::vector<std::string>& roots) {
  for (const std::string& root : roots) {
    if (root.empty()) return "--drive needs a folder, not an empty name";
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0) return "cannot use drive " + root + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "cannot use drive " + root + ": not a folder";
  }
  return {};
}

}  // namespace morvane
