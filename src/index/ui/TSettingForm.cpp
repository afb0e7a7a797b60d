/*
 * Edits the settings of a new index: a folder tree with check boxes, a list of file types, and an
 * information panel. showForm reloads the tree, the types and the text from IndexSettings each
 * time the dialog is shown. A check the user changes goes through setItemChecked. That method
 * rebuilds an IndexScopeTree from the widget, applies IndexScopeTree::setCheck, and copies the
 * resulting states back, so the spreading rules live in IndexScopeTree. createIndex checks the
 * choices, stores the tree and types in the settings, and emits createIndexRequested. The settings
 * are fetched through settings_ at each use.
 */
#include "index/ui/TSettingForm.h"

#include "base/PathText.h"
#include "index/IndexSettings.h"
#include "platform/MountTable.h"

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
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace morvane {
namespace {

// The selected picture as stored; once opening or closing changes the picture it follows it.
constexpr int kSelectedImageRole = FolderCheckTree::kFirstFreeRole;

// Any value other than kChecked or kPartly shows as unchecked. stateOf maps back the other way.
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

}  // namespace

// The settings are reached through a function called at each use, rather than through a stored
// reference.
TSettingForm::TSettingForm(std::function<IndexSettings&()> settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), settings_(std::move(settings)) {
  setObjectName(QStringLiteral("SettingForm"));
  setWindowTitle(QStringLiteral("Create Text Search Index"));
  resize(620, 470);

  FolderCheckTree::Folders folders;
  // Mount points of virtual file systems (/proc, /sys, /dev, /run ...) hold nothing to index
  // and are left out of the tree.
  auto hidden = std::make_shared<std::vector<std::string>>(virtualMountPoints(readMountInfo()));
  // Lists a folder's subfolders without the hidden mount points. Each child is compared as the
  // folder with a trailing slash, plus the name and a slash: "/" and "proc" give "/proc/".
  // std::binary_search needs the hidden list sorted in std::string order. The list is held through
  // a shared_ptr, so both lambdas share one copy.
  auto shown = [hidden](const std::string& folder) {
    std::vector<std::string> names = IndexScopeTree::listSubfolders(folder);
    std::erase_if(names, [&](const std::string& name) {
      return std::binary_search(hidden->begin(), hidden->end(), withTrailingSlash(folder) + name + "/");
    });
    return names;
  };
  folders.subfolders = shown;
  // This runs the full filtered listing. A folder whose only subfolders are hidden counts as
  // having none.
  folders.hasSubfolder = [shown](const std::string& path) { return !shown(path).empty(); };
  // Expects the parent path to end in a slash: "/home/" and "docs" give "/home/docs/".
  folders.childPath = [](const std::string& parent, const std::string& name) { return parent + name + "/"; };
  // A new folder takes its parent's state: inside a checked folder it is covered, elsewhere it
  // starts unchecked.
  folders.newState = [](const std::string&, Qt::CheckState parent) {
    return parent == Qt::Checked ? Qt::Checked : Qt::Unchecked;
  };
  // Each check the user changes is routed to setItemChecked.
  folders.spreadCheck = [this](QTreeWidgetItem* item, bool checked) { setItemChecked(item, checked); };
  tree_ = new FolderCheckTree(std::move(folders), this);
  tree_->setObjectName(QStringLiteral("ScopeTree"));
  // Whenever a folder's picture changes, the stored selected picture is set to it.
  connect(tree_, &FolderCheckTree::pictureChanged, this, [](QTreeWidgetItem* item) {
    item->setData(0, kSelectedImageRole, FolderCheckTree::pictureOf(item));
  });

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
  // Reloading on each showing drops any edits from a showing that was cancelled.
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

// Nodes come in tree order, each with its depth. Resizing chain to the node's depth keeps only its
// ancestors, so chain.back() is its parent. For depths 0, 1, 2, 1, the fourth node cuts chain to
// one item and hangs under the depth-0 item. Each node's depth may be at most one more than the
// one before.
void TSettingForm::loadTree(const IndexScopeTree& tree) {
  tree_->withoutSpreading([&] {
    tree_->clear();
    std::vector<QTreeWidgetItem*> chain;  // the last item seen at each depth
    std::vector<QTreeWidgetItem*> open;
    const auto& nodes = tree.nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
      const ScopeNode& n = nodes[i];
      chain.resize(static_cast<size_t>(n.depth));
      QTreeWidgetItem* item = tree_->addFolder(n.depth == 0 ? nullptr : chain.back(), QString::fromStdString(n.text),
                                               tree.fullPath(i), checkStateOf(n.state), n.image);
      item->setData(0, kSelectedImageRole, n.selectedImage);
      chain.push_back(item);
      if (n.image == FolderCheckTree::kOpenFolder) open.push_back(item);
    }
    // Expanded only after the whole tree is built, once every open folder has its children.
    for (QTreeWidgetItem* item : open) item->setExpanded(true);
  });
}

// Lists every known type, checked when its lower-case form is in IndexFileTypes. The chosen
// entries are compared as stored, so they must already be lower case, as createIndex stores them.
void TSettingForm::loadTypes() {
  IndexSettings& s = settings_();
  const auto chosen = s.IndexFileTypes();
  QFileIconProvider icons;
  types_->clear();
  for (const auto& type : s.GlobalFileTypeList()) {
    // The icon is looked up for a file name made of "x" followed by the type.
    auto* item = new QListWidgetItem(icons.icon(QFileInfo(QStringLiteral("x") + QString::fromStdString(type))),
                                     QString::fromStdString(type), types_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    std::string lower = type;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool on = std::find(chosen.begin(), chosen.end(), lower) != chosen.end();
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
}

// The nodes come out in the same order as itemsInOrder. Depth is the number of ancestors. A folder
// with no stored selected picture uses its current picture.
IndexScopeTree TSettingForm::shownTree() const {
  std::vector<ScopeNode> nodes;
  for (QTreeWidgetItem* item : tree_->itemsInOrder()) {
    ScopeNode n;
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++n.depth;
    n.state = stateOf(item->checkState(0));
    n.image = FolderCheckTree::pictureOf(item);
    const QVariant selected = item->data(0, kSelectedImageRole);
    n.selectedImage = selected.isValid() ? selected.toInt() : n.image;
    n.text = item->text(0).toStdString();
    nodes.push_back(std::move(n));
  }
  return IndexScopeTree(std::move(nodes));
}

void TSettingForm::setItemChecked(QTreeWidgetItem* item, bool checked) {
  const auto items = tree_->itemsInOrder();
  // The item's position in itemsInOrder is its node index in shownTree, since both walk the same
  // list. An item not in the tree changes nothing.
  const auto at = std::find(items.begin(), items.end(), item);
  if (at == items.end()) return;
  IndexScopeTree tree = shownTree();
  tree.setCheck(static_cast<size_t>(at - items.begin()), checked ? IndexScopeTree::kChecked : IndexScopeTree::kUnchecked);
  std::vector<Qt::CheckState> states;
  for (const ScopeNode& n : tree.nodes()) states.push_back(checkStateOf(n.state));
  // The states come back in node order, which is also the order of itemsInOrder.
  tree_->setCheckStates(states);
}

int TSettingForm::ask(const QString& text) {
  QMessageBox box(QMessageBox::Question, QString(), text, QMessageBox::Ok | QMessageBox::Cancel, this);
  return box.exec();
}

void TSettingForm::tell(const QString& text, bool warning) {
  QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, QString(), text, QMessageBox::Ok, this);
  box.exec();
}

// The settings parse and check the input. A Message outcome is shown as a warning. Add appends the
// type already checked. Any other outcome shows nothing.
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

// The type leaves the settings at once, by its lower-case text, without waiting for Create Index.
void TSettingForm::deleteType() {
  QListWidgetItem* item = types_->currentItem();
  if (!item) return;
  const std::string type = item->text().toLower().toStdString();
  delete item;
  settings_().DeleteFileType(type);
}

void TSettingForm::createIndex() {
  IndexSettings& s = settings_();
  // A non-empty scope list means an index was made before, so the user must confirm.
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
  // Tree and types are stored only after both checks pass. A refused or cancelled create leaves
  // them as they were, though types added or deleted with the buttons are already in the settings.
  IndexScopeTree tree = shownTree();
  if (tree.scopeList().empty()) {
    tell(QStringLiteral("Index scope can not be empty."), true);
    return;
  }
  s.setTree(std::move(tree));
  s.setIndexFileTypes(chosen);
  close();
  // Emitted after close, once the tree and types are stored.
  emit createIndexRequested();
}

}  // namespace morvane
