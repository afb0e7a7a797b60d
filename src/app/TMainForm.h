#pragma once

#include "app/MainFormHooks.h"
#include "lan/ui/RemoteResultTabs.h"
#include "search/FilterState.h"
#include "search/ResultSet.h"
#include "search/SearchSources.h"

#include <QMainWindow>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QSystemTrayIcon;
class QTabWidget;
class QTableView;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace morvane {

class Engine;
class MainWindowLayout;
class ResultListModel;
class ExactPhraseChecker;
struct PhraseHit;
class TCreatIndexForm;
class TFilterForm;
class TNonIndexSearchSetForm;
class TPleaseCreateIndexForm;
class TSearchClass;
class TSettingForm;
class StartupSequence;
struct StartupHooks;
class TShareSettingForm;
class TViewFileContentForm;
class TViewWordMatchForm;
class UpdateController;
class UserListController;
class TGetFileQueueForm;
class TSaveFilePathForm;
class TReceivingProgressForm;
class TransferBridge;
namespace lan {
class FileTransmission;
struct RemoteFile;
}  // namespace lan

// The main window: toolbar, search box, filter bar, result tabs, LAN list, viewer panel,
// status bar and tray icon. It runs the start-up order, turns typing into search requests and
// shows the result sets the worker publishes. Closing it with the title-bar button only hides
// it; Exit ends the program.
class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  // The window does not start anything before the event loop runs: the start-up order begins
  // 50 ms after construction.
  TMainForm(Engine& engine, MainFormHooks hooks, QWidget* parent = nullptr);
  // The parts of `engine` as they stand (defaultMainFormHooks).
  explicit TMainForm(Engine& engine, QWidget* parent = nullptr);
  ~TMainForm() override;

  enum SearchMode { kContentMode = 1, kFileNameMode = 2 };

  // Asks for a new result set for the search box text (or empties the list).
  void GoSearch();
  // Sets the current mode, stores "SearchMode" and searches again.
  void SetSearchMode(int mode);
  // Applies the stored "SearchMode" ("FileContent": content, anything else: file names).
  void restoreSearchMode();
  // Shows the window in front, the search box focused with its whole text selected.
  void Restore1();
  // Shows the window in front (tray click, a second start).
  void showMainForm();
  // Hides, saves "ExitTime" and the sizes, stops the workers and closes for good.
  void exitProgram();
  // Asks for a file and writes the paths of the shown result rows to it.
  void SaveSearchResult();
  // Catalogue progress for the first status panel; `finished` once it is searchable.
  // Safe from any thread.
  void showFileInfoLoad(const QString& text, bool finished);
  // 1: the Word column offers the exact-phrase check; 0: plain "Word".
  void setWordColumn(int lParam);
  // A click on a header of the result list.
  void resultColumnClicked(int column);
  // A notice on the tray icon, taken off the screen after five seconds.
  void showBalloon(const QString& text);

  // What the rows of a remote result tab do (TMainFormTransfer.cpp). A left click on a row of
  // `peerIp`: a content row's lines are asked of the peer while the "  Text Location" view is
  // shown, and the full-text viewer offers "View Text" for it.
  void viewRemoteRow(const QString& peerIp, const QString& path, int recordType);
  // "View Text": the file is fetched into the view folder and shown in the full-text viewer.
  void viewRemoteText(const QString& peerIp, const QString& path);
  // "Get  File" (and "File-Get" on a remote tab): the rows are queued into the receive folder.
  void getRemoteFiles(const std::vector<lan::RemoteFile>& files);
  lan::FileTransmission& transfer() { return *transfer_; }
  TGetFileQueueForm* getFileQueueForm() const { return getFileForm_; }
  TSaveFilePathForm* saveFilePathForm() const { return savePathForm_; }
  TReceivingProgressForm* receivingProgressForm() const { return receivingForm_; }

  QLineEdit* searchBox() const { return Edit1; }
  QTableView* resultList() const { return ListView1; }
  ResultListModel* resultModel() const { return model_; }
  QTabWidget* resultTabs() const { return RzPageControl1; }
  QTreeWidget* userListView() const { return UserListView; }
  UserListController* lanList() const { return lanList_; }
  // The remote result tabs 2 to 8 and the asking side of remote search.
  RemoteResultTabs* remoteTabs() const { return remoteTabs_; }
  TShareSettingForm* shareSettingForm() const { return shareForm_; }
  TFilterForm* filterForm() const { return filter_; }
  TPleaseCreateIndexForm* pleaseCreateIndexForm() const { return prompt_; }
  TSettingForm* indexSettingForm() const { return settingForm_; }
  TCreatIndexForm* creatIndexForm() const { return creatForm_; }
  TViewWordMatchForm* wordMatchView() const { return wordMatch_; }
  TViewFileContentForm* fileContentView() const { return fileContent_; }
  QTabWidget* viewerTabs() const { return RzPageControl2; }
  TNonIndexSearchSetForm* nonIndexSearchForm() const { return scanForm_; }
  QToolButton* indexerButton() const { return ToolButton7; }
  QToolButton* fileNameButton() const { return ToolButton4; }
  QToolButton* contentButton() const { return ToolButton5; }
  QWidget* viewerPanel() const { return Panel1; }
  QWidget* lanPanel() const { return Panel2; }
  QLabel* statusPanel(int i) const { return i == 0 ? status1_ : status2_; }
  QSystemTrayIcon* trayIcon() const { return TrayIcon1; }
  QMenu* trayMenu() const { return PopupMenu1; }
  QMenu* helpMenu() const { return PopupMenu7; }
  // The context menu for the selected result rows that still exist (the caller shows it and
  // owns it); null when none exists.
  QMenu* ListView1ContextPopup();
  // The paths of the selected result rows, in list order.
  QStringList selectedPaths() const;
  // The update check; null when the window has none (MainFormHooks::updateTarget).
  UpdateController* updateController() const { return updates_; }
  // An installed update asked for the restart that ended the window: the program should start
  // its (new) executable once everything is let go.
  bool restartRequested() const { return restartRequested_; }
  TSearchClass* searchWorker() const { return worker_.get(); }
  // What the current mode searches; nothing until the stored mode is applied.
  SearchSources searchSources() const { return searchSources_; }
  FilterState& filters() { return filters_; }
  const QString& computerName() const { return MyPcName; }

signals:
  // The start-up order has run `DelayedStart` and the worker exists.
  void started();
  void catalogueReady();
  // A result set was published and is shown (its row count).
  void resultsPublished(int count);
  // The search box text changed (the viewers empty themselves; the index builder's live match).
  void searchTextChanged(const QString& text);
  // A row was selected: its path and RecordType (the viewers show it).
  void resultRowSelected(const QString& path, int recordType);
  void exactPhraseCheckRequested();
  void nonIndexedSearchRequested();
  void shareRequested();
  void fileGetRequested();
  // The same text goes to the checked LAN computers.
  void lanSearchRequested(const QString& text);
  // The user activated a remote result row, or asked to view or to get it (file transfer and
  // remote viewing act on it).
  void remoteRowActivated(const RemoteRow& row, RemoteRowAction action);
  // Exit: the program should end now.
  void exitRequested();
  // Files or folders dropped on the window (the index takes them in).
  void filesDropped(const QStringList& paths);

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  class WorkerEvents;
  class PhraseEvents;

  void buildToolbar();
  void buildCentre();
  void buildRemoteTabs();
  void buildTray();
  // The stored sizes, once the panels exist (MainWindowLayout).
  void restoreSizes();
  void DelayedStart();
  StartupHooks startupHooks();
  void Edit1Change(const QString& text);
  // Empties the local result list; no search asked for before refills it.
  void clearLocalResults();
  void showFirstResults(const ResultSetPtr& set);
  void publishResults(const ResultSetPtr& set);
  void showIndexSettings();
  void indexerClicked();
  void buildIndexForms();
  void buildUpdates();
  void buildScanForm();
  // No rows, no search of the worker still to publish.
  void clearResultList();
  void appendMatches(std::vector<FileDataRecord> rows);
  void openSelected(bool folder);
  void resultListMenu(const QPoint& at);
  // The two viewers docked in the viewer panel's tabs, and what drives them.
  void buildViewers(QWidget* textLocationTab, QWidget* fullTextTab);
  void viewRow(const QString& path, int recordType);
  void phrasesFound(uint64_t setStamp, const std::vector<PhraseHit>& hits);
  // File transfer and remote viewing: the engine part, its windows and the viewer's button.
  void buildTransfer();
  // Before the LAN peer stops.
  void stopTransfer();
  void viewTextClicked();

  Engine& engine_;
  MainFormHooks hooks_;
  FilterState filters_;
  std::unique_ptr<WorkerEvents> events_;
  std::unique_ptr<TSearchClass> worker_;
  std::unique_ptr<StartupSequence> startup_;
  uint64_t lastRequest_ = 0;
  SearchSources searchSources_;
  bool exiting_ = false;
  bool shownOnce_ = false;
  bool restartRequested_ = false;
  std::unique_ptr<MainWindowLayout> layout_;
  QString MyPcName;

  QToolButton* ToolButton4;
  QToolButton* ToolButton5;
  QToolButton* ToolButton7;
  QToolButton* ToolButton1;
  QLineEdit* Edit1;
  QWidget* Panel4;
  TFilterForm* filter_;
  QSplitter* Splitter1;
  QSplitter* Splitter2;
  QTabWidget* RzPageControl1;
  QTableView* ListView1;
  ResultListModel* model_;
  QWidget* Panel2;
  QTreeWidget* UserListView;
  UserListController* lanList_;
  RemoteResultTabs* remoteTabs_ = nullptr;
  TShareSettingForm* shareForm_;
  QWidget* Panel1;
  QTabWidget* RzPageControl2;
  QLabel* status1_;
  QLabel* status2_;
  QSystemTrayIcon* TrayIcon1;
  QMenu* PopupMenu1;
  QMenu* PopupMenu7;
  QAction* checkForUpdates_;
  UpdateController* updates_ = nullptr;
  TPleaseCreateIndexForm* prompt_;
  TSettingForm* settingForm_;
  TCreatIndexForm* creatForm_;
  TViewWordMatchForm* wordMatch_;
  TViewFileContentForm* fileContent_;
  std::shared_ptr<PhraseEvents> phraseEvents_;
  std::shared_ptr<ExactPhraseChecker> phraseCheck_;  // reports through phraseEvents_; stopped first
  TNonIndexSearchSetForm* scanForm_;
  std::unique_ptr<lan::FileTransmission> transfer_;
  TransferBridge* transferBridge_ = nullptr;
  TGetFileQueueForm* getFileForm_ = nullptr;
  TSaveFilePathForm* savePathForm_ = nullptr;
  TReceivingProgressForm* receivingForm_ = nullptr;
  QString SelectedRemoteFile;    // file name of the remote row last clicked
  QString LastViewedRemoteFile;  // file name of the remote file last fetched for viewing
  QString selectedRemotePeer_, selectedRemotePath_;
};

}  // namespace morvane
