/*
 * A QTreeWidget of folders with check boxes whose subfolders are loaded lazily. Each item keeps
 * its path and picture number in two item data roles. Opening an item reads its subfolders through
 * the Folders callbacks, and a change to its check box reaches spreadCheck when one is supplied.
 * The spreadingOff_ flag, set through withoutSpreading, marks changes the tree or the window makes
 * itself, so the itemChanged they emit spreads nothing.
 */
#include "ui/FolderCheckTree.h"

#include <QStyle>
#include <QTreeWidgetItemIterator>

namespace morvane {
namespace {

// The static_assert keeps the window's own roles, from kFirstFreeRole up, clear of these two.
constexpr int kPathRole = Qt::UserRole, kPictureRole = Qt::UserRole + 1;
static_assert(FolderCheckTree::kFirstFreeRole > kPictureRole);

}  // namespace

FolderCheckTree::FolderCheckTree(Folders folders, QWidget* parent)
    : QTreeWidget(parent), folders_(std::move(folders)) {
  setHeaderHidden(true);
  setColumnCount(1);
  connect(this, &QTreeWidget::itemExpanded, this, &FolderCheckTree::folderOpened);
  connect(this, &QTreeWidget::itemCollapsed, this, &FolderCheckTree::folderClosed);
  connect(this, &QTreeWidget::itemChanged, this, &FolderCheckTree::boxChanged);
}

std::string FolderCheckTree::pathOf(const QTreeWidgetItem* item) {
  return item->data(0, kPathRole).toString().toStdString();
}

int FolderCheckTree::pictureOf(const QTreeWidgetItem* item) { return item->data(0, kPictureRole).toInt(); }

void FolderCheckTree::setPicture(QTreeWidgetItem* item, int picture) {
  item->setData(0, kPictureRole, picture);
  const QStyle::StandardPixmap icon = picture == kDrive        ? QStyle::SP_DriveHDIcon
                                      : picture == kOpenFolder ? QStyle::SP_DirOpenIcon
                                                               : QStyle::SP_DirClosedIcon;
  item->setIcon(0, style()->standardIcon(icon));
}

QTreeWidgetItem* FolderCheckTree::attach(QTreeWidgetItem* parent, const QString& text, const std::string& path,
                                         int picture) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  item->setText(0, text);
  item->setData(0, kPathRole, QString::fromStdString(path));
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
  // When the window supplies a spreading rule, Qt's automatic tri-state is left off so Qt changes
  // no parent or child besides that rule.
  if (!folders_.spreadCheck) flags |= Qt::ItemIsAutoTristate;
  item->setFlags(flags);
  setPicture(item, picture);
  // The expander comes from hasSubfolder, so a folder can be shown as openable without listing it.
  item->setChildIndicatorPolicy(folders_.hasSubfolder(path) ? QTreeWidgetItem::ShowIndicator
                                                            : QTreeWidgetItem::DontShowIndicator);
  // A stored subtree stays reachable even when its folders are gone from the disk.
  if (parent) parent->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

QTreeWidgetItem* FolderCheckTree::addFolder(QTreeWidgetItem* parent, const QString& text, const std::string& path,
                                            Qt::CheckState state, int picture) {
  QTreeWidgetItem* item = nullptr;
  // Setting the first state emits itemChanged. Without withoutSpreading, it would reach
  // spreadCheck as if it were a user's click.
  withoutSpreading([&] {
    item = attach(parent, text, path, picture);
    item->setCheckState(0, state);
  });
  return item;
}

void FolderCheckTree::folderOpened(QTreeWidgetItem* item) {
  // Drives keep their picture. A new picture (and what the window records of it) is no check:
  // it must not spread, or a partly checked folder would uncheck everything below it.
  if (item->parent()) {
    withoutSpreading([&] {
      setPicture(item, kOpenFolder);
      emit pictureChanged(item);
    });
  }
  // Subfolders are read only when the item has no children yet. Children added from a stored tree
  // through addFolder are therefore kept rather than read again.
  if (item->childCount() > 0) return;
  const std::string path = pathOf(item);
  // Read before the first child is added: under Qt's automatic tri-state a folder with a child
  // that has no state yet shows unchecked, and every later child would take that.
  const Qt::CheckState parentState = item->checkState(0);
  withoutSpreading([&] {
    for (const std::string& name : folders_.subfolders(path)) {
      const std::string child = folders_.childPath(path, name);
      QTreeWidgetItem* added = attach(item, QString::fromStdString(name), child, kClosedFolder);
      // newState receives the state the parent showed before any child existed, for example
      // Checked for a checked folder.
      added->setCheckState(0, folders_.newState(child, parentState));
    }
  });
  // A folder that listed nothing and reports no subfolder loses its expander.
  if (item->childCount() == 0 && !folders_.hasSubfolder(path))
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void FolderCheckTree::folderClosed(QTreeWidgetItem* item) {
  if (!item->parent()) return;
  withoutSpreading([&] {
    setPicture(item, kClosedFolder);
    emit pictureChanged(item);
  });
}

void FolderCheckTree::boxChanged(QTreeWidgetItem* item, int column) {
  // Only changes in column 0 spread, and only when a rule exists. Without a rule, Qt's tri-state
  // handles the change alone.
  if (spreadingOff_ || column != 0 || !folders_.spreadCheck) return;
  folders_.spreadCheck(item, item->checkState(0) == Qt::Checked);
}

std::vector<QTreeWidgetItem*> FolderCheckTree::itemsInOrder() const {
  std::vector<QTreeWidgetItem*> out;
  // The iterator walks in pre-order: each item, then its subtree. It takes a non-const tree, hence
  // the const_cast.
  for (QTreeWidgetItemIterator it(const_cast<FolderCheckTree*>(this)); *it; ++it) out.push_back(*it);
  return out;
}

void FolderCheckTree::setCheckStates(const std::vector<Qt::CheckState>& states) {
  const auto items = itemsInOrder();
  withoutSpreading([&] {
    // The loop stops at the shorter list, so extra items or states are left untouched.
    for (size_t i = 0; i < items.size() && i < states.size(); ++i) items[i]->setCheckState(0, states[i]);
  });
}

void FolderCheckTree::withoutSpreading(const std::function<void()>& change) {
  // The previous value is restored, so nested calls keep spreading off until the outermost call
  // ends.
  const bool was = spreadingOff_;
  spreadingOff_ = true;
  change();
  spreadingOff_ = was;
}

QTreeWidgetItem* FolderCheckTree::itemFor(const std::string& path) const {
  // A linear search over all loaded items that returns the first whose path matches.
  for (QTreeWidgetItemIterator it(const_cast<FolderCheckTree*>(this)); *it; ++it)
    if (pathOf(*it) == path) return *it;
  return nullptr;
}

}  // namespace morvane
