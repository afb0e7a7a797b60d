#pragma once

#include "index/IndexCheck.h"

#include <string>
#include <vector>

namespace morvane {

// The files below the scope folders as they are on disk now, each folder walked once (a folder
// inside another scope folder is not walked twice), symbolic links not followed. Used to check
// the index against the disk when change reports were lost.
std::vector<FileListTempRecord> walkScopeFolders(const std::vector<std::string>& folders);

}  // namespace morvane
