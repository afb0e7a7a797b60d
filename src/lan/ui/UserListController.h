#pragma once

#include "lan/LanService.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <optional>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace morvane {

// Binds the "LAN PC" list (`UserListView`) to the engine's peer rows: draws the rows with their
// state icons and check boxes, hands check-box clicks back, offers the list's menu and turns
// the engine's notices into tray balloons. The rows live in the engine; this only draws them.
//
// Until the LAN service has started (or when it never does, as in window tests) the list shows
// this computer's own row from `ownName` and `ownIp`.
class UserListController : public QObject, private lan::LanEvents {
  Q_OBJECT
public:
  UserListController(QTreeWidget* list, lan::LanService& lan, const QString& ownName,
                     const QString& ownIp, QWidget* dialogParent);
  ~UserListController() override;

  // Registers for the engine's notices and draws the rows. Call once the service runs.
  void attach();
  // Redraws the list from the engine's rows.
  void refresh();

  // The start-up step: the stored "NetworkStatus", asking for another port when 9862 is taken,
  // then the share state goes out.
  void applyStoredNetworkStatus();
  // "Connect to Network", with the port prompt; true when networking is on afterwards.
  bool connectToNetwork();
  // "Disconnect from Network".
  void disconnectFromNetwork();
  // "Unselect All": every row unchecked, this computer's row included.
  void unselectAll();
  // The file-name catalogue has finished loading: the idle state follows the share lists.
  void catalogueLoaded();

  QMenu* menu() const { return menu_; }
  QAction* unselectAllAction() const { return unselectAll_; }
  QAction* shareSettingAction() const { return shareSetting_; }
  QAction* connectAction() const { return connect_; }
  QAction* disconnectAction() const { return disconnect_; }
  // Whether row `row` is checked (the main window searches this computer only while row 0 is).
  bool isChecked(int row) const;

signals:
  void balloonRequested(const QString& text);
  void shareSettingRequested();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // lan::LanEvents, called on the LAN thread: each becomes a queued call on this object.
  void peersChanged() override;
  void balloon(const std::string& text) override;
  void networkChanged(bool on) override;

  void updateActions();
  void settleIdleState();
  void itemChanged(QTreeWidgetItem* item, int column);
  void showMenu(const QPoint& at);

  QTreeWidget* list_;
  lan::LanService& lan_;
  QString ownName_, ownIp_;
  QWidget* dialogParent_;
  bool ownChecked_ = true;  // row 0 while the service shows no rows
  bool attached_ = false;
  std::atomic<bool> refreshQueued_{false};
  QMenu* menu_;
  QAction* unselectAll_;
  QAction* shareSetting_;
  QAction* connect_;
  QAction* disconnect_;
};

}  // namespace morvane
