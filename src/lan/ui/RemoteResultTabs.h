#pragma once

#include "lan/LanSearchAsker.h"
#include "lan/RemoteSearchRequest.h"
#include "lan/ui/RemoteResultModel.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

class QMenu;
class QAction;
class QTabWidget;
class QTableView;

namespace morvane {

namespace lan {
class LanService;
}

// One row of a remote result tab, as the transfer and viewing windows need it.
struct RemoteRow {
  QString peer;  // the answering peer's address
  QString path;  // the full path on that peer
  bool folder = false;
  int recordType = 0;
  QString word;  // the matched index words of a content row
};

// What the user asked of a remote row.
enum class RemoteRowAction {
  Activated,  // double-click, or a click while the text-location view is shown
  ViewText,   // "View Text"
  GetFile,    // "Get  File"
};

// The remote result tabs (the second to eighth tabs of the result page control, one list per
// asked peer) and the asking side behind them: after each search start the request waits for
// 500 ms of quiet, then goes to up to seven checked peers in list order; a peer's rows are shown
// when its end marker comes.
class RemoteResultTabs : public QObject, private lan::RemoteSearchEvents {
  Q_OBJECT
public:
  struct Hooks {
    // The request for the current search box text, filters and mode.
    std::function<lan::RemoteSearchRequest()> currentRequest;
    // The local list's picture of a row.
    RemoteResultModel::IconFor icons;
    // Whether "View Text" is offered for a file-name row with this name (by its type).
    std::function<bool(const std::string&)> viewable;
    // Whether the text-location view is shown (a click on a row then views it).
    std::function<bool()> textLocationShown;
  };
  static constexpr int kQuietMs = 500;

  // `tabs` holds the local list at 0 and a QTableView at each of 1 to 7.
  RemoteResultTabs(QTabWidget* tabs, lan::LanService& lan, lan::LanSearchAsker& asker, Hooks hooks,
                   QObject* parent = nullptr);
  ~RemoteResultTabs() override;

  // A search started (query or filter change): while networking is on, the remote search
  // starts kQuietMs after the last such call.
  void mainFormEditChange();
  // Asks the checked peers now (what the quiet wait ends in).
  void AskForSearch();
  // "Refresh" on remote tab `slot` (0 to 6).
  void refresh(int slot);

  QTableView* list(int slot) const { return lists_.at(size_t(slot)); }
  RemoteResultModel* model(int slot) const { return models_.at(size_t(slot)); }
  // Row `row` of remote tab `slot`, when there is one.
  std::optional<RemoteRow> remoteRow(int slot, int row) const;
  QMenu* rowMenu() const { return rowMenu_; }
  QMenu* refreshMenu() const { return refreshMenu_; }
  QAction* viewTextAction() const { return viewText_; }
  QAction* getFileAction() const { return getFile_; }
  bool waiting() const { return quiet_.isActive(); }

signals:
  void remoteRowActivated(const RemoteRow& row, RemoteRowAction action);
  // A peer's rows are shown on its tab (slot 0 to 6).
  void remoteResultsShown(int slot, int count);

private:
  // lan::RemoteSearchEvents, on the LAN thread: queued to this object's thread.
  void showResult(int slot, const lan::UserInfoRecord& peer, const std::vector<lan::UserDataRecord>& records) override;
  void showSlot(int slot);
  void listMenu(int slot, const QPoint& at);
  void emitForSelected(int slot, RemoteRowAction action);
  int tabOf(int slot) const { return slot + 1; }

  QTabWidget* tabs_;
  lan::LanService& lan_;
  lan::LanSearchAsker& asker_;
  Hooks hooks_;
  QTimer quiet_;
  std::array<QTableView*, lan::LanSearchAsker::kSlots> lists_{};
  std::array<RemoteResultModel*, lan::LanSearchAsker::kSlots> models_{};
  QMenu* rowMenu_;
  QMenu* refreshMenu_;
  QAction* viewText_;
  QAction* getFile_;
  int menuSlot_ = -1;
};

}  // namespace morvane

Q_DECLARE_METATYPE(morvane::RemoteRow)
Q_DECLARE_METATYPE(morvane::RemoteRowAction)
