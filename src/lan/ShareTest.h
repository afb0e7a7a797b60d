#pragma once

#include <string>
#include <vector>

namespace morvane::lan {

// The one test of whether a peer may reach a path: every remote search result, line view and
// file fetch goes through it.
//
// `path` is shared by `folders` when its canonical form (symbolic links resolved) lies inside
// the canonical form of one of the folders: equal to it, or below it at a folder boundary.
// "/data/Work" shares "/data/Work/a.txt" but not "/data/Workshop/a.txt", and a link inside a
// shared folder that leads outside it is refused. A path or folder that does not exist, an
// empty or relative entry, shares nothing.
bool isPathShared(const std::string& path, const std::vector<std::string>& folders);

// The same test for many paths against one list, the folders resolved once.
class SharedFolderSet {
public:
  explicit SharedFolderSet(const std::vector<std::string>& folders);
  bool shares(const std::string& path) const;
  // For the paths of the catalogue and the index, which are stored as they were walked: one
  // that does not lie inside a shared folder as written (or as resolved) is refused before
  // the file system is asked, so a search meeting many unshared files stays cheap. A stored
  // path that reaches a shared folder only through a link is refused too, never admitted.
  bool sharesStoredPath(const std::string& path) const;
  bool empty() const { return canonical_.empty(); }

private:
  std::vector<std::string> given_, canonical_;
};

// True when `path` equals `folder` or lies below it at a folder boundary, as plain text (no
// file system access). Both are taken as given: callers pass canonical paths.
bool isInsideFolder(const std::string& path, const std::string& folder);

}  // namespace morvane::lan
