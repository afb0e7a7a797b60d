/*
 * Drives the peer list widget for the LAN service. It fills rows from lan_.rows(), feeds check-box
 * changes back, and offers a context menu to connect, disconnect, unselect all or open the share
 * settings. Once attached it receives the LAN thread's callbacks and turns them into queued calls
 * on the GUI thread, coalescing peer changes into one refresh. With no peers a single row for this
 * computer is shown, whose mark is kept locally in ownChecked_. Connecting handles a taken port by
 * prompting for another.
 */
#include "lan/ui/UserListController.h"

#include "lan/PortPrompt.h"
#include "lan/ui/LanStateIcons.h"

#include <QEvent>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace morvane {

// The controller is parented to the list widget, so it is destroyed together with it.
UserListController::UserListController(QTreeWidget* list, lan::LanService& lan, const QString& ownName,
                                       const QString& ownIp, QWidget* dialogParent)
    : QObject(list), list_(list), lan_(lan), ownName_(ownName), ownIp_(ownIp), dialogParent_(dialogParent) {
  list_->setHeaderLabels({QStringLiteral("PC Name"), QStringLiteral("IP"), QStringLiteral("Share")});
  list_->setRootIsDecorated(false);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setIconSize({16, 16});
  list_->setColumnWidth(0, 120);
  list_->setColumnWidth(1, 150);
  list_->setColumnWidth(2, 80);
  list_->installEventFilter(this);
  connect(list_, &QTreeWidget::itemChanged, this, &UserListController::itemChanged);

  menu_ = new QMenu(list_);
  unselectAll_ = menu_->addAction(QStringLiteral("Unselect All"), this, &UserListController::unselectAll);
  shareSetting_ = menu_->addAction(QStringLiteral("Share Setting"), this, &UserListController::shareSettingRequested);
  menu_->addSeparator();
  connect_ = menu_->addAction(QStringLiteral("Connect to Network"), this, [this] { connectToNetwork(); });
  disconnect_ = menu_->addAction(QStringLiteral("Disconnect from Network"), this,
                                 &UserListController::disconnectFromNetwork);
  // The menu opens on a right click anywhere in the list, on a row or not.
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QTreeWidget::customContextMenuRequested, this, &UserListController::showMenu);
  updateActions();
  refresh();
}

UserListController::~UserListController() {
  // After this returns the LAN thread posts nothing more to this object.
  if (attached_) lan_.setEvents(nullptr);
}

void UserListController::attach() {
  // Registering twice is avoided, but every call still redraws the list and updates the actions.
  if (!attached_) lan_.setEvents(this);
  attached_ = true;
  refresh();
  updateActions();
}

void UserListController::peersChanged() {
  // A burst of changes (a flood included) costs one redraw, not one per message.
  if (refreshQueued_.exchange(true)) return;
  // The queued invocation runs refresh on this object's thread, not on the LAN thread that
  // reported the change.
  QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

void UserListController::balloon(const std::string& text) {
  // The text is converted while still on the LAN thread and captured by value, so the queued call
  // does not refer to the caller's string.
  QMetaObject::invokeMethod(this, [this, text = QString::fromStdString(text)] { emit balloonRequested(text); },
                            Qt::QueuedConnection);
}

void UserListController::networkChanged(bool) {
  QMetaObject::invokeMethod(this, [this] { updateActions(); }, Qt::QueuedConnection);
}

void UserListController::refresh() {
  // Cleared before the rows are read, so a change reported during this refresh queues one more
  // instead of being lost.
  refreshQueued_ = false;
  std::vector<lan::LanPeerRow> rows = lan_.rows();
  // Placeholder row: the name with "(My PC)" appended, the own IP, no state, and the locally kept
  // check mark.
  if (rows.empty())
    rows.push_back({(ownName_ + QStringLiteral("(My PC)")).toStdString(), ownIp_.toStdString(), std::nullopt, 0,
                    ownChecked_, 0});
  // Signals are blocked so the check states set here do not reach itemChanged and get written back
  // to the service.
  const QSignalBlocker blocker(list_);
  for (size_t i = 0; i < rows.size(); ++i) {
    const lan::LanPeerRow& row = rows[i];
    // Existing items are reused by position and surplus ones removed from the end, e.g. going from
    // 5 rows to 3 deletes the items at 4 and then 3.
    QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(i));
    if (!item) {
      item = new QTreeWidgetItem(list_);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    }
    item->setText(0, QString::fromStdString(row.name));
    item->setText(1, QString::fromStdString(row.ip));
    item->setText(2, QString::fromStdString(row.share.value_or(std::string())));
    // A peer that sent no state number keeps no icon.
    item->setIcon(0, row.state ? lanStateIcon(*row.state) : QIcon());
    item->setData(0, Qt::UserRole, row.state ? QVariant(*row.state) : QVariant());
    item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
  }
  while (list_->topLevelItemCount() > static_cast<int>(rows.size()))
    delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
  list_->viewport()->update();
}

bool UserListController::isChecked(int row) const {
  const QTreeWidgetItem* item = list_->topLevelItem(row);
  return item && item->checkState(0) == Qt::Checked;
}

void UserListController::itemChanged(QTreeWidgetItem* item, int column) {
  if (column != 0) return;
  const int row = list_->indexOfTopLevelItem(item);
  if (row < 0) return;
  const bool checked = item->checkState(0) == Qt::Checked;
  // In placeholder mode the mark belongs to row 0 only and is kept locally instead of passed to
  // the service.
  if (lan_.rows().empty()) {
    if (row == 0) ownChecked_ = checked;
    return;
  }
  lan_.setChecked(static_cast<size_t>(row), checked);
}

void UserListController::unselectAll() {
  if (lan_.rows().empty()) ownChecked_ = false;
  else lan_.uncheckAll();
  refresh();
}

void UserListController::updateActions() {
  const bool on = lan_.networkIsOn();
  connect_->setEnabled(!on);
  disconnect_->setEnabled(on);
}

void UserListController::showMenu(const QPoint& at) {
  updateActions();
  menu_->popup(list_->viewport()->mapToGlobal(at));
}

// Returns whether networking is on at the end. Each loop round asks for a port and retries.
// Cancelling the prompt, or an entry that parsePortEntry rejects, ends the loop without another
// attempt.
bool UserListController::connectToNetwork() {
  using Result = lan::LanService::NetworkOnResult;
  Result result = lan_.networkOn();
  // A taken port: the user may name another one for this run (it is not stored).
  while (result == Result::PortInUse) {
    const uint16_t port = lan_.port();
    QMessageBox::information(dialogParent_, QStringLiteral("Morvane"),
                             QString::fromStdString(lan::portInUseMessage(port)));
    bool ok = false;
    const QString entry =
        QInputDialog::getText(dialogParent_, QString::fromLatin1(lan::kPortPromptTitle),
                              QString::fromStdString(lan::portPromptText(port)), QLineEdit::Normal, QString(), &ok);
    if (!ok) break;
    const std::optional<uint16_t> chosen = lan::parsePortEntry(entry.toStdString());
    if (!chosen) {
      QMessageBox::information(dialogParent_, QStringLiteral("Error"), QString::fromLatin1(lan::kPortMustBeInteger));
      break;
    }
    result = lan_.networkOn(chosen);
  }
  // Only a successful start settles the idle state; ListenFailed gets a warning naming the port
  // the service holds at that point.
  if (result == Result::On) settleIdleState();
  if (result == Result::ListenFailed)
    QMessageBox::warning(dialogParent_, QStringLiteral("Morvane"),
                         QStringLiteral("Morvane cannot listen on port %1; networking stays off.").arg(lan_.port()));
  refresh();
  updateActions();
  return lan_.networkIsOn();
}

void UserListController::disconnectFromNetwork() {
  lan_.networkOff();
  refresh();
  updateActions();
}

void UserListController::applyStoredNetworkStatus() {
  using Result = lan::LanService::NetworkOnResult;
  attach();
  // The engine's step asks nothing: a taken port is left to the prompt here.
  const Result result = lan_.applyStoredNetworkStatus();
  if (result == Result::On) settleIdleState();
  // When the stored status hit a taken port and the prompt then gets networking on, the share
  // setting is also broadcast.
  if (result == Result::PortInUse && connectToNetwork()) lan_.BrocastShareSetting();
  refresh();
  updateActions();
}

void UserListController::catalogueLoaded() { lan_.setMyStatus(1); }

void UserListController::settleIdleState() {
  // Coming on line draws an idle state as 1; when the catalogue was in before that, nothing
  // else would make it 5 for a computer that shares, and peers would be told it shares nothing.
  const int state = lan_.MyStatus();
  // Setting the same value again is deliberate: 1 or 5 is passed back unchanged, and any other
  // state is left alone.
  if (state == 1 || state == 5) lan_.setMyStatus(state);
}

bool UserListController::eventFilter(QObject* watched, QEvent* event) {
  // The name column takes the list's width; IP and Share lie beyond it.
  if (watched == list_ && event->type() == QEvent::Resize) list_->setColumnWidth(0, list_->width() - 5);
  return QObject::eventFilter(watched, event);
}

}  // namespace morvane
