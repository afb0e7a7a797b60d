/*
 * Decides whether a path belongs in the index by matching its folder against the scope folders and
 * its lower-cased extension against the type list. The constructor normalises both lists once,
 * dropping empty entries, ending each folder with "/" and lower-casing each type, so the checks
 * need only plain prefix and equality tests.
 */
#include "index/IndexScope.h"

#include "base/Text.h"

#include <algorithm>

namespace morvane {

IndexScope::IndexScope(std::vector<std::string> folders, std::vector<std::string> types) {
  for (auto& f : folders) {
    if (f.empty()) continue;
    // The added "/" makes the prefix test stop at a folder boundary: "/data/Work/" is not a prefix
    // of "/data/Workshop/a.txt".
    if (f.back() != '/') f += '/';
    folders_.push_back(std::move(f));
  }
  for (const auto& t : types)
    if (!t.empty()) types_.push_back(lowerAscii(t));
}

std::string IndexScope::extensionOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The dot is searched in the name only, so "/a.b/c" has no extension, and the last dot wins:
  // "report.tar.gz" gives ".gz".
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return lowerAscii(name.substr(dot));
}

bool IndexScope::inFolders(std::string_view path) const {
  if (path.find_first_of("\r\n") != std::string_view::npos) return false;
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return false;
  // The folder keeps its trailing "/", so a file directly in "/data/Work/" matches the scope
  // folder "/data/Work/" itself.
  const std::string_view folder = path.substr(0, slash + 1);
  return std::any_of(folders_.begin(), folders_.end(),
                     [&](const std::string& f) { return folder.starts_with(f); });
}

bool IndexScope::typeListed(std::string_view path) const {
  const std::string ext = extensionOf(path);
  return std::find(types_.begin(), types_.end(), ext) != types_.end();
}

bool IndexScope::IsInIndexScope(std::string_view path) const {
  if (folders_.empty()) return false;
  return (types_.empty() || typeListed(path)) && inFolders(path);
}

bool IndexScope::CheckIfInIndexScope(std::string_view path) const {
  return typeListed(path) && inFolders(path);
}

bool IndexScope::selectable(std::string_view path, const std::vector<std::string>& ownFolders) {
  for (const auto& own : ownFolders)
    if (!own.empty() && path.starts_with(own)) return false;
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only the name after the last "/" is tested, so a "~" or "$" in a parent folder does not
  // exclude the file.
  return name.find_first_of("~$") == std::string_view::npos;
}

}  // namespace morvane
