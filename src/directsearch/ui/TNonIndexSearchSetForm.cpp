/*
 * Collects the search text, scope folders and checked file types, then starts a FolderScan and
 * shows its progress in a separate run window. Each scan gets a fresh ScanToWindow listener and a
 * new generation number. The listener receives reports on the scan's threads, gathers them under
 * its mutex and posts queued calls onto the window's thread, and any call whose generation no
 * longer matches the form's is discarded. Rows reach the main window through hooks_.appendRows at
 * most every 100 ms, and the end of a scan flushes the rest before scanFinished is emitted. Type
 * edits change both the list and the program-wide IndexSettings.
 */
#include "directsearch/ui/TNonIndexSearchSetForm.h"

#include "base/RunState.h"
#include "base/Text.h"
#include "directsearch/ScanScope.h"
#include "directsearch/ui/TNonIndexSearchRunForm.h"
#include "index/IndexSettings.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <chrono>
#include <mutex>
#include <utility>

namespace morvane {
namespace {

QListWidgetItem* addTypeItem(QListWidget* list, const QString& type, bool checked) {
  // The icon is looked up for a name made of "x" plus the type, so the provider chooses it from
  // the type as a name suffix without any file having to exist.
  auto* item = new QListWidgetItem(QFileIconProvider().icon(QFileInfo(QStringLiteral("x") + type)), type, list);
  // ItemIsEditable is left out, so an item's text stays the type as listed; deleteType lower-cases
  // that text to find the stored type.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

}  // namespace

// The scan's reports, from its threads, turned into calls on the window's thread. Progress and
// rows are gathered and posted once per turn of the event loop, not once per file; a report of
// a scan older than the newest one is dropped.
class TNonIndexSearchSetForm::ScanToWindow : public ScanListener,
                                             public std::enable_shared_from_this<ScanToWindow> {
public:
  // The generation is fixed here and compared with the form's current one in every posted call.
  ScanToWindow(TNonIndexSearchSetForm* form, uint64_t generation) : form_(form), generation_(generation) {}

  void fileExamined(int64_t examined, int64_t found, const std::string& path) override {
    std::lock_guard lock(mutex_);
    examined_ = examined;
    found_ = found;
    path_ = path;
    // exchange returns the previous flag, so only the first report since the last delivery posts a
    // call. Later reports only overwrite the fields. For example, 500 files examined before the
    // event loop turns give one showProgress call, with the values of the 500th.
    if (std::exchange(progressPosted_, true)) return;
    post([](TNonIndexSearchSetForm& form, ScanToWindow& self) {
      // The flag is cleared under the lock before the values are copied, so a report arriving
      // after the copy posts again. The lock is released before showProgress so scan threads are
      // not held up by the window.
      std::unique_lock lock(self.mutex_);
      self.progressPosted_ = false;
      const qint64 examined = self.examined_, found = self.found_;
      const QString path = QString::fromStdString(self.path_);
      lock.unlock();
      form.runForm_->showProgress(examined, found, path);
    });
  }
  // Rows pile up in arrival order; only the first row since the last delivery posts a call, and
  // deliverRowsSoon then decides when they go.
  void fileFound(const FileDataRecord& row, int64_t, int64_t) override {
    std::lock_guard lock(mutex_);
    rows_.push_back(row);
    if (std::exchange(rowsPosted_, true)) return;
    post([](TNonIndexSearchSetForm& form, ScanToWindow& self) { self.deliverRowsSoon(form); });
  }
  void scanEnded(int64_t examined, int64_t found) override {
    // Not batched: every end is posted, and the rows still pending are delivered before scanEnded,
    // so the signal's receivers find all rows in the list.
    post([examined, found](TNonIndexSearchSetForm& form, ScanToWindow& self) {
      self.deliverRows(form);
      form.scanEnded(examined, found);
    });
  }

private:
  // shared_from_this needs the listener to be owned by a shared_ptr, as startSearch's make_shared
  // gives. The captured copy keeps it alive while a call is queued, even after listener_ has been
  // replaced.
  void post(std::function<void(TNonIndexSearchSetForm&, ScanToWindow&)> call) {
    // The window outlives the scan (it joins it), and a call posted to it is dropped if it goes.
    QMetaObject::invokeMethod(
        form_,
        [form = form_, self = shared_from_this(), call = std::move(call)] {
          // A call from a scan older than the newest one is dropped here, because its generation
          // no longer matches.
          if (self->generation_ == form->generation_) call(*form, *self);
        },
        Qt::QueuedConnection);
  }
  // The list copies its rows when it grows, so rows join it at most every 100 ms, not with
  // every file found; the end of the scan delivers what is left at once.
  void deliverRowsSoon(TNonIndexSearchSetForm& form) {
    // The wait is the interval minus the time since the last delivery; delivered_ starts at the
    // clock's epoch, so the first batch goes at once. Example: delivered 30 ms ago gives a 70 ms
    // wait.
    const auto wait = kRowInterval - (std::chrono::steady_clock::now() - delivered_);
    if (wait <= std::chrono::steady_clock::duration::zero()) return deliverRows(form);
    // duration_cast truncates, so 1 ms is added to keep the timer from firing just before the
    // interval ends; 70.4 ms becomes 71 ms. With &form as context the timer goes with the window.
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(wait) + std::chrono::milliseconds(1), &form,
                       [f = &form, self = shared_from_this()] {
                         if (self->generation_ == f->generation_) self->deliverRows(*f);
                       });
  }
  // Runs only on the window's thread, from the timer, a posted call or the scan end.
  void deliverRows(TNonIndexSearchSetForm& form) {
    std::vector<FileDataRecord> rows;
    {
      std::lock_guard lock(mutex_);
      // The swap takes every pending row and clears rowsPosted_ under the lock, so the next row
      // found posts again. appendRows runs outside the lock so the scan threads can keep adding.
      rows.swap(rows_);
      rowsPosted_ = false;
    }
    // Touched only on the window's thread, so it needs no lock.
    delivered_ = std::chrono::steady_clock::now();
    // An empty batch is skipped, as when a timer fires after the scan end has already taken the
    // rows.
    if (!rows.empty() && form.hooks_.appendRows) form.hooks_.appendRows(std::move(rows));
  }

  static constexpr std::chrono::milliseconds kRowInterval{100};

  TNonIndexSearchSetForm* form_;
  const uint64_t generation_;
  std::mutex mutex_;
  int64_t examined_ = 0, found_ = 0;
  std::string path_;
  std::vector<FileDataRecord> rows_;
  bool progressPosted_ = false, rowsPosted_ = false;
  std::chrono::steady_clock::time_point delivered_{};  // on the window's thread
};

// scan_ gets the run state and extractor here; widgets are children of this window, and runForm_
// is created last so the stop button can be wired to scan_.
TNonIndexSearchSetForm::TNonIndexSearchSetForm(RunState& state, ContentExtractor& extractor,
                                               std::function<IndexSettings&()> settings, Hooks hooks,
                                               QWidget* parent)
    : QDialog(parent, Qt::Dialog),
      state_(state),
      settings_(std::move(settings)),
      hooks_(std::move(hooks)),
      scan_(state, extractor) {
  setObjectName(QStringLiteral("NonIndexSearchSetForm"));
  setWindowTitle(QStringLiteral("Non-indexed Search"));
  resize(560, 420);

  // showEvent selects this text, so typing replaces it.
  Edit1 = new QLineEdit(QStringLiteral("Please Enter the Text to Search  "), this);
  Edit1->setObjectName(QStringLiteral("Edit1"));

  scopeList_ = new QTreeWidget(this);
  scopeList_->setObjectName(QStringLiteral("ScopeList"));
  scopeList_->setHeaderLabels({QStringLiteral("Folders")});
  scopeList_->setRootIsDecorated(false);
  addScope_ = new QPushButton(QStringLiteral("Add"), this);
  deleteScope_ = new QPushButton(QStringLiteral("Delete"), this);
  clearScope_ = new QPushButton(QStringLiteral("Clear All"), this);
  connect(addScope_, &QPushButton::clicked, this, &TNonIndexSearchSetForm::chooseScopeFolder);
  connect(deleteScope_, &QPushButton::clicked, this, [this] {
    // The tree row matches the index in scope_ because showScope rebuilds the tree from scope_ in
    // order; no selection gives -1 and nothing is removed.
    const int row = scopeList_->indexOfTopLevelItem(scopeList_->currentItem());
    if (row < 0 || static_cast<size_t>(row) >= scope_.size()) return;
    scope_.erase(scope_.begin() + row);
    showScope();
  });
  connect(clearScope_, &QPushButton::clicked, this, [this] {
    scope_.clear();
    showScope();
  });

  types_ = new QListWidget(this);
  types_->setObjectName(QStringLiteral("TypeList"));
  addType_ = new QPushButton(QStringLiteral("Add "), this);
  deleteType_ = new QPushButton(QStringLiteral("Delete "), this);
  connect(addType_, &QPushButton::clicked, this, &TNonIndexSearchSetForm::addType);
  connect(deleteType_, &QPushButton::clicked, this, &TNonIndexSearchSetForm::deleteType);

  search_ = new QPushButton(QStringLiteral("Search"), this);
  search_->setDefault(true);
  connect(search_, &QPushButton::clicked, this, &TNonIndexSearchSetForm::startSearch);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Search Scope:"), this), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("File Types to Search:"), this), 0, 1);
  grid->addWidget(scopeList_, 1, 0);
  grid->addWidget(types_, 1, 1);
  auto* scopeButtons = new QHBoxLayout;
  scopeButtons->addWidget(addScope_);
  scopeButtons->addWidget(deleteScope_);
  scopeButtons->addWidget(clearScope_);
  grid->addLayout(scopeButtons, 2, 0);
  auto* typeButtons = new QHBoxLayout;
  typeButtons->addWidget(addType_);
  typeButtons->addWidget(deleteType_);
  grid->addLayout(typeButtons, 2, 1);
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 2);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(search_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Edit1);
  layout->addLayout(grid, 1);
  layout->addLayout(bottom);

  runForm_ = new TNonIndexSearchRunForm(this);
  // Stop only asks the scan to stop; the window still learns of the end through the listener's
  // scanEnded.
  connect(runForm_, &TNonIndexSearchRunForm::stopRequested, this, [this] { scan_.stop(); });
}

TNonIndexSearchSetForm::~TNonIndexSearchSetForm() = default;

void TNonIndexSearchSetForm::showForm() {
  // The window is centred only when hidden, so a visible window stays where it is.
  if (QWidget* owner = parentWidget(); owner && !isVisible()) move(owner->geometry().center() - rect().center());
  show();
  raise();
  activateWindow();
}

void TNonIndexSearchSetForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The types are reloaded from the settings on every show, all unchecked.
  loadTypes();
  Edit1->setFocus();
  Edit1->selectAll();
}

void TNonIndexSearchSetForm::chooseScopeFolder() {
  QFileDialog dialog(this, QStringLiteral("Please select folders to Search."));
  dialog.setObjectName(QStringLiteral("ScopeFolderDialog"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // Only the first selected folder is added.
  AddScopeFolder(dialog.selectedFiles().first());
}

void TNonIndexSearchSetForm::AddScopeFolder(const QString& folder) {
  const auto ask = [this](const std::string& question) {
    QString text = QString::fromStdString(question);
    // The free function's questions may carry CRLF line breaks; they are turned into plain
    // newlines for the box.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::Question, QString(), text, QMessageBox::Yes | QMessageBox::No, this);
    return box.exec() == QMessageBox::Yes;
  };
  // The qualified call reaches the free function, which may ask yes/no questions through ask. Only
  // an already-selected folder is reported, and only when the hook is set; the tree is redrawn in
  // every case.
  if (morvane::AddScopeFolder(scope_, folder.toStdString(), ask) == ScopeAddition::AlreadySelected &&
      hooks_.mainStatus)
    hooks_.mainStatus(QStringLiteral("This folder is already selected!"));
  showScope();
}

void TNonIndexSearchSetForm::showScope() {
  scopeList_->clear();
  for (const auto& folder : scope_) new QTreeWidgetItem(scopeList_, {QString::fromStdString(folder)});
}

void TNonIndexSearchSetForm::loadTypes() {
  types_->clear();
  for (const auto& type : settings_().GlobalFileTypeList()) addTypeItem(types_, QString::fromStdString(type), false);
}

void TNonIndexSearchSetForm::addType() {
  QInputDialog input(this);
  input.setObjectName(QStringLiteral("FileTypeInput"));
  input.setWindowTitle(QString());
  input.setLabelText(QStringLiteral("Please input file type"));
  if (input.exec() != QDialog::Accepted) return;
  // A Message outcome is shown to the user and an Add outcome is listed; any other outcome does
  // nothing.
  const FileTypeInput answer = parseFileTypeInput(input.textValue().toStdString(), true);
  if (answer.outcome == FileTypeInput::Outcome::Message) {
    tell(QString::fromStdString(answer.text));
  } else if (answer.outcome == FileTypeInput::Outcome::Add) {
    // Listed as typed; the program-wide list keeps it lower-cased, once.
    addTypeItem(types_, QString::fromStdString(answer.text), true);
    settings_().AddNewFileType(lowerAscii(answer.text));
  }
}

void TNonIndexSearchSetForm::deleteType() {
  QListWidgetItem* item = types_->currentItem();
  if (!item) return;
  // The text is read before the item is deleted, and lower-cased to match how addType stored it.
  const std::string type = lowerAscii(item->text().toStdString());
  delete item;
  settings_().DeleteFileType(type);
}

void TNonIndexSearchSetForm::tell(const QString& text) {
  QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok, this);
  box.exec();
}

void TNonIndexSearchSetForm::startSearch() {
  ScanRequest request;
  request.text = std::string(trimmed(Edit1->text().toStdString()));
  // The checks run in order: text, then scope, then types. The first failure is shown and nothing
  // starts.
  if (request.text.empty()) return tell(QStringLiteral("Enter the text to search."));
  if (scope_.empty()) return tell(QStringLiteral("Please select search scope to search."));
  for (int i = 0; i < types_->count(); ++i)
    if (types_->item(i)->checkState() == Qt::Checked) request.types.push_back(lowerAscii(types_->item(i)->text().toStdString()));
  if (request.types.empty()) return tell(QStringLiteral("Please select file types to search."));
  request.folders = scope_;

  // A stopped scan may still be finishing its last file.
  scan_.wait();
  close();
  runForm_->reset();
  if (QWidget* owner = parentWidget()) runForm_->move(owner->geometry().center() - runForm_->rect().center());
  runForm_->show();
  if (hooks_.clearResults) hooks_.clearResults();
  // Set before the text reaches the search box, so that the box does not search it.
  state_.DirectSearchRunning = true;
  if (hooks_.setSearchText) hooks_.setSearchText(Edit1->text());
  // The generation is incremented before the new listener exists, so any report still queued from
  // an earlier scan fails the check. listener_ keeps the listener alive, since the scan holds only
  // a reference to it.
  listener_ = std::make_shared<ScanToWindow>(this, ++generation_);
  scan_.start(std::move(request), *listener_);
}

void TNonIndexSearchSetForm::scanEnded(qint64 examined, qint64 found) {
  // The run window is finished before the signal, and the rows were already delivered by the
  // posted end.
  runForm_->finish();
  emit scanFinished(examined, found);
}

}  // namespace morvane
