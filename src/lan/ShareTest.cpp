/*
 * Decides sharing by comparing canonical paths. canonical resolves an absolute path with realpath.
 * SharedFolderSet resolves its folders once and keeps each as written beside its resolved form,
 * and isInsideFolder compares the two as text at a folder boundary. isPathShared builds a new set
 * on every call.
 */
#include "lan/ShareTest.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace morvane::lan {
namespace {

std::string canonical(const std::string& path) {
  // Relative paths are refused before realpath, which would resolve them against the working
  // directory.
  if (path.empty() || path.front() != '/') return {};
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

bool isInsideFolder(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.size() < folder.size()) return false;
  if (path.compare(0, folder.size(), folder) != 0) return false;
  // A folder ending in "/", such as "/" itself, already marks the boundary, so "/" holds "/etc".
  if (path.size() == folder.size() || folder.back() == '/') return true;
  return path[folder.size()] == '/';
}

bool isPathShared(const std::string& path, const std::vector<std::string>& folders) {
  return SharedFolderSet(folders).shares(path);
}

SharedFolderSet::SharedFolderSet(const std::vector<std::string>& folders) {
  for (const auto& folder : folders) {
    std::string real = canonical(folder);
    // A folder that does not resolve is dropped from both vectors together, which keeps given_ and
    // canonical_ index for index.
    if (real.empty()) continue;
    given_.push_back(folder);
    canonical_.push_back(std::move(real));
  }
}

bool SharedFolderSet::sharesStoredPath(const std::string& path) const {
  bool near = false;
  for (size_t i = 0; i < canonical_.size() && !near; ++i)
    near = isInsideFolder(path, given_[i]) || isInsideFolder(path, canonical_[i]);
  // The text test only filters beforehand; shares still resolves the path, so a stored path under
  // a folder as written that leads outside through a link fails.
  return near && shares(path);
}

bool SharedFolderSet::shares(const std::string& path) const {
  const std::string real = canonical(path);
  if (real.empty()) return false;
  for (const auto& folder : canonical_)
    if (isInsideFolder(real, folder)) return true;
  return false;
}

}  // namespace morvane::lan
