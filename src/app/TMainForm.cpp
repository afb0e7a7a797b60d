/*
 * Builds the main window and drives its life. The constructor builds every panel and form, then a
 * 50 ms timer runs DelayedStart, which begins the StartupSequence, creates and starts the search
 * worker and schedules each start-up step on this thread. Typing goes through Edit1Change to
 * GoSearch, which asks the worker for a new result set and keeps the request's stamp in
 * lastRequest_. WorkerEvents posts the worker's replies back to this thread, where only a set
 * carrying that stamp is shown. The title-bar close only hides the window, while exitProgram saves
 * the layout, stops the worker, the transfer and the start-up sequence, and then closes for good.
 */
#include "app/TMainForm.h"

#include "app/MainWindowLayout.h"
#include "app/TPleaseCreateIndexForm.h"
#include "app/X11HotKey.h"
#include "catalogue/CatalogueListener.h"
#include "engine/Engine.h"
#include "engine/FirstRunDefaults.h"
#include "engine/StartupSequence.h"
#include "index/ui/TCreatIndexForm.h"
#include "index/ui/TSettingForm.h"
#include "lan/LanService.h"
#include "lan/FileTransmission.h"
#include "lan/ui/TShareSettingForm.h"
#include "platform/MountTable.h"
#include "search/ContentQuery.h"
#include "search/TSearchClass.h"
#include "search/ui/ResultListModel.h"
#include "ui/ToolbarPictures.h"
#include "update/ui/UpdateController.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSysInfo>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace morvane {

// Turns the worker's reports into queued calls on the window's thread. The worker is joined
// before the window goes away, so the window outlives every call posted here.
class TMainForm::WorkerEvents : public SearchEvents {
public:
  explicit WorkerEvents(TMainForm& form) : form_(form) {}
  // Each report is queued to the form's thread, so the worker returns at once and the form is
  // touched only on its own thread. The set pointer is captured by value, so the call does not
  // depend on the worker's reference argument.
  void setWordColumn(int lParam) override {
    QMetaObject::invokeMethod(&form_, [f = &form_, lParam] { f->setWordColumn(lParam); }, Qt::QueuedConnection);
  }
  void showFirstResults(const ResultSetPtr& set) override {
    QMetaObject::invokeMethod(&form_, [f = &form_, set] { f->showFirstResults(set); }, Qt::QueuedConnection);
  }
  void publishResults(const ResultSetPtr& set) override {
    QMetaObject::invokeMethod(&form_, [f = &form_, set] { f->publishResults(set); }, Qt::QueuedConnection);
  }

private:
  TMainForm& form_;
};

// Delegates with defaultMainFormHooks(engine), so both constructors build the window the same way.
TMainForm::TMainForm(Engine& engine, QWidget* parent)
    : TMainForm(engine, defaultMainFormHooks(engine), parent) {}

// filters_ start from the current time. events_ exists before DelayedStart makes the worker, which
// reports through it.
TMainForm::TMainForm(Engine& engine, MainFormHooks hooks, QWidget* parent)
    : QMainWindow(parent), engine_(engine), hooks_(std::move(hooks)),
      filters_(FilterState::startingAt(std::time(nullptr))),
      events_(std::make_unique<WorkerEvents>(*this)) {
  setWindowTitle(QStringLiteral("Morvane "));
  setWindowIcon(toolbarPicture(ToolbarPicture::Program));
  setMinimumSize(790, 516);
  resize(900, 640);
  // Super+S restores the window from anywhere (X11 only; elsewhere the key does nothing).
  auto* hotKey = new X11HotKey(this);
  connect(hotKey, &X11HotKey::pressed, this, &TMainForm::Restore1);
  // An empty computerName hook falls back to the host name; MyPcName labels the local result tab.
  MyPcName = hooks_.computerName.isEmpty() ? QSysInfo::machineHostName() : hooks_.computerName;

  buildToolbar();
  buildCentre();
  buildTray();
  // The share form calls these lambdas whenever it needs them, so it reads the engine's current
  // scope folders and drive roots rather than values taken here.
  TShareSettingForm::Sources shareSources;
  shareSources.scopeFolders = [this] { return engine_.indexScope().folders(); };
  shareSources.driveRoots = [this] {
    std::vector<std::string> roots;
    for (const auto& drive : engine_.drives()) roots.push_back(drive.root);
    return roots;
  };
  shareForm_ = new TShareSettingForm(engine_.lan(), std::move(shareSources), this);
  connect(this, &TMainForm::shareRequested, shareForm_, &TShareSettingForm::showForm);
  prompt_ = new TPleaseCreateIndexForm(this);
  // The prompt's two choices lead either to the index settings or to nonIndexedSearchRequested,
  // which opens the folder scan form.
  connect(prompt_, &TPleaseCreateIndexForm::createIndexRequested, this, &TMainForm::showIndexSettings);
  connect(prompt_, &TPleaseCreateIndexForm::nonIndexedSearchRequested, this,
          &TMainForm::nonIndexedSearchRequested);
  buildIndexForms();
  buildUpdates();
  buildScanForm();
  buildTransfer();
  // Runs after the build calls because MainWindowLayout is handed Splitter1, Panel2, Splitter2 and
  // Panel1 as they stand now.
  restoreSizes();
  setAcceptDrops(true);
  // The sequence is only created here; the single-shot timer fires once the event loop runs, so no
  // start-up step runs before the window is fully built.
  startup_ = std::make_unique<StartupSequence>(engine_, startupHooks());
  QTimer::singleShot(50, this, &TMainForm::DelayedStart);
}

StartupHooks TMainForm::startupHooks() {
  // The catalogue's progress texts go to the status bar. The sequence stops the catalogue
  // thread before the window goes away, and showFileInfoLoad posts to the window's thread.
  struct StatusToWindow : CatalogueListener {
    explicit StatusToWindow(TMainForm& form) : form(form) {}
    void catalogueStatus(const std::string& text, bool finished) override {
      form.showFileInfoLoad(QString::fromStdString(text), finished);
    }
    TMainForm& form;
  };
  StartupHooks hooks;
  hooks.catalogueStatus = std::make_shared<StatusToWindow>(*this);
  hooks.network = [this] {
    // Network status is applied only when the hooks provide a way to apply it.
    if (hooks_.applyNetworkStatus) hooks_.applyNetworkStatus(*this);
  };
  hooks.monitorFailed = [this](const std::string& reason) {
    status2_->setText(QStringLiteral("File changes are not followed: ") + QString::fromStdString(reason));
  };
  hooks.firstRun = [this] { showIndexSettings(); };
  hooks.queryProgram = "window";  // morvane-cli search and status ask this window
  // Posts the text with a queued call, so a store problem can be reported from any thread and the
  // label is set on the window's thread.
  hooks.storeProblem = [this](const std::string& text) {
    QMetaObject::invokeMethod(this, [this, t = QString::fromStdString(text)] { status2_->setText(t); },
                              Qt::QueuedConnection);
  };
  return hooks;
}

// The transfer stops first and ProgramRunning is cleared so loops watching it can end. The phrase
// checker is then dropped and the worker stopped. The start-up sequence, which stops the catalogue
// thread, is reset last, while the window's members still exist.
TMainForm::~TMainForm() {
  stopTransfer();
  engine_.state().ProgramRunning = false;
  phraseCheck_.reset();
  if (worker_) worker_->stop();
  startup_.reset();
}

void TMainForm::restoreSizes() {
  layout_ = std::make_unique<MainWindowLayout>(engine_.settings(), engine_.folders().programFolder(),
                                               MainWindowLayout::Parts{this, Splitter1, Panel2, Splitter2, Panel1});
  layout_->restore();
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show centres the window and applies the panel sizes; later shows, such as
  // restoring from the tray, keep the position the user left.
  if (shownOnce_) return;
  shownOnce_ = true;
  // For an available area at 0,0 of 1920x1040 and a 900x640 window, (959,519) minus (449,319) puts
  // the top-left at (510,200).
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
  layout_->applyPanelSizes();
}

void TMainForm::DelayedStart() {
  startup_->begin();
  RzPageControl1->setTabText(0, MyPcName);
  RzPageControl1->setCurrentIndex(0);
  setWindowTitle(windowTitle() + QStringLiteral(" V") + QString::fromLatin1(kVersion));
  // worker_ stays null when there is no makeWorker hook or the hook returns null; GoSearch and
  // clearLocalResults then skip the worker.
  if (hooks_.makeWorker) {
    worker_ = hooks_.makeWorker(engine_.state(), *events_);
    if (worker_) worker_->start();
  }
  // The engine's start-up steps, each on this thread at its time after this one.
  for (const StartupStep& step : startup_->steps())
    QTimer::singleShot(step.at, this, [run = step.run] { run(); });
  // The quiet update check, a second after start (at once when asked to install without asking).
  if (updates_)
    QTimer::singleShot(hooks_.installUpdateWithoutAsking ? 0 : 1000, updates_, &UpdateController::startupCheck);
  // The search box is focused with its text selected, so typing replaces it.
  Edit1->setFocus();
  Edit1->selectAll();
  emit started();
}

void TMainForm::showFileInfoLoad(const QString& text, bool finished) {
  // AutoConnection runs the lambda directly when called on the window's thread and queues it
  // otherwise. catalogueReady is emitted only for the report marked finished.
  QMetaObject::invokeMethod(this, [this, text, finished] {
    status1_->setText(text);
    if (finished) emit catalogueReady();
  }, Qt::AutoConnection);
}

void TMainForm::Edit1Change(const QString& text) {
  emit searchTextChanged(text);
  // While a direct scan runs, typing does not start an indexed search, but the text change is
  // still announced.
  if (!engine_.state().DirectSearchRunning) GoSearch();
}

void TMainForm::GoSearch() {
  try {
    // Each new request resets the sort directions and drops the count from the local tab's text.
    model_->resetSortDirections();
    RzPageControl1->setTabText(0, MyPcName);
    const QTreeWidgetItem* me = UserListView->topLevelItem(0);
    const QString text = Edit1->text();
    const std::string query = text.toStdString();
    // The local search runs only when the first user list item is checked and the trimmed query is
    // not empty; otherwise the local list is emptied. The LAN request below is emitted in both
    // cases.
    if (me && me->checkState(0) == Qt::Checked && !trimQuery(query).empty()) {
      // The create-index prompt appears when content is searched, the index is loaded and the hook
      // reports it empty. The search is still sent.
      if (searchSources_.content && engine_.state().IndexLoaded && hooks_.indexIsEmpty && hooks_.indexIsEmpty())
        prompt_->showPrompt();
      // Only sets carrying this stamp are shown by showFirstResults and publishResults.
      if (worker_) lastRequest_ = worker_->goSearch(query, filters_, searchSources_);
    } else {
      clearLocalResults();
    }
    emit lanSearchRequested(text);
  } catch (...) {
    // Typing never raises an error.
  }
}

void TMainForm::clearLocalResults() {
  // An emptied list must not be refilled by a search asked for earlier: the running one is
  // dropped, and a set it already posted no longer matches the newest request.
  if (worker_) lastRequest_ = worker_->cancel();
  model_->clear();
}

void TMainForm::clearResultList() {
  clearLocalResults();
  // Resetting the tab text removes the row count shown by publishResults.
  RzPageControl1->setTabText(0, MyPcName);
}

void TMainForm::SetSearchMode(int mode) {
  // Any other mode value leaves the sources and the stored setting unchanged, but the buttons are
  // still synced and the search still runs again.
  if (mode == kContentMode) {
    searchSources_ = SearchSources::contentOnly();
    engine_.settings().set("SearchMode", "FileContent");
  } else if (mode == kFileNameMode) {
    searchSources_ = SearchSources::names();
    engine_.settings().set("SearchMode", "FileName");
  }
  ToolButton5->setChecked(searchSources_.content);
  ToolButton4->setChecked(searchSources_.fileNames);
  GoSearch();
}

void TMainForm::restoreSearchMode() {
  const auto stored = engine_.settings().get("SearchMode");
  // A missing setting also selects file-name mode.
  SetSearchMode(stored && *stored == "FileContent" ? kContentMode : kFileNameMode);
}

void TMainForm::indexerClicked() {
  const IndexBuilder& builder = engine_.indexBuilder();
  // While indexing runs or is paused, the progress form is shown instead of the settings.
  if (builder.IndexingRunning || builder.IndexPaused) creatForm_->showForm();
  else showIndexSettings();
}

void TMainForm::showIndexSettings() {
  // A showIndexSettings hook takes the place of the built-in setting form.
  if (hooks_.showIndexSettings) hooks_.showIndexSettings();
  else settingForm_->showForm();
}

void TMainForm::showMainForm() {
  // A minimized window is restored first, since show alone leaves it minimized.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void TMainForm::Restore1() {
  showMainForm();
  Edit1->setFocus();
  Edit1->selectAll();
}

void TMainForm::exitProgram() {
  hide();
  // ProgramRunning is cleared and the layout saved while the widgets still exist, before the
  // worker and transfer stop.
  engine_.state().ProgramRunning = false;
  layout_->save();
  if (worker_) worker_->stop();
  stopTransfer();
  // "ExitTime", [UserOffline] to the peers, change monitoring stopped, the index written.
  startup_->shutDown();
  TrayIcon1->hide();
  // Set just before close, so closeEvent accepts the close instead of hiding the window.
  exiting_ = true;
  close();
  emit exitRequested();
}

void TMainForm::showBalloon(const QString& text) {
  TrayIcon1->showMessage(QStringLiteral("Morvane"), text, QSystemTrayIcon::Information, 5000);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags carrying URLs are accepted; the local-file check waits for the drop.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  // When no dropped URL is a local file, the drop is not accepted and filesDropped is not emitted.
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  emit filesDropped(paths);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Only exitProgram sets exiting_, so only it lets the window really close.
  if (exiting_) {
    event->accept();
    return;
  }
  // The title-bar close keeps the program in the tray.
  event->ignore();
  hide();
}

}  // namespace morvane
