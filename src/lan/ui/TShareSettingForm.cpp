#include "lan/ui/TShareSettingForm.h"

#include "base/PathText.h"
#include "lan/LanService.h"
#include "lan/ShareTree.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace morvane {
namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kDriveRole = Qt::UserRole + 1;

lan::ShareCheck shareCheckOf(Qt::CheckState state) {
  switch (state) {
    case Qt::Checked: return lan::ShareCheck::Checked;
    case Qt::PartiallyChecked: return lan::ShareCheck::Partly;
    default: return lan::ShareCheck::Unchecked;
  }
}

Qt::CheckState qtCheckOf(lan::ShareCheck check) {
  switch (check) {
    case lan::ShareCheck::Checked: return Qt::Checked;
    case lan::ShareCheck::Partly: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
  }
}

std::string pathOf(const QTreeWidgetItem* item) { return item->data(0, kPathRole).toString().toStdString(); }

lan::ShareTreeNode nodeOf(const QTreeWidgetItem* item) {
  lan::ShareTreeNode node{pathOf(item), shareCheckOf(item->checkState(0)), {}};
  for (int i = 0; i < item->childCount(); ++i) node.children.push_back(nodeOf(item->child(i)));
  return node;
}

std::string childPath(const std::string& parent, const std::string& name) {
  return parent.back() == '/' ? parent + name : parent + "/" + name;
}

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
  tree_ = new QTreeWidget(nameGroup_);
  tree_->setObjectName(QStringLiteral("ShareTree"));
  tree_->setHeaderHidden(true);
  connect(tree_, &QTreeWidget::itemExpanded, this, &TShareSettingForm::expandNode);
  connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    if (!item->data(0, kDriveRole).toBool()) item->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
  });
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
  buttons->addStretch(1);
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
  QTimer::singleShot(1000, this, &TShareSettingForm::loadNameTree);
}

void TShareSettingForm::showForm() {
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
  QDialog::showEvent(event);
}

void TShareSettingForm::loadContentList() {
  lan_.shares().load();
  const std::vector<std::string> shared = lan_.shares().ShareTextFolders();
  ListView1->clear();
  const std::vector<std::string> folders = sources_.scopeFolders ? sources_.scopeFolders() : std::vector<std::string>{};
  for (const std::string& folder : folders) {
    auto* item = new QTreeWidgetItem(ListView1);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setText(1, QString::fromStdString(folder));
    const bool on = std::find(shared.begin(), shared.end(), folder) != shared.end();
    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  }
}

QTreeWidgetItem* TShareSettingForm::addNode(QTreeWidgetItem* parent, const QString& text, const std::string& path) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
  item->setText(0, text);
  item->setData(0, kPathRole, QString::fromStdString(path));
  item->setData(0, kDriveRole, parent == nullptr);
  item->setIcon(0, style()->standardIcon(parent ? QStyle::SP_DirClosedIcon : QStyle::SP_DriveHDIcon));
  // Checking a node checks its loaded descendants; a node shows what its loaded children hold.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
  const bool parentChecked = parent && parent->checkState(0) == Qt::Checked;
  item->setCheckState(0, qtCheckOf(lan::initialShareCheck(path, parentChecked, nameFolders_)));
  item->setChildIndicatorPolicy(lan::hasExpandableSubfolder(path) ? QTreeWidgetItem::ShowIndicator
                                                                  : QTreeWidgetItem::DontShowIndicator);
  return item;
}

void TShareSettingForm::loadNameTree() {
  nameFolders_ = lan_.shares().ShareNameFolders();
  tree_->clear();
  const std::vector<std::string> roots = sources_.driveRoots ? sources_.driveRoots() : std::vector<std::string>{};
  for (const std::string& root : roots) {
    const std::string path = withoutTrailingSlash(root);
    addNode(nullptr, QString::fromStdString(path), path);
  }
}

void TShareSettingForm::expandNode(QTreeWidgetItem* item) {
  if (!item->data(0, kDriveRole).toBool()) item->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
  if (item->childCount() > 0) return;
  const std::string path = pathOf(item);
  for (const std::string& name : lan::shareSubfolderNames(path))
    addNode(item, QString::fromStdString(name), childPath(path, name));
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
  if (!selected.isEmpty()) delete selected.first();
}

QTreeWidgetItem* TShareSettingForm::treeItem(const std::string& path) const {
  for (QTreeWidgetItemIterator it(tree_); *it; ++it)
    if (pathOf(*it) == path) return *it;
  return nullptr;
}

void TShareSettingForm::Save() {
  close();
  std::vector<std::string> textFolders;
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
    if (ListView1->topLevelItem(i)->checkState(0) == Qt::Checked)
      textFolders.push_back(ListView1->topLevelItem(i)->text(1).toStdString());
  std::vector<lan::ShareTreeNode> roots;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) roots.push_back(nodeOf(tree_->topLevelItem(i)));
  const std::vector<std::string> nameFolders = lan::checkedShareRoots(roots);
  lan_.saveShareSetting(textFolders, nameFolders);
  nameFolders_ = nameFolders;
}

}  // namespace morvane
