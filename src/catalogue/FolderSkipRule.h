#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class SettingsFile;

// The folder names the catalogue's walk does not enter. By default those of
// isSkippedFolderName: names beginning with "." and the fixed list. "catalogueHiddenFolders"
// YES lets hidden folders in; "catalogueExcludeFolders" (names joined with "|", compared
// exactly) adds names to leave out.
struct FolderSkipRule {
  bool hiddenFolders = false;
  std::vector<std::string> excluded;

  bool skips(std::string_view name) const;
  // The rule the settings ask for; unset keys give the default.
  static FolderSkipRule fromSettings(const SettingsFile& settings);
};

}  // namespace morvane
