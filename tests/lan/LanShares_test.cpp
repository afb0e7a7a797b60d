/*
 * Tests the LAN share lists: the quoted delimited text that stores a folder list, the check that a
 * path lies inside a shared folder, saving and loading both lists, and the share tree's check
 * states and Save. The fixture builds a real folder tree with links leading into and out of a
 * shared folder. Link and folder-boundary cases run against that tree, while the list and tree
 * tests use plain strings or their own temporary folders.
 */
#include "base/DataFolders.h"
#include "base/SettingsFile.h"
#include "lan/ShareLists.h"
#include "lan/ShareTest.h"
#include "lan/ShareTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace morvane::lan {
namespace {

using test::readFile;
using test::TempDir;
using List = std::vector<std::string>;

// Each list must split back to itself after joining, including the empty one and entries that hold
// the delimiter, a quote or a tab.
TEST(LanShareListText, QuotedDelimitedTextReadsBackWhole) {
  const List lists[] = {
      {"/data/Work/", "/home/u/My Documents/", "/a|b/", "/say \"hi\"/", "/tab\there/"},
      {"/one/"},
      {},
  };
  for (const auto& list : lists) EXPECT_EQ(splitDelimitedText(joinDelimitedText(list)), list);
  // "/data/Work/" stays bare, "/My Docs/" is quoted for its blank, and "/q\"/" is quoted with its
  // inner quote doubled.
  EXPECT_EQ(joinDelimitedText({"/data/Work/", "/My Docs/", "/q\"/"}),
            "/data/Work/|\"/My Docs/\"|\"/q\"\"/\"");
}

// Splitting trims blanks around entries, and a trailing delimiter yields a final empty entry.
TEST(LanShareListText, ReadingFollowsTheDelimitedRules) {
  struct Case {
    const char* text;
    List entries;
  } cases[] = {
      {"/a/|/b/", {"/a/", "/b/"}},
      {"/My Docs/", {"/My", "Docs/"}},  // an unquoted blank ends an entry
      {"\"/My Docs/\"|/b/", {"/My Docs/", "/b/"}},
      {"  /a/ | /b/  ", {"/a/", "/b/"}},
      {"/a/|", {"/a/", ""}},
      {"\"/open", {"/open"}},           // an unterminated quote runs to the end
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitDelimitedText(c.text), c.entries) << c.text;
}

// Workshop shares the prefix "Work" without being inside it; escape and link.txt point from inside
// Work into private, and alias points at Work from outside it.
class LanShareTest : public ::testing::Test {
protected:
  LanShareTest() {
    namespace fs = std::filesystem;
    dir_.write("data/Work/a.txt", "a");
    dir_.write("data/Work/sub/b.txt", "b");
    dir_.write("data/Workshop/c.txt", "c");
    dir_.write("private/secret.txt", "s");
    // The first argument is the target and the second the new link, so each target is written
    // before its link is made.
    fs::create_symlink(dir_.file("private"), dir_.file("data/Work/escape"));
    fs::create_symlink(dir_.file("private/secret.txt"), dir_.file("data/Work/link.txt"));
    fs::create_symlink(dir_.file("data/Work"), dir_.file("alias"));
  }
  TempDir dir_;
};

// Sharing is decided on the resolved path, so links and ".." count by where they lead; missing
// files, relative paths and the empty path are never shared.
TEST_F(LanShareTest, OnlyPathsInsideASharedFolderAreShared) {
  List shared = {dir_.file("data/Work")};
  struct Case {
    std::string path;
    bool shared;
  } cases[] = {
      {dir_.file("data/Work/a.txt"), true},
      {dir_.file("data/Work/sub/b.txt"), true},
      {dir_.file("data/Work"), true},
      {dir_.file("data/Workshop/c.txt"), false},          // prefix without a folder boundary
      {dir_.file("data/Work/escape/secret.txt"), false},  // a link leading outside
      {dir_.file("data/Work/link.txt"), false},
      {dir_.file("data/Work/../../private/secret.txt"), false},
      {dir_.file("alias/a.txt"), true},                   // a link leading inside
      {dir_.file("data/Work/missing.txt"), false},
      {"data/Work/a.txt", false},                         // relative
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isPathShared(c.path, shared), c.shared) << c.path;
  // A shared entry with a trailing "/" or reached through a link means the same folder.
  EXPECT_TRUE(isPathShared(dir_.file("data/Work/a.txt"), {dir_.file("data/Work") + "/"}));
  EXPECT_TRUE(isPathShared(dir_.file("data/Work/a.txt"), {dir_.file("alias")}));
  // Empty, relative and vanished entries share nothing.
  EXPECT_FALSE(isPathShared(dir_.file("data/Work/a.txt"), {"", "data", dir_.file("gone")}));
  // "/" as an entry shares every existing absolute path.
  EXPECT_TRUE(isPathShared(dir_.file("data/Work/a.txt"), {"/"}));
}

// The text list is stored in the settings file and the name list in a separate data file.
TEST(LanShareLists, BothListsAreStoredAndLoadedBack) {
  TempDir dir;
  DataFolders folders(dir.path() + "/home/", dir.path() + "/data");
  SettingsFile settings(folders.settingsFilePath());
  {
    ShareLists lists(settings, folders);
    lists.load();
    EXPECT_FALSE(lists.sharesAnything());
    ASSERT_TRUE(lists.saveShareSetting({"/data/Work/", "/home/u/My Docs/"}));
    ASSERT_TRUE(lists.saveShareNameFolders({"/", "/home/u/Docs"}));
    EXPECT_TRUE(lists.sharesByContent());
  }
  // The folder with a blank is quoted in the stored text, as the delimited rules require.
  EXPECT_EQ(settings.get("shareFolderList"), "/data/Work/|\"/home/u/My Docs/\"");
  // Each name-list entry is written on its own line ending in CR LF.
  EXPECT_EQ(readFile(folders.getShareSettingPath() + "ShareFileByName.dat"),
            "/\r\n/home/u/Docs\r\n");
  // A fresh object loading from the same settings and folders must see both saved lists.
  ShareLists again(settings, folders);
  again.load();
  EXPECT_EQ(again.ShareTextFolders(), (List{"/data/Work/", "/home/u/My Docs/"}));
  EXPECT_EQ(again.ShareNameFolders(), (List{"/", "/home/u/Docs"}));
  EXPECT_TRUE(again.sharesByName());
}

// A listed path is Checked, an ancestor of a listed path is Partly, and a checked parent makes a
// child Checked; "/" is Partly because it holds both entries.
TEST(LanShareTree, CheckStatesFollowTheNameList) {
  List names = {"/home/u/Docs", "/srv"};
  struct Case {
    const char* path;
    bool parentChecked;
    ShareCheck check;
  } cases[] = {
      {"/srv", false, ShareCheck::Checked},
      {"/home", false, ShareCheck::Partly},
      {"/home/u", false, ShareCheck::Partly},
      {"/home/u/Docs", false, ShareCheck::Checked},
      {"/home/u/Doc", false, ShareCheck::Unchecked},  // folder boundaries, not text prefixes
      {"/srv/x", true, ShareCheck::Checked},
      {"/", false, ShareCheck::Partly},
      {"/var", false, ShareCheck::Unchecked},
  };
  for (const auto& c : cases)
    EXPECT_EQ(initialShareCheck(c.path, c.parentChecked, names), c.check) << c.path;
}

TEST(LanShareTree, SaveKeepsOnlyTheTopmostCheckedFolders) {
  ShareTreeNode docs{"/home/u/Docs", ShareCheck::Unchecked, {}};
  ShareTreeNode user{"/home/u", ShareCheck::Unchecked, {docs}};
  ShareTreeNode other{"/home/v", ShareCheck::Unchecked, {}};
  ShareTreeNode home{"/home", ShareCheck::Partly, {user, other}};
  ShareTreeNode srv{"/srv", ShareCheck::Unchecked, {}};
  // The roots hold copies of the nodes, so every later change and check goes through roots.
  std::vector<ShareTreeNode> roots = {home, srv};
  // Checking a node sets the same state on its whole subtree.
  setShareCheck(roots[0].children[0], ShareCheck::Checked);  // /home/u and, with it, Docs
  EXPECT_EQ(roots[0].children[0].children[0].check, ShareCheck::Checked);
  setShareCheck(roots[1], ShareCheck::Checked);
  // Docs is left out because its checked parent /home/u already covers it.
  EXPECT_EQ(checkedShareRoots(roots, {}), (List{"/home/u", "/srv"}));
  // Unchecking /home clears /home/u beneath it as well, leaving only /srv.
  setShareCheck(roots[0], ShareCheck::Unchecked);
  EXPECT_EQ(checkedShareRoots(roots, {}), (List{"/srv"}));
}

// Stored entries make their ancestors partly checked; Save must not lose those that no loaded
// node stands for.
TEST(LanShareTree, SaveKeepsStoredEntriesBelowFoldersNeverOpened) {
  const List stored = {"/home/u/Docs", "/home/v/Temp/x", "/home/w", "/srv/a"};
  ShareTreeNode closedHome{"/home", ShareCheck::Partly, {}};
  // The closed /home node keeps every stored entry beneath it, while /srv/a lies outside every
  // given root and is left out.
  EXPECT_EQ(checkedShareRoots({closedHome}, stored), (List{"/home/u/Docs", "/home/v/Temp/x", "/home/w"}));
  // Opened: u is shown (partly, never opened) and keeps Docs; v is shown without its "Temp"
  // (never offered) and keeps it; w is shown and unchecked by the user: dropped.
  ShareTreeNode u{"/home/u", ShareCheck::Partly, {}};
  ShareTreeNode v{"/home/v", ShareCheck::Partly, {{"/home/v/y", ShareCheck::Unchecked, {}}}};
  ShareTreeNode w{"/home/w", ShareCheck::Unchecked, {}};
  ShareTreeNode openHome{"/home", ShareCheck::Partly, {u, v, w}};
  EXPECT_EQ(checkedShareRoots({openHome}, stored), (List{"/home/u/Docs", "/home/v/Temp/x"}));
  // Unchecked or checked, a node decides for everything below it.
  EXPECT_EQ(checkedShareRoots({{"/home", ShareCheck::Unchecked, {}}}, stored), List{});
  EXPECT_EQ(checkedShareRoots({{"/home", ShareCheck::Checked, {}}}, stored), List{"/home"});
}

// Temp, .cache and WINDOWS are left out, but lowercase temp is kept, so the skipped names match
// only in their exact case; plain files are never listed.
TEST(LanShareTree, SubfoldersLeaveOutHiddenAndNeverOfferedNames) {
  TempDir dir;
  for (const char* name : {"Temp/x/f", "docs/f", ".cache/f", "WINDOWS/f", "temp/f", "file"})
    dir.write(name, "");
  auto names = shareSubfolderNames(dir.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (List{"docs", "temp"}));
  EXPECT_TRUE(hasExpandableSubfolder(dir.path()));
  TempDir onlySkipped;
  onlySkipped.write("Temp/f", "");
  onlySkipped.write(".hidden/f", "");
  EXPECT_TRUE(hasExpandableSubfolder(onlySkipped.path()));  // shows an expander ...
  EXPECT_TRUE(shareSubfolderNames(onlySkipped.path()).empty());  // ... that opens to nothing
  // docs holds only a file, so it has no subfolder to expand.
  EXPECT_FALSE(hasExpandableSubfolder(dir.file("docs")));
}

}  // namespace
}  // namespace morvane::lan
