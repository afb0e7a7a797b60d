#pragma once

#include "ui/FolderCheckTree.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace morvane {

namespace lan {
class LanService;
}

// "Share My Files": which indexed folders peers may search by content (a checked list of the
// index scope folders) and under which folders they may search names (a folder tree with
// tri-state check boxes). Created at start and kept; Save stores both lists through the engine.
class TShareSettingForm : public QDialog {
  Q_OBJECT
public:
  struct Sources {
    // The index scope folders, in order (the rows of the content list).
    std::function<std::vector<std::string>()> scopeFolders;
    // The roots of the local disks, each ending in "/" (the top of the folder tree).
    std::function<std::vector<std::string>()> driveRoots;
  };

  TShareSettingForm(lan::LanService& lan, Sources sources, QWidget* parent = nullptr);

  // Centred on the main window, in front (the content list is read again from the stored list).
  void showForm();
  // One row per scope folder, checked when the stored content list holds it.
  void loadContentList();
  // The drives at the top of the tree, their check states from the stored name list.
  void loadNameTree();
  // Save: both lists stored from the marks, the LAN state re-applied, the window closed. When
  // a list cannot be stored the window stays open and says so (saveStatus).
  void Save();

  QTreeWidget* contentList() const { return ListView1; }
  FolderCheckTree* folderTree() const { return tree_; }
  QGroupBox* contentGroup() const { return contentGroup_; }
  QGroupBox* nameGroup() const { return nameGroup_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* cancelButton() const { return cancel_; }
  QLabel* saveStatus() const { return saveStatus_; }
  QPushButton* contentSelectAllButton() const { return contentAll_; }
  QPushButton* contentUnselectAllButton() const { return contentNone_; }
  QPushButton* treeSelectAllButton() const { return treeAll_; }
  QPushButton* treeUnselectAllButton() const { return treeNone_; }
  // The content list's "Delete" on the selected row.
  void deleteSelectedRow();
  // The tree item of `path`, when it is loaded.
  QTreeWidgetItem* treeItem(const std::string& path) const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void checkAllContent(bool checked);
  void checkAllTree(bool checked);

  lan::LanService& lan_;
  Sources sources_;
  std::vector<std::string> nameFolders_;  // as stored when the tree was built
  QGroupBox* contentGroup_;
  QGroupBox* nameGroup_;
  QTreeWidget* ListView1;
  FolderCheckTree* tree_;
  QPushButton* contentAll_;
  QPushButton* contentNone_;
  QPushButton* treeAll_;
  QPushButton* treeNone_;
  QPushButton* save_;
  QPushButton* cancel_;
  QLabel* saveStatus_;
};

}  // namespace morvane
