#include "directsearch/ScanScope.h"

#include "base/PathText.h"

namespace morvane {
namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

ScopeAddition AddScopeFolder(std::vector<std::string>& scope, std::string folder,
                             const std::function<bool(const std::string& question)>& ask) {
  folder = withTrailingSlash(std::move(folder));
  // Entries that give way, in list order: the ones inside the new folder and at most one that
  // holds it. Nothing is removed before every question is answered Yes.
  std::vector<size_t> inside, leaving;
  for (size_t i = 0; i < scope.size(); ++i) {
    const std::string& entry = scope[i];
    if (entry == folder) return ScopeAddition::AlreadySelected;
    if (folder.starts_with(entry)) {
      if (!ask("Folder " + quoted(folder) + " exists  in " + quoted(entry) + "\r\n ,Are you sure to select Folder " +
               quoted(folder) + " instead of the entire " + quoted(entry) + " ?"))
        return ScopeAddition::Declined;
      leaving.push_back(i);
      break;
    }
    if (entry.starts_with(folder)) inside.push_back(i);
  }
  if (!inside.empty()) {
    std::string joined;
    for (size_t i : inside) joined += (joined.empty() ? "" : ", ") + scope[i];
    if (!ask("Folder " + quoted(joined) + " exists  in " + quoted(folder) + "\r\n ,Are you sure to select Folder " +
             quoted(folder) + " instead of the  " + quoted(joined) + " ?"))
      return ScopeAddition::Declined;
    leaving.insert(leaving.begin(), inside.begin(), inside.end());
  }
  // From the highest list position down, so that the positions still to remove stay valid.
  for (auto it = leaving.rbegin(); it != leaving.rend(); ++it)
    scope.erase(scope.begin() + static_cast<std::ptrdiff_t>(*it));
  scope.push_back(std::move(folder));
  return ScopeAddition::Added;
}

}  // namespace morvane
