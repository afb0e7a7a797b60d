#include "index/ScopeWalk.h"

#include "catalogue/FolderWalk.h"

#include <algorithm>
#include <unordered_set>

namespace morvane {

std::vector<FileListTempRecord> walkScopeFolders(const std::vector<std::string>& folders) {
  std::vector<std::string> roots;
  for (auto f : folders) {
    if (f.empty()) continue;
    if (f.back() != '/') f += '/';
    roots.push_back(std::move(f));
  }
  std::sort(roots.begin(), roots.end());
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  // A scope folder inside another is walked too: the walk of the outer one stops at mounts, and
  // it may be one. What both walks find is kept once.
  std::vector<FileListTempRecord> out;
  std::unordered_set<std::string> seen;
  for (const auto& r : roots) {
    WalkFiles(r, [&](std::string path, int64_t size, DosDateTime time) {
      if (seen.insert(path).second) out.push_back({std::move(path), size, time});
    });
  }
  return out;
}

}  // namespace morvane
