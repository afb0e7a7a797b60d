#include "index/ui/TSettingForm.h"

#include "index/IndexSettings.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace morvane {
namespace {

constexpr int kImageRole = Qt::UserRole, kSelectedImageRole = Qt::UserRole + 1, kPathRole = Qt::UserRole + 2;

Qt::CheckState checkStateOf(int state) {
  return state == IndexScopeTree::kChecked  ? Qt::Checked
         : state == IndexScopeTree::kPartly ? Qt::PartiallyChecked
                                            : Qt::Unchecked;
}

int stateOf(Qt::CheckState s) {
  return s == Qt::Checked ? IndexScopeTree::kChecked
         : s == Qt::PartiallyChecked ? IndexScopeTree::kPartly
                                     : IndexScopeTree::kUnchecked;
}

QIcon pictureOf(int image) {
  QStyle* style = QApplication::style();
  switch (image) {
    case 1: return style->standardIcon(QStyle::SP_DriveHDIcon);
    case 0: return style->standardIcon(QStyle::SP_DirOpenIcon);
    default: return style->standardIcon(QStyle::SP_DirClosedIcon);
  }
}

std::string pathOf(const QTreeWidgetItem* item) { return item->data(0, kPathRole).toString().toStdString(); }

void setPicture(QTreeWidgetItem* item, int image) {
  item->setData(0, kImageRole, image);
  item->setData(0, kSelectedImageRole, image);
  item->setIcon(0, pictureOf(image));
}

// The has-children mark: an arrow while the folder has a sub-folder that an expansion would list.
void markChildren(QTreeWidgetItem* item) {
  const bool any = item->childCount() > 0 || !IndexScopeTree::listSubfolders(pathOf(item)).empty();
  item->setChildIndicatorPolicy(any ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
}

QTreeWidgetItem* newItem(const QString& text, int state, int image, int selectedImage, const std::string& path) {
  auto* item = new QTreeWidgetItem(QStringList{text});
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(0, checkStateOf(state));
  item->setData(0, kImageRole, image);
  item->setData(0, kSelectedImageRole, selectedImage);
  item->setData(0, kPathRole, QString::fromStdString(path));
  item->setIcon(0, pictureOf(image));
  return item;
}

}  // namespace

TSettingForm::TSettingForm(std::function<IndexSettings&()> settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), settings_(std::move(settings)) {
  setObjectName(QStringLiteral("SettingForm"));
  setWindowTitle(QStringLiteral("Create Text Search Index"));
  resize(620, 470);

  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("ScopeTree"));
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  connect(tree_, &QTreeWidget::itemExpanded, this, &TSettingForm::itemExpanded);
  connect(tree_, &QTreeWidget::itemCollapsed, this, &TSettingForm::itemCollapsed);
  connect(tree_, &QTreeWidget::itemChanged, this, &TSettingForm::itemChanged);

  types_ = new QListWidget(this);
  types_->setObjectName(QStringLiteral("TypeList"));
  add_ = new QPushButton(QStringLiteral("Add"), this);
  delete_ = new QPushButton(QStringLiteral("Delete"), this);
  connect(add_, &QPushButton::clicked, this, &TSettingForm::addType);
  connect(delete_, &QPushButton::clicked, this, &TSettingForm::deleteType);

  auto* infoPicture = new QLabel(this);
  infoPicture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  info_ = new QLabel(this);
  info_->setObjectName(QStringLiteral("IndexInformation"));
  info_->setWordWrap(true);
  info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* infoPanel = new QFrame(this);
  infoPanel->setFrameShape(QFrame::StyledPanel);
  auto* infoLayout = new QHBoxLayout(infoPanel);
  infoLayout->addWidget(infoPicture, 0, Qt::AlignTop);
  infoLayout->addWidget(info_, 1);

  create_ = new QPushButton(QStringLiteral("Create Index"), this);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  create_->setDefault(true);
  connect(create_, &QPushButton::clicked, this, &TSettingForm::createIndex);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::close);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Index Scope:"), this), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("File Types to Index"), this), 0, 1);
  grid->addWidget(tree_, 1, 0);
  auto* typeColumn = new QVBoxLayout;
  typeColumn->addWidget(types_, 1);
  auto* typeButtons = new QHBoxLayout;
  typeButtons->addWidget(add_);
  typeButtons->addWidget(delete_);
  typeColumn->addLayout(typeButtons);
  grid->addLayout(typeColumn, 1, 1);
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(create_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addWidget(infoPanel);
  layout->addLayout(buttons);
}

void TSettingForm::showForm() {
  IndexSettings& s = settings_();
  loadTree(s.tree());
  loadTypes();
  QString text = QString::fromStdString(s.informationText());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  info_->setText(text);
  if (QWidget* owner = parentWidget(); owner && !isVisible()) move(owner->geometry().center() - rect().center());
  show();
  raise();
  activateWindow();
}

void TSettingForm::loadTree(const IndexScopeTree& tree) {
  applying_ = true;
  tree_->clear();
  std::vector<QTreeWidgetItem*> chain;  // the last item seen at each depth
  std::vector<QTreeWidgetItem*> open;
  const auto& nodes = tree.nodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    const ScopeNode& n = nodes[i];
    auto* item = newItem(QString::fromStdString(n.text), n.state, n.image, n.selectedImage, tree.fullPath(i));
    chain.resize(static_cast<size_t>(n.depth));
    if (n.depth == 0) tree_->addTopLevelItem(item);
    else chain.back()->addChild(item);
    chain.push_back(item);
    if (n.image == 0) open.push_back(item);
  }
  for (QTreeWidgetItem* item : itemsInOrder()) markChildren(item);
  for (QTreeWidgetItem* item : open) item->setExpanded(true);
  applying_ = false;
}

void TSettingForm::loadTypes() {
  IndexSettings& s = settings_();
  const auto chosen = s.IndexFileTypes();
  QFileIconProvider icons;
  types_->clear();
  for (const auto& type : s.GlobalFileTypeList()) {
    auto* item = new QListWidgetItem(icons.icon(QFileInfo(QStringLiteral("x") + QString::fromStdString(type))),
                                     QString::fromStdString(type), types_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    std::string lower = type;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool on = std::find(chosen.begin(), chosen.end(), lower) != chosen.end();
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
}

std::vector<QTreeWidgetItem*> TSettingForm::itemsInOrder() const {
  std::vector<QTreeWidgetItem*> out;
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
    out.push_back(item);
    for (int c = 0; c < item->childCount(); ++c) walk(item->child(c));
  };
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) walk(tree_->topLevelItem(i));
  return out;
}

IndexScopeTree TSettingForm::shownTree() const {
  std::vector<ScopeNode> nodes;
  for (QTreeWidgetItem* item : itemsInOrder()) {
    ScopeNode n;
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++n.depth;
    n.state = stateOf(item->checkState(0));
    n.image = item->data(0, kImageRole).toInt();
    n.selectedImage = item->data(0, kSelectedImageRole).toInt();
    n.text = item->text(0).toStdString();
    nodes.push_back(std::move(n));
  }
  return IndexScopeTree(std::move(nodes));
}

void TSettingForm::itemExpanded(QTreeWidgetItem* item) {
  if (item->parent()) setPicture(item, 0);
  if (item->childCount() > 0) return;
  const auto names = IndexScopeTree::listSubfolders(pathOf(item));
  if (names.empty()) {
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    return;
  }
  // A new folder takes its parent's state: inside a checked folder it is covered, elsewhere
  // it starts unchecked.
  const int state = stateOf(item->checkState(0)) == IndexScopeTree::kChecked ? IndexScopeTree::kChecked
                                                                              : IndexScopeTree::kUnchecked;
  const bool was = applying_;
  applying_ = true;
  for (const auto& name : names) {
    auto* child = newItem(QString::fromStdString(name), state, 2, 2, pathOf(item) + name + "/");
    item->addChild(child);
    markChildren(child);
  }
  applying_ = was;
}

void TSettingForm::itemCollapsed(QTreeWidgetItem* item) {
  if (item->parent()) setPicture(item, 2);
}

void TSettingForm::itemChanged(QTreeWidgetItem* item, int column) {
  if (applying_ || column != 0) return;
  setItemChecked(item, item->checkState(0) == Qt::Checked);
}

void TSettingForm::setItemChecked(QTreeWidgetItem* item, bool checked) {
  const auto items = itemsInOrder();
  const auto at = std::find(items.begin(), items.end(), item);
  if (at == items.end()) return;
  IndexScopeTree tree = shownTree();
  tree.setCheck(static_cast<size_t>(at - items.begin()), checked ? IndexScopeTree::kChecked : IndexScopeTree::kUnchecked);
  applyStates(tree);
}

void TSettingForm::applyStates(const IndexScopeTree& tree) {
  const auto items = itemsInOrder();
  applying_ = true;
  for (size_t i = 0; i < items.size() && i < tree.nodes().size(); ++i)
    items[i]->setCheckState(0, checkStateOf(tree.nodes()[i].state));
  applying_ = false;
}

int TSettingForm::ask(const QString& text) {
  QMessageBox box(QMessageBox::Question, QString(), text, QMessageBox::Ok | QMessageBox::Cancel, this);
  return box.exec();
}

void TSettingForm::tell(const QString& text, bool warning) {
  QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, QString(), text, QMessageBox::Ok, this);
  box.exec();
}

void TSettingForm::addType() {
  QInputDialog input(this);
  input.setObjectName(QStringLiteral("FileTypeInput"));
  input.setWindowTitle(QString());
  input.setLabelText(QStringLiteral("Please input file type"));
  if (input.exec() != QDialog::Accepted) return;
  const FileTypeInput result = settings_().addFileTypeFromInput(input.textValue().toStdString());
  if (result.outcome == FileTypeInput::Outcome::Message) {
    tell(QString::fromStdString(result.text), true);
  } else if (result.outcome == FileTypeInput::Outcome::Add) {
    const QString type = QString::fromStdString(result.text);
    auto* item = new QListWidgetItem(QFileIconProvider().icon(QFileInfo(QStringLiteral("x") + type)), type, types_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
}

void TSettingForm::deleteType() {
  QListWidgetItem* item = types_->currentItem();
  if (!item) return;
  const std::string type = item->text().toLower().toStdString();
  delete item;
  settings_().DeleteFileType(type);
}

void TSettingForm::createIndex() {
  IndexSettings& s = settings_();
  if (!s.IndexScopeList().empty() &&
      ask(QStringLiteral("You have created a search index before. Are you sure to create a new index ?")) !=
          QMessageBox::Ok)
    return;
  std::vector<std::string> chosen;
  for (int i = 0; i < types_->count(); ++i)
    if (types_->item(i)->checkState() == Qt::Checked) chosen.push_back(types_->item(i)->text().toLower().toStdString());
  if (chosen.empty()) {
    tell(QStringLiteral("Index file type can not be empty."), true);
    return;
  }
  IndexScopeTree tree = shownTree();
  if (tree.scopeList().empty()) {
    tell(QStringLiteral("Index scope can not be empty."), true);
    return;
  }
  s.setTree(std::move(tree));
  s.setIndexFileTypes(chosen);
  close();
  emit createIndexRequested();
}

}  // namespace morvane
