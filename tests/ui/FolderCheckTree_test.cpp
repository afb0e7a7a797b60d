// The folder tree of the index settings and share windows on a real folder tree. The window
// tests cover what each window's rules make of it; here: loading once, pictures, the expander,
// Qt's automatic tri-state upwards, and the seam of a window's own spread rule.

#include "support/TempDir.h"
#include "support/UiProgram.h"
#include "ui/FolderCheckTree.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace morvane {
namespace {

using test::TempDir;

std::vector<std::string> listFolders(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(path, ec)) {
    const std::string name = e.path().filename().string();
    if (name[0] != '.' && e.is_directory()) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A drive "disk" holding A (x, y), B (no subfolders), C (one subfolder) and a hidden folder.
struct TreeFixture {
  TempDir dir;
  std::string root;
  std::vector<std::pair<std::string, Qt::CheckState>> asked;  // newState's arguments
  std::vector<std::pair<QTreeWidgetItem*, bool>> spread;      // spreadCheck's arguments

  TreeFixture() {
    test::uiApp();
    for (const char* f : {"disk/A/x/f.txt", "disk/A/y/f.txt", "disk/B/f.txt", "disk/C/gone/f.txt", "disk/.h/s/f"})
      dir.write(f, "text");
    root = dir.path() + "/disk";
  }

  std::unique_ptr<FolderCheckTree> make(bool ownRule) {
    FolderCheckTree::Folders folders;
    folders.subfolders = listFolders;
    folders.hasSubfolder = [](const std::string& path) { return !listFolders(path).empty(); };
    folders.childPath = [](const std::string& parent, const std::string& name) { return parent + "/" + name; };
    folders.newState = [this](const std::string& path, Qt::CheckState parent) {
      asked.emplace_back(path, parent);
      return parent == Qt::Checked ? Qt::Checked : Qt::Unchecked;
    };
    if (ownRule)
      folders.spreadCheck = [this](QTreeWidgetItem* item, bool checked) { spread.emplace_back(item, checked); };
    auto tree = std::make_unique<FolderCheckTree>(std::move(folders));
    tree->addFolder(nullptr, "disk", root, Qt::Unchecked, FolderCheckTree::kDrive);
    return tree;
  }

  static QStringList children(QTreeWidgetItem* item) {
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i) out << item->child(i)->text(0);
    return out;
  }
};

TEST(FolderCheckTree, SubfoldersAreReadOnceWhenAFolderIsFirstOpened) {
  TreeFixture f;
  auto tree = f.make(false);
  QSignalSpy pictures(tree.get(), &FolderCheckTree::pictureChanged);
  QTreeWidgetItem* drive = tree->topLevelItem(0);
  EXPECT_EQ(drive->childCount(), 0);
  EXPECT_EQ(drive->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

  drive->setExpanded(true);
  EXPECT_EQ(TreeFixture::children(drive), QStringList({"A", "B", "C"}));
  EXPECT_EQ(FolderCheckTree::pictureOf(drive), FolderCheckTree::kDrive);  // a drive keeps its picture
  EXPECT_TRUE(pictures.isEmpty());
  QTreeWidgetItem* a = tree->itemFor(f.root + "/A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(FolderCheckTree::pictureOf(a), FolderCheckTree::kClosedFolder);
  EXPECT_EQ(a->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_EQ(tree->itemFor(f.root + "/B")->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);

  a->setExpanded(true);
  EXPECT_EQ(FolderCheckTree::pictureOf(a), FolderCheckTree::kOpenFolder);
  a->setExpanded(false);
  EXPECT_EQ(FolderCheckTree::pictureOf(a), FolderCheckTree::kClosedFolder);
  ASSERT_EQ(pictures.size(), 2);
  EXPECT_EQ(pictures.at(0).at(0).value<QTreeWidgetItem*>(), a);

  // Opened again, the folder keeps what it read the first time.
  f.dir.write("disk/A/z/f.txt", "text");
  a->setExpanded(true);
  EXPECT_EQ(TreeFixture::children(a), QStringList({"x", "y"}));
  EXPECT_EQ(tree->itemFor(f.root + "/A/x")->text(0), "x");

  // A folder whose only subfolder went away loses its expander when opened.
  std::filesystem::remove_all(f.root + "/C/gone");
  QTreeWidgetItem* c = tree->itemFor(f.root + "/C");
  EXPECT_EQ(c->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  c->setExpanded(true);
  EXPECT_EQ(c->childCount(), 0);
  EXPECT_EQ(c->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
  EXPECT_EQ(tree->itemsInOrder().size(), 6u);  // disk, A, x, y, B, C
}

TEST(FolderCheckTree, WithoutASpreadRuleAFolderShowsWhatItsLoadedSubfoldersHold) {
  TreeFixture f;
  auto tree = f.make(false);
  tree->topLevelItem(0)->setExpanded(true);
  tree->itemFor(f.root + "/A")->setExpanded(true);
  auto state = [&](const std::string& path) { return tree->itemFor(f.root + path)->checkState(0); };
  struct Row {
    const char* path;
    Qt::CheckState set;
    Qt::CheckState disk, a, x, y;
  } rows[] = {
      {"/A", Qt::Checked, Qt::PartiallyChecked, Qt::Checked, Qt::Checked, Qt::Checked},  // passes down
      {"/A/y", Qt::Unchecked, Qt::PartiallyChecked, Qt::PartiallyChecked, Qt::Checked, Qt::Unchecked},
      {"/A/x", Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked},
      {"", Qt::Checked, Qt::Checked, Qt::Checked, Qt::Checked, Qt::Checked},
      {"/B", Qt::Unchecked, Qt::PartiallyChecked, Qt::Checked, Qt::Checked, Qt::Checked},
      {"/B", Qt::Checked, Qt::Checked, Qt::Checked, Qt::Checked, Qt::Checked},  // all held: checked
  };
  for (const Row& row : rows) {
    tree->itemFor(f.root + row.path)->setCheckState(0, row.set);
    EXPECT_EQ(state(""), row.disk) << row.path << " " << row.set;
    EXPECT_EQ(state("/A"), row.a) << row.path << " " << row.set;
    EXPECT_EQ(state("/A/x"), row.x) << row.path << " " << row.set;
    EXPECT_EQ(state("/A/y"), row.y) << row.path << " " << row.set;
  }
  EXPECT_TRUE(f.spread.empty());
}

TEST(FolderCheckTree, AWindowsSpreadRuleGetsTheUsersChecks) {
  TreeFixture f;
  auto tree = f.make(true);
  QTreeWidgetItem* drive = tree->topLevelItem(0);
  drive->setExpanded(true);  // reading subfolders is not a check
  EXPECT_TRUE(f.spread.empty());
  QTreeWidgetItem* a = tree->itemFor(f.root + "/A");
  a->setExpanded(true);
  EXPECT_TRUE(f.spread.empty()) << "a new picture is not a check";

  // The box alone changes: nothing passes down or up by itself.
  a->setCheckState(0, Qt::Checked);
  ASSERT_EQ(f.spread.size(), 1u);
  EXPECT_EQ(f.spread[0], std::make_pair(a, true));
  EXPECT_EQ(a->child(0)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(drive->checkState(0), Qt::Unchecked);
  a->setCheckState(0, Qt::PartiallyChecked);
  ASSERT_EQ(f.spread.size(), 2u);
  EXPECT_EQ(f.spread[1], std::make_pair(a, false));

  // The rule's outcome is set in tree order without coming back to it.
  tree->setCheckStates({Qt::PartiallyChecked, Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked});
  EXPECT_EQ(f.spread.size(), 2u);
  std::vector<Qt::CheckState> shown;
  for (QTreeWidgetItem* item : tree->itemsInOrder()) shown.push_back(item->checkState(0));
  EXPECT_EQ(shown, (std::vector<Qt::CheckState>{Qt::PartiallyChecked, Qt::Checked, Qt::Unchecked, Qt::Checked,
                                                Qt::Unchecked, Qt::Unchecked}));

  // Nothing done while spreading is off reaches the rule: a stored tree loads as it was.
  const size_t heard = f.spread.size();
  tree->withoutSpreading([&] {
    tree->itemFor(f.root + "/B")->setData(0, FolderCheckTree::kFirstFreeRole, 7);
    tree->itemFor(f.root + "/B")->setCheckState(0, Qt::Checked);
    a->setExpanded(false);
  });
  EXPECT_EQ(f.spread.size(), heard);
  EXPECT_EQ(FolderCheckTree::pictureOf(a), FolderCheckTree::kClosedFolder);

  // A subfolder read later is given its parent's state to decide its own.
  f.asked.clear();
  tree->itemFor(f.root + "/C")->setCheckState(0, Qt::Checked);  // the rule records; the box is set
  tree->itemFor(f.root + "/C")->setExpanded(true);
  ASSERT_EQ(f.asked.size(), 1u);
  EXPECT_EQ(f.asked[0], std::make_pair(f.root + "/C/gone", Qt::Checked));
  EXPECT_EQ(tree->itemFor(f.root + "/C/gone")->checkState(0), Qt::Checked);
}

}  // namespace
}  // namespace morvane
