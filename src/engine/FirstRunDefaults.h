#pragma once

#include <string>
#include <vector>

namespace morvane {

class SettingsFile;

struct StartDefaults {
  std::vector<std::string> fileTypes;  // "GlobalFileTypeList" split at "|"
  bool firstRun = false;               // "theFirstTimeRunProgram" was absent
};

// Start-up defaults, in this order: "GlobalFileTypeList" is read, or set to the default list and
// written back; "theFirstTimeRunProgram" is read, or (first run) written with the current
// DOS date-time.
StartDefaults applyStartDefaults(SettingsFile& settings);

}  // namespace morvane
