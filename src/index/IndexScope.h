#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// Which files belong in the index: the scope folders (IndexScopeList) and the lower-cased
// extensions with their dot (IndexFileTypes), e.g. ".txt".
//
// Paths are compared exactly (Linux file systems tell "Docs" from "docs"), and a scope folder
// always ends at a folder boundary: "/data/Work" holds "/data/Work/a.txt" but not
// "/data/Workshop/a.txt". Paths holding a line break are never in scope, since the file list
// stores one path per line.
class IndexScope {
public:
  IndexScope() = default;
  IndexScope(std::vector<std::string> folders, std::vector<std::string> types);

  const std::vector<std::string>& folders() const { return folders_; }
  const std::vector<std::string>& types() const { return types_; }

  // True when the scope is not empty, the file's folder lies inside one of its folders, and
  // the type list is empty or holds the file's extension.
  bool IsInIndexScope(std::string_view path) const;
  // As IsInIndexScope, but an empty type list holds nothing.
  bool CheckIfInIndexScope(std::string_view path) const;

  // Lower-cased extension with its dot ("" when the name has none).
  static std::string extensionOf(std::string_view path);

  // The builder's selection rule beside the scope, for every pass that adds files: nothing
  // inside the program's own folders (`ownFolders`, each ending in "/"), and no name holding
  // "~" or "$" (office lock files such as "~$report.doc").
  static bool selectable(std::string_view path, const std::vector<std::string>& ownFolders);

private:
  bool inFolders(std::string_view path) const;
  bool typeListed(std::string_view path) const;

  std::vector<std::string> folders_;  // each ending in "/"
  std::vector<std::string> types_;    // lower-cased
};

}  // namespace morvane
