#pragma once

#include <string>
#include <vector>

namespace morvane {

class SettingsFile;

inline constexpr const char* kDefaultFileTypeList = ".txt|.doc|.xls|.pdf|.ppt|.html|.eml|.pas|.java";

struct StartDefaults {
  std::vector<std::string> fileTypes;  // "GlobalFileTypeList" split at "|"
  bool firstRun = false;               // "theFirstTimeRunProgram" was absent
};

// Start-up defaults, in this order: "GlobalFileTypeList" is read, or set to the default list and
// written back; "theFirstTimeRunProgram" is read, or (first run) written with the current
// DOS date-time.
StartDefaults applyStartDefaults(SettingsFile& settings);

// Splits at `separator`, keeping empty pieces out.
std::vector<std::string> splitList(const std::string& text, char separator = '|');
std::string joinList(const std::vector<std::string>& items, char separator = '|');

}  // namespace morvane
