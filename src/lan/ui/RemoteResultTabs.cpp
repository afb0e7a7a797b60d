/*
 * Joins the remote result tabs to the search asker. A single-shot timer delays AskForSearch until
 * edits stop. AskForSearch empties every slot and shows one tab per asked peer. The asker reports
 * back through showResult on its own thread, and that report is queued to showSlot, which fills
 * the model and the caption. Slot n always maps to tab n + 1, leaving tab 0 to the local list.
 * Context-menu actions act on menuSlot_, which listMenu sets just before a menu pops up.
 */
#include "lan/ui/RemoteResultTabs.h"

#include "lan/LanService.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableView>

namespace morvane {
namespace {

// The trailing spaces mark a tab still waiting; showSlot replaces the caption with the name and
// count.
QString waitingCaption(const std::string& name) { return QString::fromStdString(name) + QStringLiteral("     "); }

}  // namespace

RemoteResultTabs::RemoteResultTabs(QTabWidget* tabs, lan::LanService& lan, lan::LanSearchAsker& asker,
                                   Hooks hooks, QObject* parent)
    : QObject(parent), tabs_(tabs), lan_(lan), asker_(asker), hooks_(std::move(hooks)) {
  quiet_.setSingleShot(true);
  quiet_.setInterval(kQuietMs);
  connect(&quiet_, &QTimer::timeout, this, &RemoteResultTabs::AskForSearch);

  // Both menus are parented to the tab widget, which owns them.
  rowMenu_ = new QMenu(tabs);
  viewText_ = rowMenu_->addAction(QStringLiteral("View Text"));
  getFile_ = rowMenu_->addAction(QStringLiteral("Get  File"));
  connect(viewText_, &QAction::triggered, this, [this] { emitForSelected(menuSlot_, RemoteRowAction::ViewText); });
  connect(getFile_, &QAction::triggered, this, [this] { emitForSelected(menuSlot_, RemoteRowAction::GetFile); });
  refreshMenu_ = new QMenu(tabs);
  connect(refreshMenu_->addAction(QStringLiteral("Refresh")), &QAction::triggered, this, [this] { refresh(menuSlot_); });

  for (int slot = 0; slot < lan::LanSearchAsker::kSlots; ++slot) {
    // Precondition: tabs 1 to kSlots each hold a QTableView. The model is parented to its list, so
    // it goes with the list.
    auto* list = qobject_cast<QTableView*>(tabs->widget(tabOf(slot)));
    auto* model = new RemoteResultModel(hooks_.icons, list);
    lists_[size_t(slot)] = list;
    models_[size_t(slot)] = model;
    list->setModel(model);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setShowGrid(false);
    list->setWordWrap(false);
    list->setIconSize({16, 16});
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    list->verticalHeader()->setDefaultSectionSize(20);
    // Unclickable headers match the model, which sorts nothing.
    list->horizontalHeader()->setSectionsClickable(false);
    list->horizontalHeader()->setHighlightSections(false);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < RemoteResultModel::kColumnCount; ++c) list->setColumnWidth(c, RemoteResultModel::kWidths[c]);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QTableView::customContextMenuRequested, this, [this, slot](const QPoint& at) { listMenu(slot, at); });
    connect(list, &QTableView::doubleClicked, this, [this, slot](const QModelIndex& index) {
      if (auto row = remoteRow(slot, index.row())) emit remoteRowActivated(*row, RemoteRowAction::Activated);
    });
    connect(list, &QTableView::clicked, this, [this, slot](const QModelIndex& index) {
      // A single click activates only when the hook exists and reports the text-location view
      // shown; a double-click always activates.
      if (!hooks_.textLocationShown || !hooks_.textLocationShown()) return;
      if (auto row = remoteRow(slot, index.row())) emit remoteRowActivated(*row, RemoteRowAction::Activated);
    });
  }
  // Registers for showResult. The destructor unregisters, so the asker stops calling into a
  // destroyed object.
  asker_.setEvents(this);
}

RemoteResultTabs::~RemoteResultTabs() { asker_.setEvents(nullptr); }

void RemoteResultTabs::mainFormEditChange() {
  // With networking off, no new wait starts, but a wait already running goes on.
  if (!lan_.networkIsOn()) return;
  quiet_.start();  // restarted by every change: the request goes 500 ms after the last one
}

void RemoteResultTabs::AskForSearch() {
  // Stopping the timer keeps a direct call from being followed by a second search when the wait
  // ends.
  quiet_.stop();
  const int before = tabs_->currentIndex();  // before hiding moves it
  for (int slot = 0; slot < lan::LanSearchAsker::kSlots; ++slot) {
    models_[size_t(slot)]->clear();
    tabs_->setTabVisible(tabOf(slot), false);
  }
  const auto asked = asker_.AskForSearch(hooks_.currentRequest(), lan_.rows());
  // Example: before = 3 with two peers asked leaves tab 3 hidden, so the page goes back to tab 0;
  // before = 2 stays on tab 2.
  for (size_t slot = 0; slot < asked.size(); ++slot) {
    const int tab = tabOf(int(slot));
    tabs_->setTabVisible(tab, true);
    tabs_->setTabText(tab, waitingCaption(asked[slot].UserName));
    tabs_->setTabToolTip(tab, QString::fromStdString(asked[slot].IP));
  }
  // The tab in use stays when it is the local one or a remote one still shown.
  if (asked.empty() || !(before == 0 || (before > 0 && tabs_->isTabVisible(before)))) tabs_->setCurrentIndex(0);
  else tabs_->setCurrentIndex(before);
}

void RemoteResultTabs::refresh(int slot) {
  if (slot < 0 || slot >= lan::LanSearchAsker::kSlots) return;
  const auto peers = asker_.peerSlots();
  // A slot with no asked peer does nothing.
  if (size_t(slot) >= peers.size()) return;
  // The rows are cleared and the caption goes back to waiting until the asker reports again.
  models_[size_t(slot)]->clear();
  tabs_->setTabText(tabOf(slot), waitingCaption(peers[size_t(slot)].UserName));
  asker_.refresh(slot, hooks_.currentRequest());
}

// The peer and records passed in are not used; showSlot reads fresh copies from the asker.
void RemoteResultTabs::showResult(int slot, const lan::UserInfoRecord&, const std::vector<lan::UserDataRecord>&) {
  // What is shown is read again on this object's thread: a newer request may have reset the
  // slot meanwhile, and then this report is stale.
  QMetaObject::invokeMethod(this, [this, slot] { showSlot(slot); }, Qt::QueuedConnection);
}

void RemoteResultTabs::showSlot(int slot) {
  const auto peers = asker_.peerSlots();
  // hasBeenShow is false for a slot that was reset or has no answer yet, and then nothing is
  // shown.
  if (size_t(slot) >= peers.size() || !peers[size_t(slot)].hasBeenShow) return;
  const auto& peer = peers[size_t(slot)];
  auto records = asker_.records(slot);
  const int count = static_cast<int>(records.size());
  models_[size_t(slot)]->setRecords(std::move(records));
  // Example: a peer named "lab" with FileNum 42 shows "lab (42)".
  tabs_->setTabText(tabOf(slot), QString::fromStdString(peer.UserName) + QStringLiteral(" (%1)").arg(peer.FileNum));
  emit remoteResultsShown(slot, count);
}

std::optional<RemoteRow> RemoteResultTabs::remoteRow(int slot, int row) const {
  if (slot < 0 || slot >= lan::LanSearchAsker::kSlots) return std::nullopt;
  const lan::UserDataRecord* r = models_[size_t(slot)]->recordAt(row);
  if (!r) return std::nullopt;
  const auto peers = asker_.peerSlots();
  if (size_t(slot) >= peers.size()) return std::nullopt;
  // The address is read from the peer slot at call time, and the folder flag comes from
  // RecordType.
  return RemoteRow{QString::fromStdString(peers[size_t(slot)].IP), QString::fromStdString(r->filePath),
                   r->RecordType == kFolderNameRow, r->RecordType, QString::fromStdString(r->WordStr)};
}

void RemoteResultTabs::listMenu(int slot, const QPoint& at) {
  QTableView* list = lists_[size_t(slot)];
  menuSlot_ = slot;
  const QModelIndex current = list->currentIndex();
  // With no selected current row the Refresh menu opens; a folder row gets no menu at all.
  const bool selected = current.isValid() && list->selectionModel()->isRowSelected(current.row(), {});
  if (!selected) {
    refreshMenu_->popup(list->viewport()->mapToGlobal(at));
    return;
  }
  const lan::UserDataRecord* r = models_[size_t(slot)]->recordAt(current.row());
  if (!r || r->RecordType == kFolderNameRow) return;
  // View Text shows for every row that is not a file-name row. A file-name row shows it only when
  // the viewable hook exists and accepts the name.
  bool view = r->RecordType != kFileNameRow;
  if (!view && hooks_.viewable) view = hooks_.viewable(r->FileName);
  viewText_->setVisible(view);
  rowMenu_->popup(list->viewport()->mapToGlobal(at));
}

void RemoteResultTabs::emitForSelected(int slot, RemoteRowAction action) {
  if (slot < 0 || slot >= lan::LanSearchAsker::kSlots) return;
  // Acts on the current row only, not on every selected row.
  if (auto row = remoteRow(slot, lists_[size_t(slot)]->currentIndex().row())) emit remoteRowActivated(*row, action);
}

}  // namespace morvane
