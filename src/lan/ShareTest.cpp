#include "lan/ShareTest.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace morvane::lan {
namespace {

std::string canonical(const std::string& path) {
  if (path.empty() || path.front() != '/') return {};
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

bool isInsideFolder(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.size() < folder.size()) return false;
  if (path.compare(0, folder.size(), folder) != 0) return false;
  if (path.size() == folder.size() || folder.back() == '/') return true;
  return path[folder.size()] == '/';
}

bool isPathShared(const std::string& path, const std::vector<std::string>& folders) {
  std::string real = canonical(path);
  if (real.empty()) return false;
  for (const auto& folder : folders) {
    std::string realFolder = canonical(folder);
    if (!realFolder.empty() && isInsideFolder(real, realFolder)) return true;
  }
  return false;
}

}  // namespace morvane::lan
