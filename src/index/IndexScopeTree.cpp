/*
 * Holds the scope tree as a flat vector in tree order, with each node carrying its depth, so
 * parent, subtree and child lookups are scans over depths rather than links. parse and toText
 * convert to and from the tab-indented stored text. checkFolder, addChildren and setCheck grow the
 * tree and change its check states, and scopeList turns those states into folder paths. Every
 * change must keep that order (a node, then its subtree, with children one level deeper), because
 * parentOf and subtreeEnd depend on it.
 */
#include "index/IndexScopeTree.h"

#include "base/PathText.h"
#include "base/Text.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>

namespace morvane {
namespace {

}  // namespace

IndexScopeTree IndexScopeTree::parse(std::string_view text) {
  std::vector<ScopeNode> nodes;
  for (const std::string& line : splitLines(text)) {
    ScopeNode n;
    size_t p = 0;
    while (p < line.size() && line[p] == '\t') ++p;
    n.depth = static_cast<int>(p);
    // A line may be at most one level deeper than the last kept node: depths 0, 2 drop the second
    // line, and the children of a dropped line fail the same test in turn.
    const int maxDepth = nodes.empty() ? 0 : nodes.back().depth + 1;
    if (n.depth > maxDepth) continue;
    std::string_view rest = std::string_view(line).substr(p);
    // The three numbers are read in this order, each ending at a "|"; whatever follows the third
    // bar is the text, which may itself hold "|".
    int* fields[3] = {&n.state, &n.image, &n.selectedImage};
    bool ok = true;
    for (int* f : fields) {
      const size_t bar = rest.find('|');
      // A missing bar or a field that does not parse as a decimal rejects the whole line.
      const auto value = bar == std::string_view::npos ? std::nullopt : parseDecimal<int>(rest.substr(0, bar));
      if (!value) {
        ok = false;
        break;
      }
      *f = *value;
      rest.remove_prefix(bar + 1);
    }
    // A node needs non-empty text; a state outside 1..3 drops the line.
    if (!ok || n.state < kUnchecked || n.state > kPartly || rest.empty()) continue;
    // A folder name holds no separator; only a drive's mount point does.
    if (n.depth > 0 && (rest.find('/') != std::string_view::npos || rest == "." || rest == ".."))
      continue;
    n.text = std::string(rest);
    nodes.push_back(std::move(n));
  }
  return IndexScopeTree(std::move(nodes));
}

std::string IndexScopeTree::toText() const {
  std::vector<std::string> lines;
  lines.reserve(nodes_.size());
  for (const auto& n : nodes_)
    lines.push_back(std::string(static_cast<size_t>(n.depth), '\t') + std::to_string(n.state) +
                    "|" + std::to_string(n.image) + "|" + std::to_string(n.selectedImage) + "|" +
                    n.text);
  return joinLinesCrLf(lines);
}

IndexScopeTree IndexScopeTree::defaultTree(const std::vector<std::string>& driveRoots) {
  std::vector<ScopeNode> nodes;
  for (size_t i = 0; i < driveRoots.size(); ++i)
    nodes.push_back({0, i == 1 ? kChecked : kUnchecked, 1, 1, withoutTrailingSlash(driveRoots[i])});
  return IndexScopeTree(std::move(nodes));
}

size_t IndexScopeTree::parentOf(size_t i) const {
  if (i >= nodes_.size() || nodes_[i].depth == 0) return npos;
  // Walks backwards to the nearest earlier node that is one level shallower; in tree order that
  // node is the parent.
  for (size_t j = i; j-- > 0;)
    if (nodes_[j].depth == nodes_[i].depth - 1) return j;
  return npos;
}

size_t IndexScopeTree::subtreeEnd(size_t i) const {
  size_t j = i + 1;
  while (j < nodes_.size() && nodes_[j].depth > nodes_[i].depth) ++j;
  return j;
}

std::string IndexScopeTree::fullPath(size_t i) const {
  if (i >= nodes_.size()) return {};
  std::vector<size_t> chain;
  // The chain runs from the node up to its drive. Example: drive "/home", then "me", then "docs"
  // gives "/home/me/docs/".
  for (size_t j = i; j != npos; j = parentOf(j)) chain.push_back(j);
  std::string path = withTrailingSlash(nodes_[chain.back()].text);
  for (size_t k = chain.size() - 1; k-- > 0;) path += nodes_[chain[k]].text + "/";
  return path;
}

std::vector<std::string> IndexScopeTree::scopeList() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].state != kChecked) continue;
    const size_t parent = parentOf(i);
    if (nodes_[i].depth == 0) out.push_back(withTrailingSlash(nodes_[i].text));
    else if (parent != npos && nodes_[parent].state == kPartly) out.push_back(fullPath(i));
  }
  return out;
}

void IndexScopeTree::setCheck(size_t i, int state) {
  if (i >= nodes_.size()) return;
  const size_t end = subtreeEnd(i);
  for (size_t j = i; j < end; ++j) nodes_[j].state = state;
  // Ancestors are reworked from the nearest one upwards, since each one's state depends on the
  // states below it.
  for (size_t a = parentOf(i); a != npos; a = parentOf(a)) {
    // When checking inside a checked ancestor, that ancestor and everything above it stay as they
    // are.
    if (nodes_[a].state == kChecked && state == kChecked) break;
    bool any = false;
    const size_t aEnd = subtreeEnd(a);
    // Any descendant that is checked or partly checked makes the ancestor partly checked;
    // unchecking a node inside a checked folder therefore turns that folder partly checked.
    for (size_t j = a + 1; j < aEnd && !any; ++j) any = nodes_[j].state != kUnchecked;
    nodes_[a].state = any ? kPartly : kUnchecked;
  }
}

size_t IndexScopeTree::childNamed(size_t parent, std::string_view name) const {
  const size_t end = subtreeEnd(parent);
  for (size_t j = parent + 1; j < end; ++j)
    if (nodes_[j].depth == nodes_[parent].depth + 1 && nodes_[j].text == name) return j;
  return npos;
}

void IndexScopeTree::addChildren(size_t i, const std::vector<std::string>& names) {
  if (i >= nodes_.size()) return;
  // Inserting after the existing subtree keeps tree order; a new child inherits the parent's
  // state.
  size_t at = subtreeEnd(i);
  std::vector<ScopeNode> added;
  for (const auto& name : names)
    added.push_back({nodes_[i].depth + 1, nodes_[i].state, 2, 2, name});
  nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
}

size_t IndexScopeTree::checkFolder(const std::string& path,
                                   const std::vector<std::string>& driveRoots) {
  const std::string folder = withTrailingSlash(path);
  std::string root;
  for (const auto& r : driveRoots) {
    const std::string rs = withTrailingSlash(r);
    // The longest matching root wins: with roots "/" and "/home", "/home/me" is placed under
    // "/home".
    if (folder.starts_with(rs) && rs.size() > root.size()) root = rs;
  }
  if (root.empty()) return npos;
  const std::string text = withoutTrailingSlash(root);
  size_t node = npos;
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].depth == 0 && nodes_[i].text == text) node = i;
  if (node == npos) {
    nodes_.push_back({0, kUnchecked, 1, 1, text});
    node = nodes_.size() - 1;
  }
  std::string_view rest = std::string_view(folder).substr(root.size());
  // The folder ends with "/", so each find below locates a slash; empty and "." components (from
  // "//" or "/./") are skipped.
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    rest.remove_prefix(slash + 1);
    if (name.empty() || name == ".") continue;
    size_t child = childNamed(node, name);
    if (child == npos) {
      addChildren(node, {std::string(name)});
      // addChildren puts the new child at the end of the node's subtree, so it is the last node
      // before subtreeEnd.
      child = subtreeEnd(node) - 1;
      // A new folder below a checked one is checked through it; below anything else it starts
      // unchecked until it or its subtree is checked.
      if (nodes_[node].state != kChecked) nodes_[child].state = kUnchecked;
    }
    node = child;
  }
  // setCheck checks the node's subtree and updates its ancestors.
  setCheck(node, kChecked);
  return node;
}

std::vector<std::string> IndexScopeTree::listSubfolders(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    // A leading "." skips hidden folders as well as "." and "..".
    if (name.empty() || name[0] == '.') continue;
    struct stat st {};
    // lstat does not follow symbolic links, so a link to a folder is not S_ISDIR; entries that
    // lstat cannot examine are left out.
    if (::lstat((withTrailingSlash(folder) + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace morvane
