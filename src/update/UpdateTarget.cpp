#include "update/UpdateTarget.h"

#include <unistd.h>

#include <filesystem>

namespace morvane {

UpdateTarget UpdateTarget::ofRunningProgram() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return {exe.parent_path().string() + "/", exe.string()};
}

bool UpdateTarget::managedBySystem() const {
  return folder.empty() || ::access(folder.c_str(), W_OK) != 0;
}

}  // namespace morvane
