/*
 * Backs the folder tree for picking shares. Nodes get their first check state from the stored name
 * list and are filled with subfolders on demand; checking or unchecking covers a whole loaded
 * subtree. checkedShareRoots turns the tree back into a folder list. forEachSubfolder does the
 * listing, skipping dot names and entries that are not folders, and lets the visitor stop early.
 * collect walks the tree depth first, carrying whether the parent was checked.
 */
#include "lan/ShareTree.h"

#include "lan/ShareTest.h"

#include <dirent.h>

#include <array>
#include <string_view>

namespace morvane::lan {
namespace {

constexpr std::array<std::string_view, 8> kNeverOffered = {
    "Application Data", "System Volume Information", "RECYCLER", "Program Files",
    "Internet 临时文件", "Temp", "WINDOWS", "Temporary Internet Files"};

std::string childPath(const std::string& parent, const std::string& name) {
  // An empty parent or one ending in "/" takes the name directly, so "/" and "a" give "/a".
  return parent.empty() || parent.back() == '/' ? parent + name : parent + "/" + name;
}

bool isFolder(const std::string& parent, const dirent* e) {
  // For DT_UNKNOWN and DT_LNK the entry is opened as a directory, so a link to a folder counts as
  // a folder and a link to a file does not.
  if (e->d_type == DT_DIR) return true;
  if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) return false;
  DIR* d = ::opendir(childPath(parent, e->d_name).c_str());
  if (!d) return false;
  ::closedir(d);
  return true;
}

template <typename Visit>
void forEachSubfolder(const std::string& path, Visit visit) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    // Names starting with "." cover "." and ".." as well as hidden folders.
    if (name.empty() || name.front() == '.') continue;
    if (!isFolder(path, e)) continue;
    // A visitor returning false ends the listing; the directory is closed either way.
    if (!visit(std::string(name))) break;
  }
  ::closedir(dir);
}

void collect(const ShareTreeNode& node, bool parentChecked, const std::vector<std::string>& stored,
             std::vector<std::string>& out) {
  bool checked = node.check == ShareCheck::Checked;
  // Only the top checked node of a checked run is written, as it already covers its checked
  // descendants.
  if (checked && !parentChecked) out.push_back(node.path);
  // A partly checked node is partly checked by stored entries below it; those that no loaded
  // node stands for (the node was never opened, or the folder is not offered) stay as stored.
  if (node.check == ShareCheck::Partly && !parentChecked)
    for (const auto& entry : stored) {
      // Example: node /a is partly checked and /a/b/c is stored. If /a/b is a loaded child, that
      // child stands for the entry and collect handles it there; with no such child, /a/b/c is
      // kept as stored.
      if (entry == node.path || !isInsideFolder(entry, node.path)) continue;
      bool shown = false;
      for (const auto& child : node.children) shown = shown || isInsideFolder(entry, child.path);
      if (!shown) out.push_back(entry);
    }
  for (const auto& child : node.children) collect(child, checked, stored, out);
}

}  // namespace

ShareCheck initialShareCheck(const std::string& path, bool parentChecked,
                             const std::vector<std::string>& nameFolders) {
  if (parentChecked) return ShareCheck::Checked;
  // The first entry that lies inside the node decides: with /a/b listed before /a, a node for /a
  // becomes Partly, not Checked.
  for (const auto& entry : nameFolders)
    if (isInsideFolder(entry, path)) return entry == path ? ShareCheck::Checked : ShareCheck::Partly;
  return ShareCheck::Unchecked;
}

std::vector<std::string> shareSubfolderNames(const std::string& path) {
  std::vector<std::string> out;
  // A skipped name returns true so the listing goes on.
  forEachSubfolder(path, [&](std::string name) {
    for (auto skip : kNeverOffered)
      if (name == skip) return true;
    out.push_back(std::move(name));
    return true;
  });
  return out;
}

bool hasExpandableSubfolder(const std::string& path) {
  bool found = false;
  // Stops the listing at the first subfolder found.
  forEachSubfolder(path, [&](const std::string&) {
    found = true;
    return false;
  });
  return found;
}

void setShareCheck(ShareTreeNode& node, ShareCheck check) {
  // The same state, Partly included, is written to every loaded descendant.
  node.check = check;
  for (auto& child : node.children) setShareCheck(child, check);
}

std::vector<std::string> checkedShareRoots(const std::vector<ShareTreeNode>& roots,
                                           const std::vector<std::string>& stored) {
  std::vector<std::string> out;
  for (const auto& root : roots) collect(root, false, stored, out);
  return out;
}

}  // namespace morvane::lan
