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

// True when `path` equals `folder` or lies below it at a folder boundary, as plain text (no
// file system access). Both are taken as given: callers pass canonical paths.
bool isInsideFolder(const std::string& path, const std::string& folder);

}  // namespace morvane::lan
