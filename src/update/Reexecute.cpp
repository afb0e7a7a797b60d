/*
 * Hands the running process over to another executable through execv; it comes back only with the
 * reason the exec failed.
 */
#include "update/Reexecute.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace morvane {

std::string reexecute(const std::string& executable, char** argv) {
  ::execv(executable.c_str(), argv);
  return "cannot start " + executable + ": " + std::strerror(errno);
}

}  // namespace morvane
