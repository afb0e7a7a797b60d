#pragma once

#include "lan/UniqueFd.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morvane::lan {

// A file a peer asked for, opened for reading once it was found inside a shared folder.
struct SharedFile {
  UniqueFd fd;
  uint64_t size = 0;
  std::string realPath;  // the opened file's own path, symbolic links resolved
  std::string error;     // why nothing was opened
  explicit operator bool() const { return static_cast<bool>(fd); }
};

// Opens `path` and checks the file it opened, not the path: the kernel's own path of the open
// descriptor must lie inside the canonical form of one of `folders` (at a folder boundary), and
// it must be a regular file. What is read afterwards is the very file that was checked, so a
// path swapped or a symbolic link leading outside a shared folder cannot slip in between the
// check and the read.
SharedFile openSharedFile(const std::string& path, const std::vector<std::string>& folders);

}  // namespace morvane::lan
