#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// One node of the index scope tree: a drive (depth 0; its text is the mount point, "/" or
// "/home") or a folder below it (its text is the folder name).
struct ScopeNode {
  int depth = 0;
  int state = 1;          // 1 unchecked, 2 checked, 3 partly checked
  int image = 1;          // 1 drive, 2 closed folder, 0 open folder
  int selectedImage = 1;
  std::string text;
};

// The index scope tree as "IndexPath.txt" stores it: the nodes in tree order (a node, then its
// subtree). A line is depth tabs, then state|image|selectedImage|text; CR LF line ends.
class IndexScopeTree {
public:
  static constexpr int kUnchecked = 1, kChecked = 2, kPartly = 3;

  IndexScopeTree() = default;
  explicit IndexScopeTree(std::vector<ScopeNode> nodes) : nodes_(std::move(nodes)) {}

  // Reads the stored text, trusting nothing in it: a line that does not parse, whose state is
  // not 1..3, or whose depth skips a level is left out (and with it, through the same depth
  // rule, the subtree below it). LF and CR LF line ends are both read.
  static IndexScopeTree parse(std::string_view text);
  std::string toText() const;

  // The fixed drives as top-level nodes, all unchecked except the second one.
  static IndexScopeTree defaultTree(const std::vector<std::string>& driveRoots);

  const std::vector<ScopeNode>& nodes() const { return nodes_; }
  // Full folder path of node i, ending with "/".
  std::string fullPath(size_t i) const;
  // Index of node i's parent; npos for a drive.
  size_t parentOf(size_t i) const;

  // IndexScopeList: a checked drive adds its path; a checked folder whose parent is partly
  // checked adds its full path. A checked folder below a checked parent is covered by it.
  std::vector<std::string> scopeList() const;

  // Sets node i and every node of its subtree to `state` (1 or 2), and makes each ancestor
  // partly checked when something below it is checked and unchecked when nothing is, unless
  // the ancestor itself is checked and keeps covering the node (checking inside a checked
  // folder changes nothing above it).
  void setCheck(size_t i, int state);

  // Checks the folder `path` as a user would by expanding the tree down to it: the drive is
  // the longest of `driveRoots` holding the path (a missing drive node is appended), missing
  // folder nodes are created. Returns the node's index, or npos when no drive holds the path.
  size_t checkFolder(const std::string& path, const std::vector<std::string>& driveRoots);

  // Adds one child per name below node i (picture 2, the parent's check state) after its
  // existing subtree. Used when a node is first expanded.
  void addChildren(size_t i, const std::vector<std::string>& names);

  // Sub-folder names of a folder as an expansion lists them: not hidden ("." first), not a
  // symbolic link, sorted.
  static std::vector<std::string> listSubfolders(const std::string& folder);

  static constexpr size_t npos = static_cast<size_t>(-1);

private:
  size_t subtreeEnd(size_t i) const;
  size_t childNamed(size_t parent, std::string_view name) const;

  std::vector<ScopeNode> nodes_;
};

}  // namespace morvane
