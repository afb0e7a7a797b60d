#pragma once

#include "index/IndexCheck.h"

#include <string>
#include <vector>

namespace morvane {

// The files below the scope folders as they are on disk now, walked as the catalogue walks a
// drive (skipped folder names, one mount, symbolic links not followed, any depth), each file
// once. Used to check the index against the disk when change reports were lost.
std::vector<FileListTempRecord> walkScopeFolders(const std::vector<std::string>& folders);

}  // namespace morvane
