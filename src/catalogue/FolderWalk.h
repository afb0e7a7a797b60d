#pragma once

#include "catalogue/DriveLoad.h"

#include <functional>
#include <string>
#include <string_view>

namespace morvane {

// True for the folder names the walk never enters: names beginning with "." and the fixed
// list, compared exactly and case-sensitively.
bool isSkippedFolderName(std::string_view name);

// Walks the folder `root` (ending with "/") into the tables: each file appended with its size
// and last-write time, each folder given the drive's next folder number (its FolderArr index)
// before its contents, depth first, in directory order. Never enters another mount; a folder
// that cannot be listed contributes nothing. Folders are listed and their entries examined on
// several threads; the tables are written by the calling thread only.
void ScanFolderTree(DriveLoad& load, const std::string& root, int32_t parentNumber);

// Every file below `folder`, found as the catalogue's walk finds them (skipped names, one mount,
// no symbolic link followed, any depth): fn(path, size, last-write time) in walk order. Ends
// early once `stop` says so.
void WalkFiles(const std::string& folder,
               const std::function<void(std::string path, int64_t size, DosDateTime time)>& fn,
               const std::function<bool()>& stop = {});

}  // namespace morvane
