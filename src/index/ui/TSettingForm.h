#pragma once

#include "index/IndexScopeTree.h"
#include "ui/FolderCheckTree.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidgetItem;

namespace morvane {

class IndexSettings;

// The "Create Text Search Index" window: the index scope as a tree of drives and folders with
// check boxes (folders appear when their parent is first opened), the file types to index with
// "Add" and "Delete", an information panel on the current index and "Create Index".
//
// Each showing starts from the stored tree and types, so "Cancel" leaves everything as it was.
class TSettingForm : public QDialog {
  Q_OBJECT
public:
  // `settings` is loaded when the window is first shown (IndexSettings::loadSetting is the
  // caller's business; Engine::indexSettings() does it on first use).
  TSettingForm(std::function<IndexSettings&()> settings, QWidget* parent = nullptr);

  // Shows the window in front, centred on its owner, with the stored tree, types and index
  // information.
  void showForm();

  // Checks or unchecks the item as a click on its box does: its whole subtree follows and its
  // ancestors become partly checked (or unchecked) as needed.
  void setItemChecked(QTreeWidgetItem* item, bool checked);
  // The tree as the window shows it, in tree order.
  IndexScopeTree shownTree() const;

  FolderCheckTree* scopeTree() const { return tree_; }
  QListWidget* typeList() const { return types_; }
  QLabel* information() const { return info_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* deleteButton() const { return delete_; }
  QPushButton* createButton() const { return create_; }
  QPushButton* cancelButton() const { return cancel_; }

signals:
  // "Create Index" was accepted: the scope and types are set in the settings; the build
  // should start now.
  void createIndexRequested();

private:
  void loadTree(const IndexScopeTree& tree);
  void loadTypes();
  void addType();
  void deleteType();
  void createIndex();
  int ask(const QString& text);
  void tell(const QString& text, bool warning);

  std::function<IndexSettings&()> settings_;

  FolderCheckTree* tree_;
  QListWidget* types_;
  QLabel* info_;
  QPushButton* add_;
  QPushButton* delete_;
  QPushButton* create_;
  QPushButton* cancel_;
};

}  // namespace morvane
