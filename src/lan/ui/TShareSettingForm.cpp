/*
 * Builds the sharing window from two groups: a flat checked list of the index scope folders for
 * content search, and a lazily loaded folder tree with tri-state boxes for name search. Both are
 * filled from the stored share settings on timers after construction, and the content list is
 * filled again whenever the window is shown. Save reduces the list to its checked folder paths and
 * copies the tree into a node structure. lan::checkedShareRoots turns that into name folders, and
 * both lists go to the LAN service. The window closes only when the service reports no failure.
 */
#include "lan/ui/TShareSettingForm.h"

#include "base/PathText.h"
#include "lan/LanService.h"
#include "lan/ShareTree.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace morvane {
namespace {

// Maps the tree's check state to the engine's three-valued share mark; any state other than
// checked or partially checked counts as unchecked.
lan::ShareCheck shareCheckOf(Qt::CheckState state) {
  switch (state) {
    case Qt::Checked: return lan::ShareCheck::Checked;
    case Qt::PartiallyChecked: return lan::ShareCheck::Partly;
    default: return lan::ShareCheck::Unchecked;
  }
}

// The inverse of shareCheckOf, used wherever the engine decides the mark a folder starts with.
Qt::CheckState qtCheckOf(lan::ShareCheck check) {
  switch (check) {
    case lan::ShareCheck::Checked: return Qt::Checked;
    case lan::ShareCheck::Partly: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
  }
}

// Copies an item and, recursively, each of its loaded children into a ShareTreeNode with path and
// mark. Subfolders that were never expanded have no items and so are not in the node.
lan::ShareTreeNode nodeOf(const QTreeWidgetItem* item) {
  lan::ShareTreeNode node{FolderCheckTree::pathOf(item), shareCheckOf(item->checkState(0)), {}};
  for (int i = 0; i < item->childCount(); ++i) node.children.push_back(nodeOf(item->child(i)));
  return node;
}

// Buttons are not auto-default, so pressing Enter does not press whichever button last had focus.
QPushButton* button(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TShareSettingForm::TShareSettingForm(lan::LanService& lan, Sources sources, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                          Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      lan_(lan), sources_(std::move(sources)) {
  setObjectName(QStringLiteral("ShareSettingForm"));
  setWindowTitle(QStringLiteral("Share My Files"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);

  contentGroup_ = new QGroupBox(QStringLiteral("Share my indexed files that network users can search by content"), this);
  auto* contentLayout = new QVBoxLayout(contentGroup_);
  ListView1 = new QTreeWidget(contentGroup_);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setHeaderLabels({QStringLiteral("Share"), QStringLiteral("Folder")});
  ListView1->setRootIsDecorated(false);
  ListView1->setColumnWidth(0, 40);
  ListView1->setColumnWidth(1, 600);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  // The Delete menu appears only over an existing row; each menu deletes itself on close, so every
  // right click builds a fresh one.
  connect(ListView1, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (!ListView1->itemAt(at)) return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Delete"), this, &TShareSettingForm::deleteSelectedRow);
    menu->popup(ListView1->viewport()->mapToGlobal(at));
  });
  contentLayout->addWidget(ListView1);
  auto* contentButtons = new QHBoxLayout;
  contentAll_ = button(QStringLiteral("Select All"), contentGroup_);
  contentNone_ = button(QStringLiteral("Unselect All"), contentGroup_);
  connect(contentAll_, &QPushButton::clicked, this, [this] { checkAllContent(true); });
  connect(contentNone_, &QPushButton::clicked, this, [this] { checkAllContent(false); });
  contentButtons->addWidget(contentAll_);
  contentButtons->addWidget(contentNone_);
  contentButtons->addStretch(1);
  contentLayout->addLayout(contentButtons);
  layout->addWidget(contentGroup_);

  nameGroup_ = new QGroupBox(QStringLiteral("Share my files that network users can seach by file name"), this);
  auto* nameLayout = new QVBoxLayout(nameGroup_);
  // Checking a folder checks its loaded subfolders; a folder shows what its loaded subfolders
  // hold (no spreadCheck: the tree's automatic tri-state).
  FolderCheckTree::Folders folders;
  folders.subfolders = &lan::shareSubfolderNames;
  folders.hasSubfolder = &lan::hasExpandableSubfolder;
  folders.childPath = [](const std::string& parent, const std::string& name) {
    return withTrailingSlash(parent) + name;
  };
  // A newly loaded subfolder gets its start mark from the engine. The engine is given its path,
  // whether its parent is fully checked, and the name folders as they were when the tree was
  // built.
  folders.newState = [this](const std::string& path, Qt::CheckState parent) {
    return qtCheckOf(lan::initialShareCheck(path, parent == Qt::Checked, nameFolders_));
  };
  tree_ = new FolderCheckTree(std::move(folders), nameGroup_);
  tree_->setObjectName(QStringLiteral("ShareTree"));
  nameLayout->addWidget(tree_);
  auto* treeButtons = new QHBoxLayout;
  treeAll_ = button(QStringLiteral("Select All"), nameGroup_);
  treeNone_ = button(QStringLiteral("Unselect All"), nameGroup_);
  connect(treeAll_, &QPushButton::clicked, this, [this] { checkAllTree(true); });
  connect(treeNone_, &QPushButton::clicked, this, [this] { checkAllTree(false); });
  treeButtons->addWidget(treeAll_);
  treeButtons->addWidget(treeNone_);
  treeButtons->addStretch(1);
  nameLayout->addLayout(treeButtons);
  layout->addWidget(nameGroup_);

  auto* buttons = new QHBoxLayout;
  saveStatus_ = new QLabel(this);
  saveStatus_->setObjectName(QStringLiteral("SaveStatus"));
  saveStatus_->setWordWrap(true);
  saveStatus_->setStyleSheet(QStringLiteral("color: #b00000"));
  saveStatus_->hide();
  buttons->addWidget(saveStatus_, 1);
  save_ = button(QStringLiteral("Save"), this);
  cancel_ = button(QStringLiteral("Cancel"), this);
  connect(save_, &QPushButton::clicked, this, &TShareSettingForm::Save);
  connect(cancel_, &QPushButton::clicked, this, &TShareSettingForm::close);
  buttons->addWidget(save_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  setFixedSize(680, 600);

  // The lists are read soon after start whether or not the window is ever shown.
  QTimer::singleShot(50, this, &TShareSettingForm::loadContentList);
  // The tree loads later than the list; both timers use this window as context, so neither fires
  // after it is destroyed.
  QTimer::singleShot(1000, this, &TShareSettingForm::loadNameTree);
}

void TShareSettingForm::showForm() {
  // Centres on the owner only when the owner is visible, otherwise on this window's screen; with
  // neither, the position is left as it is.
  if (QWidget* owner = parentWidget(); owner && owner->isVisible())
    move(owner->geometry().center() - rect().center());
  else if (QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - rect().center());
  show();
  raise();
  activateWindow();
}

void TShareSettingForm::showEvent(QShowEvent* event) {
  // Unsaved marks in the content list are dropped by showing the window again.
  loadContentList();
  saveStatus_->hide();
  QDialog::showEvent(event);
}

void TShareSettingForm::loadContentList() {
  lan_.shares().load();
  const std::vector<std::string> shared = lan_.shares().ShareTextFolders();
  ListView1->clear();
  // Rows follow the scope folders' order. A stored content folder that is no longer in scope gets
  // no row, and without a scopeFolders source the list stays empty.
  const std::vector<std::string> folders = sources_.scopeFolders ? sources_.scopeFolders() : std::vector<std::string>{};
  for (const std::string& folder : folders) {
    auto* item = new QTreeWidgetItem(ListView1);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setText(1, QString::fromStdString(folder));
    // Exact string comparison: a stored folder spelled differently, for example with a trailing
    // slash, shows as unchecked.
    const bool on = std::find(shared.begin(), shared.end(), folder) != shared.end();
    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  }
}

void TShareSettingForm::loadNameTree() {
  // This snapshot is what newState and Save compare against until the next Save replaces it.
  nameFolders_ = lan_.shares().ShareNameFolders();
  tree_->clear();
  const std::vector<std::string> roots = sources_.driveRoots ? sources_.driveRoots() : std::vector<std::string>{};
  for (const std::string& root : roots) {
    // The trailing slash is dropped so the node path joins cleanly with child names, e.g. root
    // "C:/" becomes "C:" and its child "Windows" becomes "C:/Windows" through childPath.
    const std::string path = withoutTrailingSlash(root);
    tree_->addFolder(nullptr, QString::fromStdString(path), path,
                     qtCheckOf(lan::initialShareCheck(path, false, nameFolders_)), FolderCheckTree::kDrive);
  }
}

void TShareSettingForm::checkAllContent(bool checked) {
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
    ListView1->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TShareSettingForm::checkAllTree(bool checked) {
  // Top-level nodes pass the state down to every loaded node.
  for (int i = 0; i < tree_->topLevelItemCount(); ++i)
    tree_->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TShareSettingForm::deleteSelectedRow() {
  // The folder stays in the index scope; it is simply not shared after Save.
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  // Only the first selected row is removed; with nothing selected nothing happens.
  if (!selected.isEmpty()) delete selected.first();
}

QTreeWidgetItem* TShareSettingForm::treeItem(const std::string& path) const { return tree_->itemFor(path); }

void TShareSettingForm::Save() {
  std::vector<std::string> textFolders;
  // Only fully checked rows become content folders; rows in this flat list have no partial state.
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
    if (ListView1->topLevelItem(i)->checkState(0) == Qt::Checked)
      textFolders.push_back(ListView1->topLevelItem(i)->text(1).toStdString());
  std::vector<lan::ShareTreeNode> roots;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) roots.push_back(nodeOf(tree_->topLevelItem(i)));
  // Given the marked nodes and the previously stored name folders, the engine returns the name
  // folders to store.
  const std::vector<std::string> nameFolders = lan::checkedShareRoots(roots, nameFolders_);
  const std::string failure = lan_.saveShareSetting(textFolders, nameFolders);
  // The snapshot is replaced even when saving failed, so folders loaded afterwards start from the
  // marks just chosen.
  nameFolders_ = nameFolders;
  // A failed Save is shown where the user is looking, and the window stays open to try again.
  saveStatus_->setText(failure.empty() ? QString() : QStringLiteral("Not saved: ") + QString::fromStdString(failure));
  saveStatus_->setVisible(!failure.empty());
  if (failure.empty()) close();
}

}  // namespace morvane
