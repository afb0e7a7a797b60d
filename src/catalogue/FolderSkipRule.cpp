#include "catalogue/FolderSkipRule.h"

#include "base/SettingsFile.h"
#include "base/Text.h"
#include "catalogue/FolderWalk.h"

#include <algorithm>

namespace morvane {

bool FolderSkipRule::skips(std::string_view name) const {
  if (std::find(excluded.begin(), excluded.end(), name) != excluded.end()) return true;
  // "." and ".." never reach here; any other dot name is a hidden folder.
  if (hiddenFolders && !name.empty() && name[0] == '.') return false;
  return isSkippedFolderName(name);
}

FolderSkipRule FolderSkipRule::fromSettings(const SettingsFile& settings) {
  FolderSkipRule rule;
  rule.hiddenFolders = settings.get("catalogueHiddenFolders").value_or("") == "YES";
  for (const auto& name : splitList(settings.get("catalogueExcludeFolders").value_or(""), '|')) {
    const std::string_view trimmedName = trimmed(name);
    // A name holds no "/": such an entry could never match one and is left out.
    if (!trimmedName.empty() && trimmedName.find('/') == std::string_view::npos)
      rule.excluded.emplace_back(trimmedName);
  }
  return rule;
}

}  // namespace morvane
