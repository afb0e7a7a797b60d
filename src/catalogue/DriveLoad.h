#pragma once

#include "catalogue/CatalogueTables.h"
#include "catalogue/FolderSkipRule.h"

#include <cstdint>
#include <functional>
#include <string>

namespace morvane {

bool isSkippedFolderName(std::string_view name);

// What a drive reader needs while it fills one drive slot of the tables.
struct DriveLoad {
  CatalogueTables& tables;
  int32_t drive = 0;
  // Files entered for this drive so far; progress is reported at every multiple of 300.
  uint64_t fileCounter = 0;
  std::function<void(uint64_t files)> progress;
  // True once the load must end (program exit).
  std::function<bool()> stopRequested;
  // Diagnostics for the debug log (optional).
  std::function<void(const std::string&)> log;
  // The folder names a walk leaves out; null: the default rule.
  const FolderSkipRule* skipRule = nullptr;

  bool skipsFolder(std::string_view name) const { return skipRule ? skipRule->skips(name) : isSkippedFolderName(name); }

  FolderRecord& folders() { return tables.DriveFolders[static_cast<size_t>(drive)]; }
  bool stopping() const { return stopRequested && stopRequested(); }
  void appendFile(std::string_view name, int32_t parent, int64_t size, DosDateTime time) {
    FileInfo f;
    f.fileName = tables.names.add(name);
    f.DriverNum = drive;
    f.ParentNUm = parent;
    f.setSize(size);
    f.AlteredTime = time;
    tables.FileInfoArr.push_back(f);
    if (++fileCounter % 300 == 0 && progress) progress(fileCounter);
  }
};

}  // namespace morvane
