#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

struct UnzipResult {
  bool ok = false;
  std::string error;                 // why nothing (or not everything) was written
  std::vector<std::string> written;  // full paths of the files written, in archive order
};

// The entries of a zip archive held in memory, checked as UnzipFile checks them; ok false with
// the reason when UnzipFile would refuse the archive. `written` holds the entry names.
UnzipResult inspectArchive(std::string_view archive, const std::string& folder);

// Unpacks every entry of the zip file `zipPath` into `folder`, replacing files of the same
// name. Trusts nothing in the archive: an absolute name, a ".." part, a backslash, a symbolic
// link, or a name that would land outside `folder` (through a link already in it) refuses the
// whole archive before anything is written; so does more than 1 GiB of content. Each file is
// first written beside its place and all are moved in at the end, so a failed read leaves the
// folder as it was.
UnzipResult UnzipFile(const std::string& zipPath, const std::string& folder);

}  // namespace morvane
