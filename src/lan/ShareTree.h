#pragma once

#include <string>
#include <vector>

namespace morvane::lan {

// The engine side of the folder tree in which the user picks ShareNameFolders; the window
// only draws nodes and forwards clicks.

enum class ShareCheck { Unchecked, Checked, Partly };

// The state of a newly created node for folder `path`: checked under a checked parent;
// otherwise the first entry of `nameFolders` that equals `path` or lies below it decides:
// equal is checked, below is partly checked; with none it is unchecked.
ShareCheck initialShareCheck(const std::string& path, bool parentChecked,
                             const std::vector<std::string>& nameFolders);

// The subfolders a node of `path` lists, in directory order, leaving out names that begin
// with "." and the folders never offered for sharing. Unreadable folders list nothing.
std::vector<std::string> shareSubfolderNames(const std::string& path);
// Whether a node of `path` shows an expander: it has a subfolder whose name does not begin
// with "." (the left-out names still count here).
bool hasExpandableSubfolder(const std::string& path);

struct ShareTreeNode {
  std::string path;
  ShareCheck check = ShareCheck::Unchecked;
  std::vector<ShareTreeNode> children;  // loaded children only
};

// Checking or unchecking a node applies to all its loaded descendants.
void setShareCheck(ShareTreeNode& node, ShareCheck check);
// The new ShareNameFolders: each checked node whose parent is not checked, depth first,
// parents before children. Below a partly checked node, the `stored` entries that no loaded
// node stands for (under a folder never opened, or one not offered) are kept, in stored order.
std::vector<std::string> checkedShareRoots(const std::vector<ShareTreeNode>& roots,
                                           const std::vector<std::string>& stored);

}  // namespace morvane::lan
