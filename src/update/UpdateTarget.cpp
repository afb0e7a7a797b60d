/*
 * Finds the running executable's folder and tells whether that folder is writable.
 */
#include "update/UpdateTarget.h"

#include "base/ExecutablePath.h"

#include <unistd.h>

namespace morvane {

UpdateTarget UpdateTarget::ofRunningProgram() {
  const std::string exe = runningExecutable();
  if (exe.empty()) return {};
  // rfind plus one keeps the trailing slash: "/opt/m/Morvane" gives "/opt/m/".
  return {exe.substr(0, exe.rfind('/') + 1), exe};
}

bool UpdateTarget::managedBySystem() const {
  // An unknown folder counts as system-managed, so no self-update is attempted.
  return folder.empty() || ::access(folder.c_str(), W_OK) != 0;
}

}  // namespace morvane
