#include "app/TMainForm.h"
#include "base/Text.h"

#include "base/DosDateTime.h"
#include "catalogue/CatalogueListener.h"
#include "engine/Engine.h"
#include "engine/StartupSequence.h"
#include "engine/FirstRunDefaults.h"
#include "ui/DesktopActions.h"
#include "app/TPleaseCreateIndexForm.h"
#include "ui/ToolbarPictures.h"
#include "app/X11HotKey.h"
#include "index/ui/DroppedFiles.h"
#include "index/ui/TCreatIndexForm.h"
#include "index/ui/TSettingForm.h"
#include "lan/LanService.h"
#include "lan/ui/TShareSettingForm.h"
#include "lan/ui/UserListController.h"
#include "platform/MountTable.h"
#include "search/ContentQuery.h"
#include "search/ResultPathsFile.h"
#include "search/TSearchClass.h"
#include "search/ui/ResultListModel.h"
#include "search/ui/TFilterForm.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QFileDialog>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QSysInfo>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <charconv>

namespace morvane {
namespace {

constexpr int kLanPanelMin = 90, kLanPanelMax = 200;
constexpr int kViewerPanelMin = 90, kViewerPanelMax = 250;
const QString kWordCaption = QStringLiteral("Word");
const QString kWordCheckCaption = QStringLiteral("Word [Exact Phrase Match Checker]");

// A stored size: a decimal integer above zero, or nothing (a bad value leaves the design size).
std::optional<int> storedSize(const SettingsFile& settings, const std::string& key) {
  const auto text = settings.get(key);
  if (!text) return std::nullopt;
  const auto value = parseDecimal<int>(*text);
  if (!value || *value <= 0) return std::nullopt;
  return value;
}

// A panel with a small heading over its contents.
QWidget* headedPanel(const QString& heading, QWidget* contents, QWidget* parent) {
  auto* panel = new QWidget(parent);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* label = new QLabel(heading, panel);
  label->setStyleSheet(QStringLiteral(
      "QLabel { background: palette(mid); color: palette(bright-text); font-weight: bold;"
      " padding: 3px 6px; }"));
  layout->addWidget(label);
  layout->addWidget(contents, 1);
  return panel;
}

QString firstIpv4() {
  for (const QNetworkInterface& adapter : QNetworkInterface::allInterfaces()) {
    const auto flags = adapter.flags();
    if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack)) continue;
    for (const QNetworkAddressEntry& entry : adapter.addressEntries()) {
      const QHostAddress ip = entry.ip();
      if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback()) return ip.toString();
    }
  }
  return {};
}

}  // namespace

// Turns the worker's reports into queued calls on the window's thread. The worker is joined
// before the window goes away, so the window outlives every call posted here.
class TMainForm::WorkerEvents : public SearchEvents {
public:
  explicit WorkerEvents(TMainForm& form) : form_(form) {}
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

TMainForm::TMainForm(Engine& engine, QWidget* parent)
    : TMainForm(engine, defaultMainFormHooks(engine), parent) {}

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
  MyPcName = hooks_.computerName.isEmpty() ? QSysInfo::machineHostName() : hooks_.computerName;

  buildToolbar();
  buildCentre();
  buildTray();
  TShareSettingForm::Sources shareSources;
  shareSources.scopeFolders = [this] { return engine_.indexScope().folders(); };
  shareSources.driveRoots = [this] {
    std::vector<std::string> roots;
    for (const auto& drive : catalogueDrives(engine_.options().drives)) roots.push_back(drive.root);
    return roots;
  };
  shareForm_ = new TShareSettingForm(engine_.lan(), std::move(shareSources), this);
  connect(this, &TMainForm::shareRequested, shareForm_, &TShareSettingForm::showForm);
  prompt_ = new TPleaseCreateIndexForm(this);
  connect(prompt_, &TPleaseCreateIndexForm::createIndexRequested, this, &TMainForm::showIndexSettings);
  connect(prompt_, &TPleaseCreateIndexForm::nonIndexedSearchRequested, this,
          &TMainForm::nonIndexedSearchRequested);
  buildIndexForms();
  restoreSizes();
  setAcceptDrops(true);
  startup_ = std::make_unique<StartupSequence>(engine_, startupHooks());
  QTimer::singleShot(50, this, &TMainForm::DelayedStart);
}

StartupHooks TMainForm::startupHooks() {
  // The catalogue's progress texts go to the status bar; a window closed meanwhile is skipped.
  struct StatusToWindow : CatalogueListener {
    QPointer<TMainForm> form;
    void catalogueStatus(const std::string& text, bool finished) override {
      QMetaObject::invokeMethod(qApp, [form = form, text = QString::fromStdString(text), finished] {
        if (form) form->showFileInfoLoad(text, finished);
      });
    }
  };
  StartupHooks hooks;
  auto status = std::make_shared<StatusToWindow>();
  status->form = this;
  hooks.catalogueStatus = std::move(status);
  hooks.network = [this] {
    if (hooks_.applyNetworkStatus) hooks_.applyNetworkStatus(*this);
  };
  hooks.monitorFailed = [this](const std::string& reason) {
    status2_->setText(QStringLiteral("File changes are not followed: ") + QString::fromStdString(reason));
  };
  hooks.firstRun = [this] { showIndexSettings(); };
  return hooks;
}

TMainForm::~TMainForm() {
  engine_.state().ProgramRunning = false;
  if (worker_) worker_->stop();
  startup_.reset();
}

void TMainForm::buildToolbar() {
  auto* bar = new QToolBar(QStringLiteral("ToolBar2"), this);
  bar->setObjectName(QStringLiteral("ToolBar2"));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize({40, 40});
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  addToolBar(Qt::TopToolBarArea, bar);

  auto button = [&](const QString& caption, const QString& hint, ToolbarPicture picture) {
    auto* b = new QToolButton(bar);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(toolbarPicture(picture));
    b->setIconSize({40, 40});
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
  };
  ToolButton4 = button(QStringLiteral("          File Name        "), QStringLiteral("File Name Search"),
                       ToolbarPicture::FileName);
  ToolButton5 = button(QStringLiteral("Content"), QStringLiteral("Indexed Content Search"),
                       ToolbarPicture::Content);
  for (QToolButton* b : {ToolButton4, ToolButton5}) b->setCheckable(true);
  // Grouped check buttons: a click on the down one keeps it down.
  connect(ToolButton4, &QToolButton::clicked, this, [this] { SetSearchMode(kFileNameMode); });
  connect(ToolButton5, &QToolButton::clicked, this, [this] { SetSearchMode(kContentMode); });
  bar->addSeparator();
  ToolButton7 = button(QStringLiteral("Indexer"), QStringLiteral("Create Search Index"), ToolbarPicture::Indexer);
  connect(ToolButton7, &QToolButton::clicked, this, &TMainForm::indexerClicked);
  bar->addSeparator();
  auto* share = button(QStringLiteral("Share"), QStringLiteral("Share my files to allow network users to search"),
                       ToolbarPicture::Share);
  connect(share, &QToolButton::clicked, this, &TMainForm::shareRequested);
  auto* fileGet = button(QStringLiteral("File-Get"), QStringLiteral("Get the found files from other computers"),
                         ToolbarPicture::FileGet);
  connect(fileGet, &QToolButton::clicked, this, &TMainForm::fileGetRequested);
  bar->addSeparator();
  ToolButton1 = button(QStringLiteral("Help"), QStringLiteral("Help"), ToolbarPicture::Help);
  auto* exit = button(QStringLiteral("Exit"), QStringLiteral("Exit"), ToolbarPicture::Exit);
  connect(exit, &QToolButton::clicked, this, &TMainForm::exitProgram);

  PopupMenu7 = new QMenu(this);
  // The update check and the maker's web pages come with their own work; until then they
  // are offered but disabled.
  for (const char* item : {"Check For Updates", "Online Manual", "Contact Us", "Home Page"})
    PopupMenu7->addAction(QString::fromLatin1(item))->setEnabled(false);
  PopupMenu7->addAction(QStringLiteral("About"), this, [this] {
    QMessageBox::about(this, QStringLiteral("About"),
                       QStringLiteral("Morvane  V") + QString::fromLatin1(kVersion) +
                           QStringLiteral("\nDesktop search by file name and content."));
  });
  connect(ToolButton1, &QToolButton::clicked, this, [this] {
    PopupMenu7->popup(ToolButton1->mapToGlobal(QPoint(0, ToolButton1->height())));
  });
}

void TMainForm::buildCentre() {
  auto* centre = new QWidget(this);
  auto* layout = new QVBoxLayout(centre);
  layout->setContentsMargins(2, 2, 2, 0);
  layout->setSpacing(2);

  Edit1 = new QLineEdit(centre);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setClearButtonEnabled(true);
  QFont big = Edit1->font();
  big.setPointSizeF(big.pointSizeF() * 1.25);
  Edit1->setFont(big);
  connect(Edit1, &QLineEdit::textChanged, this, &TMainForm::Edit1Change);
  connect(Edit1, &QLineEdit::returnPressed, this, &TMainForm::GoSearch);
  layout->addWidget(Edit1);

  Panel4 = new QWidget(centre);
  Panel4->setFixedHeight(30);
  auto* panel4Layout = new QVBoxLayout(Panel4);
  panel4Layout->setContentsMargins(0, 0, 0, 0);
  filter_ = new TFilterForm(filters_, [this] { GoSearch(); }, Panel4);
  panel4Layout->addWidget(filter_);
  connect(filter_, &TFilterForm::restoreSearchModeDue, this, &TMainForm::restoreSearchMode);
  connect(filter_, &TFilterForm::saveRequested, this, &TMainForm::SaveSearchResult);
  connect(filter_, &TFilterForm::nonIndexedSearchRequested, this, &TMainForm::nonIndexedSearchRequested);
  connect(filter_, &TFilterForm::exactPhraseCheckRequested, this, [this] {
    setWordColumn(0);
    emit exactPhraseCheckRequested();
  });
  layout->addWidget(Panel4);

  // Result tabs: the first one local, the other seven for LAN computers (hidden until used).
  RzPageControl1 = new QTabWidget(centre);
  RzPageControl1->setTabPosition(QTabWidget::South);
  ListView1 = new QTableView(RzPageControl1);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  model_ = new ResultListModel(engine_.state(), ListView1);
  ListView1->setModel(model_);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1->setShowGrid(false);
  ListView1->setWordWrap(false);
  ListView1->setIconSize({16, 16});
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setStyleSheet(QStringLiteral("QTableView { background: white; }"));
  ListView1->verticalHeader()->hide();
  ListView1->verticalHeader()->setDefaultSectionSize(20);
  ListView1->horizontalHeader()->setSectionsClickable(true);
  ListView1->horizontalHeader()->setHighlightSections(false);
  ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  const int widths[] = {150, 200, 120, 70, 1000, 1};
  for (int c = 0; c < ResultListModel::kColumnCount; ++c) ListView1->setColumnWidth(c, widths[c]);
  connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TMainForm::resultColumnClicked);
  connect(ListView1, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) openSelected(false);
  });
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListView1, &QTableView::customContextMenuRequested, this, &TMainForm::resultListMenu);
  connect(ListView1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (const FileDataRecord* row = model_->rowAt(current.row()))
              emit resultRowSelected(QString::fromStdString(row->filePath), row->RecordType);
          });
  // No icon is looked up while the user drags the scroll bar; its release repaints.
  QScrollBar* scroll = ListView1->verticalScrollBar();
  connect(scroll, &QScrollBar::sliderPressed, this, [this] { model_->setScrolling(true); });
  connect(scroll, &QScrollBar::sliderReleased, this, [this] { model_->setScrolling(false); });
  RzPageControl1->addTab(ListView1, MyPcName);
  for (int i = 2; i <= 8; ++i) {
    auto* lanList = new QTableView(RzPageControl1);
    lanList->setObjectName(QStringLiteral("ListView%1").arg(i));
    RzPageControl1->addTab(lanList, QString());
    RzPageControl1->setTabVisible(i - 1, false);
  }
  QWidget* results = headedPanel(QStringLiteral("Search Result"), RzPageControl1, centre);

  UserListView = new QTreeWidget(centre);
  UserListView->setObjectName(QStringLiteral("UserListView"));
  // Row 0 is this computer; local search runs only while it is checked.
  lanList_ = new UserListController(UserListView, engine_.lan(), MyPcName, firstIpv4(), this);
  connect(lanList_, &UserListController::balloonRequested, this, &TMainForm::showBalloon);
  connect(lanList_, &UserListController::shareSettingRequested, this, &TMainForm::shareRequested);
  connect(this, &TMainForm::catalogueReady, lanList_, &UserListController::catalogueLoaded);
  Panel2 = headedPanel(QStringLiteral("LAN PC"), UserListView, centre);
  Panel2->setMinimumWidth(kLanPanelMin);
  Panel2->setMaximumWidth(kLanPanelMax);

  Splitter1 = new QSplitter(Qt::Horizontal, centre);
  Splitter1->setChildrenCollapsible(false);
  Splitter1->addWidget(results);
  Splitter1->addWidget(Panel2);
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  Splitter1->setSizes({700, 160});

  RzPageControl2 = new QTabWidget(centre);
  auto* Panel3 = new QWidget(RzPageControl2);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  auto* Panel6 = new QWidget(RzPageControl2);
  Panel6->setObjectName(QStringLiteral("Panel6"));
  RzPageControl2->addTab(Panel3, QStringLiteral("  Text Location"));
  RzPageControl2->addTab(Panel6, QStringLiteral("  Full-text Content"));
  Panel1 = headedPanel(QStringLiteral("Viewers"), RzPageControl2, centre);
  Panel1->setMinimumHeight(kViewerPanelMin);
  Panel1->setMaximumHeight(kViewerPanelMax);

  Splitter2 = new QSplitter(Qt::Vertical, centre);
  Splitter2->setChildrenCollapsible(false);
  Splitter2->addWidget(Splitter1);
  Splitter2->addWidget(Panel1);
  Splitter2->setStretchFactor(0, 1);
  Splitter2->setStretchFactor(1, 0);
  Splitter2->setSizes({400, 160});
  layout->addWidget(Splitter2, 1);
  setCentralWidget(centre);

  status1_ = new QLabel(this);
  status1_->setFixedWidth(220);
  status2_ = new QLabel(this);
  status2_->setFixedWidth(400);
  statusBar()->addWidget(status1_);
  statusBar()->addWidget(status2_);
}

void TMainForm::buildTray() {
  TrayIcon1 = new QSystemTrayIcon(windowIcon(), this);
  TrayIcon1->setToolTip(QStringLiteral("Morvane"));
  PopupMenu1 = new QMenu(this);
  PopupMenu1->addAction(QStringLiteral("Restore    WIN+S"), this, &TMainForm::Restore1);
  PopupMenu1->addAction(QStringLiteral("Exit"), this, &TMainForm::exitProgram);
  TrayIcon1->setContextMenu(PopupMenu1);
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) showMainForm();
  });
  if (QSystemTrayIcon::isSystemTrayAvailable()) TrayIcon1->show();
}

void TMainForm::restoreSizes() {
  const SettingsFile& settings = engine_.settings();
  if (auto w = storedSize(settings, "MainFormWidth")) resize(*w, height());
  if (auto h = storedSize(settings, "MainFormHeight")) resize(width(), *h);
  storedViewerHeight_ = storedSize(settings, "Panel1Height");
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
  const int total = Splitter2->height();
  const int viewer = std::clamp(storedViewerHeight_.value_or(Panel1->height()), kViewerPanelMin, kViewerPanelMax);
  Splitter2->setSizes({std::max(0, total - viewer - Splitter2->handleWidth()), viewer});
  SettingsFile layout(layoutFile().toStdString());
  if (auto w = storedSize(layout, "Panel2Width")) {
    const int lan = std::clamp(*w, kLanPanelMin, kLanPanelMax);
    Splitter1->setSizes({std::max(0, Splitter1->width() - lan - Splitter1->handleWidth()), lan});
  }
}

void TMainForm::DelayedStart() {
  startup_->begin();
  RzPageControl1->setTabText(0, MyPcName);
  RzPageControl1->setCurrentIndex(0);
  setWindowTitle(windowTitle() + QStringLiteral(" V") + QString::fromLatin1(kVersion));
  if (hooks_.makeWorker) {
    worker_ = hooks_.makeWorker(engine_.state(), *events_);
    if (worker_) worker_->start();
  }
  // The engine's start-up steps, each on this thread at its time after this one.
  for (const StartupStep& step : startup_->steps())
    QTimer::singleShot(step.at, this, [run = step.run] { run(); });
  Edit1->setFocus();
  Edit1->selectAll();
  emit started();
}

void TMainForm::showFileInfoLoad(const QString& text, bool finished) {
  QMetaObject::invokeMethod(this, [this, text, finished] {
    status1_->setText(text);
    if (finished) emit catalogueReady();
  }, Qt::AutoConnection);
}

void TMainForm::Edit1Change(const QString& text) {
  emit searchTextChanged(text);
  if (!engine_.state().DirectSearchRunning) GoSearch();
}

void TMainForm::GoSearch() {
  try {
    model_->resetSortDirections();
    RzPageControl1->setTabText(0, MyPcName);
    const QTreeWidgetItem* me = UserListView->topLevelItem(0);
    const QString text = Edit1->text();
    const std::string query = text.toStdString();
    if (me && me->checkState(0) == Qt::Checked && !trimQuery(query).empty()) {
      if (searchSources_.content && engine_.state().IndexLoaded && hooks_.indexIsEmpty && hooks_.indexIsEmpty())
        prompt_->showPrompt();
      if (worker_) lastRequest_ = worker_->goSearch(query, filters_, searchSources_);
    } else {
      // An emptied box (or this computer unchecked) must not be refilled by a search that was
      // asked for earlier: it is dropped, not left to publish.
      if (worker_) worker_->cancel();
      model_->clear();
    }
    emit lanSearchRequested(text);
  } catch (...) {
    // Typing never raises an error.
  }
}

void TMainForm::SetSearchMode(int mode) {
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
  SetSearchMode(stored && *stored == "FileContent" ? kContentMode : kFileNameMode);
}

void TMainForm::showFirstResults(const ResultSetPtr& set) {
  if (set && set->stamp == lastRequest_) model_->showSet(set);
}

void TMainForm::publishResults(const ResultSetPtr& set) {
  // A set asked for before the newest request is out of date: the newer one follows.
  if (!set || set->stamp != lastRequest_) return;
  model_->showSet(set);
  const int count = model_->rowCount();
  RzPageControl1->setTabText(0, MyPcName + QStringLiteral(" (") + QString::number(count) + QStringLiteral(")"));
  emit resultsPublished(count);
}

void TMainForm::setWordColumn(int lParam) {
  if (lParam != 0 && lParam != 1) return;
  model_->setWordCaption(lParam == 1 ? kWordCheckCaption : kWordCaption);
  filter_->exactPhraseButton()->setVisible(lParam == 1);
}

void TMainForm::resultColumnClicked(int column) {
  if (model_->rowCount() < 2) return;
  if (column == ResultListModel::kWordColumn) {
    if (model_->wordCaption() != kWordCaption) {
      setWordColumn(0);
      emit exactPhraseCheckRequested();
    }
    return;
  }
  model_->sortByColumn(column);
}

void TMainForm::openSelected(bool folder) {
  const QModelIndex current = ListView1->currentIndex();
  const FileDataRecord* row = model_->rowAt(current.row());
  if (!row) return;
  const QString path = QString::fromStdString(row->filePath);
  folder ? openContainingFolder(path) : openWithDesktop(path);
}

void TMainForm::resultListMenu(const QPoint& at) {
  if (ListView1->selectionModel()->selectedRows().size() != 1) return;
  QMenu menu(this);
  menu.addAction(QStringLiteral("Open File"), this, [this] { openSelected(false); });
  menu.addAction(QStringLiteral("Open Folder"), this, [this] { openSelected(true); });
  menu.exec(ListView1->viewport()->mapToGlobal(at));
}

void TMainForm::SaveSearchResult() {
  if (model_->rowCount() == 0) return;
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("SaveDialog2"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.setNameFilter(QStringLiteral("*.txt"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString file = dialog.selectedFiles().first();
  if (!saveResultPaths(model_->paths(), file.toStdString()))
    QMessageBox::warning(this, QStringLiteral("Morvane"), QStringLiteral("Cannot write ") + file);
}

void TMainForm::buildIndexForms() {
  settingForm_ = new TSettingForm([this]() -> IndexSettings& { return engine_.indexSettings(); }, this);
  TCreatIndexForm::Hooks hooks;
  hooks.mainStatus = [this](const QString& text) { status1_->setText(text); };
  hooks.appendMatches = [this](std::vector<FileDataRecord> rows) { appendMatches(std::move(rows)); };
  hooks.clearResults = [this] {
    if (worker_) worker_->cancel();
    model_->clear();
    RzPageControl1->setTabText(0, MyPcName);
  };
  creatForm_ = new TCreatIndexForm(engine_.indexBuilder(), engine_.state(), std::move(hooks), this);
  connect(settingForm_, &TSettingForm::createIndexRequested, this,
          [this] { creatForm_->startCreatIndex(engine_.indexSettings().scope()); });
  // The builder tests every file it reads against the words in the search box.
  connect(this, &TMainForm::searchTextChanged, this, [this](const QString& text) {
    engine_.indexBuilder().UserInputChange(text.toStdString(), searchSources_.content);
  });
  connect(this, &TMainForm::filesDropped, this,
          [this](const QStringList& paths) { addDroppedFilesToIndex(this, engine_.changeMonitor(), paths); });
}

void TMainForm::appendMatches(std::vector<FileDataRecord> rows) {
  model_->appendRows(std::move(rows));
  RzPageControl1->setTabText(0, MyPcName + QStringLiteral("(") + QString::number(model_->rowCount()) + QStringLiteral(")"));
}

void TMainForm::indexerClicked() {
  const IndexBuilder& builder = engine_.indexBuilder();
  if (builder.IndexingRunning || builder.IndexPaused) creatForm_->showForm();
  else showIndexSettings();
}

void TMainForm::showIndexSettings() {
  if (hooks_.showIndexSettings) hooks_.showIndexSettings();
  else settingForm_->showForm();
}

void TMainForm::showMainForm() {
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

QString TMainForm::layoutFile() const {
  return QString::fromStdString(engine_.folders().programFolder()) + QStringLiteral("FormLayout.ini");
}

void TMainForm::saveLayout() {
  SettingsFile layout(layoutFile().toStdString());
  layout.set("Panel2Width", std::to_string(Panel2->width()));
}

void TMainForm::exitProgram() {
  hide();
  engine_.state().ProgramRunning = false;
  SettingsFile& settings = engine_.settings();
  settings.set("MainFormWidth", std::to_string(width()));
  settings.set("MainFormHeight", std::to_string(height()));
  settings.set("Panel1Height", std::to_string(Panel1->height()));
  saveLayout();
  if (worker_) worker_->stop();
  // "ExitTime", [UserOffline] to the peers, change monitoring stopped, the index written.
  startup_->shutDown();
  TrayIcon1->hide();
  exiting_ = true;
  close();
  emit exitRequested();
}

void TMainForm::showBalloon(const QString& text) {
  TrayIcon1->showMessage(QStringLiteral("Morvane"), text, QSystemTrayIcon::Information, 5000);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  emit filesDropped(paths);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (exiting_) {
    event->accept();
    return;
  }
  // The title-bar close keeps the program in the tray.
  event->ignore();
  hide();
}

}  // namespace morvane
