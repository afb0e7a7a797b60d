/*
 * Finds the running program's path from /proc/self/exe and builds paths to programs in the same
 * folder.
 */
#include "base/ExecutablePath.h"

#include <limits.h>
#include <unistd.h>

namespace morvane {

std::string runningExecutable() {
  char buffer[PATH_MAX];
  // readlink writes no terminator, so its count is the length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string besideExecutable(const std::string& name) {
  const std::string self = runningExecutable();
  return self.empty() ? name : self.substr(0, self.rfind('/') + 1) + name;
}

}  // namespace morvane
