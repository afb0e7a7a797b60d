// The main window's widgets: toolbar, centre (search box, filter bar, result tabs, LAN list,
// viewer panel, status bar), tray icon and the index windows it owns.
#include "app/AboutText.h"
#include "app/MainWindowLayout.h"
#include "app/TMainForm.h"
#include "base/SettingValues.h"
#include "engine/Engine.h"
#include "index/ui/DroppedFiles.h"
#include "index/ui/TCreatIndexForm.h"
#include "index/ui/TSettingForm.h"
#include "lan/ui/UserListController.h"
#include "search/TSearchClass.h"
#include "search/ui/ResultListModel.h"
#include "search/ui/TFilterForm.h"
#include "ui/ToolbarPictures.h"
#include "update/ui/UpdateController.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace morvane {
namespace {

// A panel with a small heading over its contents.
QWidget* headedPanel(const QString& heading, QWidget* contents, QWidget* parent) {
  auto* panel = new QWidget(parent);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* label = new QLabel(heading, panel);
  // The heading's colours are palette roles, so it follows the current style's palette.
  label->setStyleSheet(QStringLiteral(
      "QLabel { background: palette(mid); color: palette(bright-text); font-weight: bold;"
      " padding: 3px 6px; }"));
  layout->addWidget(label);
  // Stretch 1 gives the contents all the height beyond the heading's own.
  layout->addWidget(contents, 1);
  return panel;
}

// Two panes that never collapse; the first takes what the window gains or loses.
QSplitter* twoPanes(Qt::Orientation orientation, QWidget* first, QWidget* second, const QList<int>& sizes,
                    QWidget* parent) {
  auto* splitter = new QSplitter(orientation, parent);
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(first);
  splitter->addWidget(second);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  splitter->setSizes(sizes);
  return splitter;
}

// Returns the first IPv4 address of an adapter that is up and not loopback, in the order
// QNetworkInterface lists adapters and their entries; an empty string when there is none. The
// result is what the LAN list is given for this computer.
QString firstIpv4() {
  for (const QNetworkInterface& adapter : QNetworkInterface::allInterfaces()) {
    const auto flags = adapter.flags();
    if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack)) continue;
    for (const QNetworkAddressEntry& entry : adapter.addressEntries()) {
      const QHostAddress ip = entry.ip();
      // IPv6 entries are passed over, and so is a loopback address found on a non-loopback
      // adapter.
      if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback()) return ip.toString();
    }
  }
  return {};
}

}  // namespace

void TMainForm::buildToolbar() {
  auto* bar = new QToolBar(QStringLiteral("ToolBar2"), this);
  bar->setObjectName(QStringLiteral("ToolBar2"));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize({40, 40});
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // Right-clicking the bar shows no menu, so the main window's menu for hiding toolbars cannot be
  // opened from it.
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  addToolBar(Qt::TopToolBarArea, bar);

  // Each button sets the 40-pixel icon size and text-under-icon style itself, and is auto-raised
  // so it looks flat until hovered.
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
  // The spaces around the caption make this button wider than its text alone.
  ToolButton4 = button(QStringLiteral("          File Name        "), QStringLiteral("File Name Search"),
                       ToolbarPicture::FileName);
  ToolButton5 = button(QStringLiteral("Content"), QStringLiteral("Indexed Content Search"),
                       ToolbarPicture::Content);
  // Both mode buttons are checkable; each click hands SetSearchMode the mode of the button
  // clicked.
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
  // Help has no action of its own; its click opens PopupMenu7 through the connection at the end of
  // this method.
  ToolButton1 = button(QStringLiteral("Help"), QStringLiteral("Help"), ToolbarPicture::Help);
  auto* exit = button(QStringLiteral("Exit"), QStringLiteral("Exit"), ToolbarPicture::Exit);
  connect(exit, &QToolButton::clicked, this, &TMainForm::exitProgram);

  PopupMenu7 = new QMenu(this);
  // Enabled once the window has an update check (buildUpdates).
  checkForUpdates_ = PopupMenu7->addAction(QStringLiteral("Check For Updates"));
  checkForUpdates_->setEnabled(false);
  // The web pages open the addresses stored in the settings; unset (or not http/https), the
  // item stays disabled. Read each time the menu opens, so that a change shows at once.
  const std::pair<const char*, const char*> pages[] = {
      {"Online Manual", kOnlineManualKey}, {"Contact Us", kContactUsKey}, {"Home Page", kHomePageKey}};
  for (const auto& [caption, key] : pages) {
    QAction* item = PopupMenu7->addAction(QString::fromLatin1(caption));
    // The lambda keeps its own copy of the key because it runs long after this loop and its pages
    // array are gone.
    const std::string settingKey = key;
    auto address = [this, settingKey]() -> QString {
      const auto value = engine_.settings().get(settingKey);
      // A missing, empty or refused value gives an empty address, which every caller below reads
      // as no page.
      if (!value || value->empty() || refusedSettingValue(settingKey, *value)) return {};
      return QString::fromStdString(*value);
    };
    // The enabled state is set once now and again each time the menu is about to show.
    item->setEnabled(!address().isEmpty());
    // The item is the context object, so this connection ends with the item.
    connect(PopupMenu7, &QMenu::aboutToShow, item, [item, address] { item->setEnabled(!address().isEmpty()); });
    // The address is looked up again on click, so the page opened is the one in the settings at
    // that moment, and nothing opens if it has since been cleared.
    connect(item, &QAction::triggered, this, [address] {
      if (const QString url = address(); !url.isEmpty()) QDesktopServices::openUrl(QUrl(url));
    });
  }
  PopupMenu7->addAction(QStringLiteral("About"), this, [this] {
    QMessageBox::about(this, QStringLiteral("About"), aboutText());
  });
  // The menu opens at the button's bottom-left corner: a button at global (300, 50) that is 60
  // pixels high puts it at (300, 110).
  connect(ToolButton1, &QToolButton::clicked, this, [this] {
    PopupMenu7->popup(ToolButton1->mapToGlobal(QPoint(0, ToolButton1->height())));
  });
}

void TMainForm::buildUpdates() {
  // Without an update target (main resets it for a screenshot run) no controller is made and Check
  // For Updates stays disabled.
  if (!hooks_.updateTarget) return;
  updates_ = new UpdateController({engine_.settings(), &engine_.log(), *hooks_.updateTarget, kVersion, this,
                                   hooks_.installUpdateWithoutAsking},
                                  this);
  checkForUpdates_->setEnabled(true);
  connect(checkForUpdates_, &QAction::triggered, updates_, &UpdateController::checkForUpdates);
  // The flag is set before exitProgram so that it is already true when the event loop ends and
  // main reads restartRequested() to decide whether to start the new executable.
  connect(updates_, &UpdateController::restartRequested, this, [this] {
    restartRequested_ = true;
    exitProgram();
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
  // The search box font is a quarter larger than the default: 10 pt becomes 12.5 pt.
  big.setPointSizeF(big.pointSizeF() * 1.25);
  Edit1->setFont(big);
  // Every edit goes to Edit1Change, and Enter starts GoSearch.
  connect(Edit1, &QLineEdit::textChanged, this, &TMainForm::Edit1Change);
  connect(Edit1, &QLineEdit::returnPressed, this, &TMainForm::GoSearch);
  layout->addWidget(Edit1);

  Panel4 = new QWidget(centre);
  Panel4->setFixedHeight(30);
  auto* panel4Layout = new QVBoxLayout(Panel4);
  panel4Layout->setContentsMargins(0, 0, 0, 0);
  // The filter bar starts a new search through this GoSearch callback; its other requests reach
  // the window through the signals connected below.
  filter_ = new TFilterForm(filters_, [this] { GoSearch(); }, Panel4);
  panel4Layout->addWidget(filter_);
  connect(filter_, &TFilterForm::restoreSearchModeDue, this, &TMainForm::restoreSearchMode);
  connect(filter_, &TFilterForm::saveRequested, this, &TMainForm::SaveSearchResult);
  connect(filter_, &TFilterForm::nonIndexedSearchRequested, this, &TMainForm::nonIndexedSearchRequested);
  // The word column is set to 0 while the check runs, and PhraseEvents::checkEnded sets it back to
  // 1 on this thread when the check ends. The signal reaches buildViewers' handler, which checks
  // the result set shown at that moment.
  connect(filter_, &TFilterForm::exactPhraseCheckRequested, this, [this] {
    setWordColumn(0);
    emit exactPhraseCheckRequested();
  });
  layout->addWidget(Panel4);

  // Result tabs: the first one local, the other seven for LAN computers (hidden until used).
  RzPageControl1 = new QTabWidget(centre);
  // Tab captions sit below the lists.
  RzPageControl1->setTabPosition(QTabWidget::South);
  ListView1 = new QTableView(RzPageControl1);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  // The model reads the engine's state and is owned by the table.
  model_ = new ResultListModel(engine_.state(), ListView1);
  ListView1->setModel(model_);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1->setShowGrid(false);
  ListView1->setWordWrap(false);
  ListView1->setIconSize({16, 16});
  // Whole rows are selected, several at a time with the usual modifiers, and no cell can be
  // edited.
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setStyleSheet(QStringLiteral("QTableView { background: white; }"));
  ListView1->verticalHeader()->hide();
  ListView1->verticalHeader()->setDefaultSectionSize(20);
  ListView1->horizontalHeader()->setSectionsClickable(true);
  ListView1->horizontalHeader()->setHighlightSections(false);
  ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // One width per column in model order, with the last one kept at 1 pixel; the array must hold at
  // least ResultListModel::kColumnCount entries.
  const int widths[] = {150, 200, 120, 70, 1000, 1};
  for (int c = 0; c < ResultListModel::kColumnCount; ++c) ListView1->setColumnWidth(c, widths[c]);
  connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TMainForm::resultColumnClicked);
  connect(ListView1, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    // A double-click on a cell opens the selected rows through openSelected(false); a double-click
    // on empty space gives an invalid index and does nothing.
    if (index.isValid()) openSelected(false);
  });
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListView1, &QTableView::customContextMenuRequested, this, &TMainForm::resultListMenu);
  connect(ListView1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // When rowAt has no row for the index no signal goes out; otherwise resultRowSelected
            // carries the path and record type that viewRow uses to pick a viewer.
            if (const auto row = model_->rowAt(current.row()))
              emit resultRowSelected(QString::fromStdString(row->filePath), row->RecordType);
          });
  // No icon is looked up while the user drags the scroll bar; its release repaints.
  QScrollBar* scroll = ListView1->verticalScrollBar();
  connect(scroll, &QScrollBar::sliderPressed, this, [this] { model_->setScrolling(true); });
  connect(scroll, &QScrollBar::sliderReleased, this, [this] { model_->setScrolling(false); });
  RzPageControl1->addTab(ListView1, MyPcName);
  // Seven more tables, ListView2 to ListView8, take tab indices 1 to 7 (i - 1, since the local
  // list is index 0), each hidden and without a caption.
  for (int i = 2; i <= 8; ++i) {
    auto* lanList = new QTableView(RzPageControl1);
    lanList->setObjectName(QStringLiteral("ListView%1").arg(i));
    RzPageControl1->addTab(lanList, QString());
    RzPageControl1->setTabVisible(i - 1, false);
  }
  // buildRemoteTabs runs only after all eight tabs exist.
  buildRemoteTabs();
  QWidget* results = headedPanel(QStringLiteral("Search Result"), RzPageControl1, centre);

  UserListView = new QTreeWidget(centre);
  UserListView->setObjectName(QStringLiteral("UserListView"));
  // Row 0 is this computer; local search runs only while it is checked.
  lanList_ = new UserListController(UserListView, engine_.lan(), MyPcName, firstIpv4(), this);
  connect(lanList_, &UserListController::balloonRequested, this, &TMainForm::showBalloon);
  connect(lanList_, &UserListController::shareSettingRequested, this, &TMainForm::shareRequested);
  // catalogueReady from this window is passed on to the LAN list.
  connect(this, &TMainForm::catalogueReady, lanList_, &UserListController::catalogueLoaded);
  Panel2 = headedPanel(QStringLiteral("LAN PC"), UserListView, centre);
  // The LAN panel's width stays within MainWindowLayout's bounds, and the result pane takes the
  // rest.
  Panel2->setMinimumWidth(MainWindowLayout::kLanPanelMin);
  Panel2->setMaximumWidth(MainWindowLayout::kLanPanelMax);

  // Results sit on the left and the LAN list on the right, starting at 700 and 160 pixels; the
  // result pane takes the changes in window width.
  Splitter1 = twoPanes(Qt::Horizontal, results, Panel2, {700, 160}, centre);

  RzPageControl2 = new QTabWidget(centre);
  auto* Panel3 = new QWidget(RzPageControl2);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  auto* Panel6 = new QWidget(RzPageControl2);
  Panel6->setObjectName(QStringLiteral("Panel6"));
  // Text Location is tab 0 (Panel3) and Full-text Content tab 1 (Panel6), the order in which
  // buildViewers takes them.
  RzPageControl2->addTab(Panel3, QStringLiteral("  Text Location"));
  RzPageControl2->addTab(Panel6, QStringLiteral("  Full-text Content"));
  // buildViewers docks the two viewer forms into these tabs; its handlers use model_, ListView1
  // and Edit1, all of which are made above.
  buildViewers(Panel3, Panel6);
  Panel1 = headedPanel(QStringLiteral("Viewers"), RzPageControl2, centre);
  Panel1->setMinimumHeight(MainWindowLayout::kViewerPanelMin);
  Panel1->setMaximumHeight(MainWindowLayout::kViewerPanelMax);

  // The result and LAN row sits over the viewers, starting at 400 and 160 pixels, while the viewer
  // panel's height stays within MainWindowLayout's bounds.
  Splitter2 = twoPanes(Qt::Vertical, Splitter1, Panel1, {400, 160}, centre);
  layout->addWidget(Splitter2, 1);
  setCentralWidget(centre);

  // status1_ is also written by the indexer's mainStatus hook in buildIndexForms.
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
  // A single or double click on the icon shows the window; its context menu offers Restore and
  // Exit.
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) showMainForm();
  });
  // Without a system tray the icon is made but never shown.
  if (QSystemTrayIcon::isSystemTrayAvailable()) TrayIcon1->show();
}

void TMainForm::buildIndexForms() {
  // The settings form gets a function that returns the engine's index settings on every call, not
  // the settings themselves.
  settingForm_ = new TSettingForm([this]() -> IndexSettings& { return engine_.indexSettings(); }, this);
  TCreatIndexForm::Hooks hooks;
  hooks.mainStatus = [this](const QString& text) { status1_->setText(text); };
  // Rows found while indexing are added to the result list, and clearResults empties it.
  hooks.appendMatches = [this](std::vector<FileDataRecord> rows) { appendMatches(std::move(rows)); };
  hooks.clearResults = [this] { clearResultList(); };
  creatForm_ = new TCreatIndexForm(engine_.indexBuilder(), engine_.state(), std::move(hooks), this);
  // A new index is built for the scope read from the index settings at the moment of the request.
  connect(settingForm_, &TSettingForm::createIndexRequested, this,
          [this] { creatForm_->startCreatIndex(engine_.indexSettings().scope()); });
  // The builder tests every file it reads against the words in the search box.
  connect(this, &TMainForm::searchTextChanged, this, [this](const QString& text) {
    // searchSources_.content goes along with every new search text.
    engine_.indexBuilder().UserInputChange(text.toStdString(), searchSources_.content);
  });
  // Dropped paths go to addDroppedFilesToIndex together with the engine's change monitor.
  connect(this, &TMainForm::filesDropped, this,
          [this](const QStringList& paths) { addDroppedFilesToIndex(this, engine_.changeMonitor(), paths); });
}

}  // namespace morvane
