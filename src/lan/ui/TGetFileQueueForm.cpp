/*
 * Shows the file-get queue in an always-on-top dialog. The bridge's queue and progress signals
 * both lead to refresh, which copies the queue's entries into the model, and progress also moves
 * the single bar. receivedCount_ holds how many entries were Received at the last refresh, so a
 * rise in that count marks a finished receive. Row actions depend on status: a received file opens
 * on double-click or through Open Folder, and a waiting or receiving one can be cancelled.
 */
#include "lan/ui/TGetFileQueueForm.h"

#include "lan/FileTransmission.h"
#include "lan/ui/FileGetQueueModel.h"
#include "lan/ui/TransferBridge.h"
#include "ui/DesktopActions.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace morvane {

TGetFileQueueForm::TGetFileQueueForm(lan::FileTransmission& transfer, TransferBridge& bridge, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), transfer_(transfer) {
  setWindowTitle(QStringLiteral("File-Get Results"));
  resize(800, 360);
  auto* layout = new QVBoxLayout(this);
  ListView1 = new QTableView(this);
  model_ = new FileGetQueueModel(this);
  ListView1->setModel(model_);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setShowGrid(false);
  ListView1->verticalHeader()->hide();
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  // Widths follow the model's column order.
  int widths[] = {150, 70, 110, 120, 300, 90};
  for (int i = 0; i < 6; ++i) ListView1->setColumnWidth(i, widths[i]);
  layout->addWidget(ListView1);
  clear_ = new QPushButton(QStringLiteral("Clear Results List"), this);
  layout->addWidget(clear_, 0, Qt::AlignLeft);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  layout->addWidget(ProgressBar1);
  menu_ = new QMenu(this);

  connect(clear_, &QPushButton::clicked, this, &TGetFileQueueForm::clearResultsList);
  connect(ListView1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { openRow(i.row()); });
  connect(ListView1, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
    if (QMenu* menu = rowMenu(ListView1->indexAt(at).row())) menu->popup(ListView1->viewport()->mapToGlobal(at));
  });
  connect(&bridge, &TransferBridge::queueChangedSignal, this, &TGetFileQueueForm::refresh);
  connect(&bridge, &TransferBridge::progressSignal, this, &TGetFileQueueForm::progress);
}

void TGetFileQueueForm::showForm() {
  // Centres on the parent; with no parent the dialog is placed by the window system.
  if (QWidget* main = parentWidget()) move(main->geometry().center() - rect().center());
  show();
  raise();
  activateWindow();
}

void TGetFileQueueForm::loadHistory() {
  FileRead read = transfer_.queue().loadHistory();
  if (read.failed())
    QMessageBox::warning(this, QStringLiteral("Morvane"),
                         QStringLiteral("Cannot read the receive log: ") + QString::fromStdString(read.error));
  // Refreshes even after a failed read, showing whatever the queue holds.
  refresh();
}

void TGetFileQueueForm::refresh() {
  auto entries = transfer_.queue().entries();
  size_t received = 0;
  // The comparison adds 1 for each received entry.
  for (const auto& e : entries) received += e.Status == lan::QueueRecord::Received;
  // Example: 3 received at the last refresh and 4 now resets the bar. A drop, as after a clear,
  // only lowers the count.
  bool newlyReceived = received > receivedCount_;
  receivedCount_ = received;
  model_->setEntries(std::move(entries));
  if (newlyReceived) {
    // A receive has completed: the bar starts again and the list shows its end.
    ProgressBar1->setValue(0);
    ListView1->scrollToBottom();
  }
}

void TGetFileQueueForm::progress(qlonglong index, qulonglong received, qulonglong size) {
  // A negative index names no entry and is ignored.
  if (index < 0) return;
  // Example: 512 of 2048 bytes gives 25. An empty file shows 100, not a division by zero.
  ProgressBar1->setValue(size == 0 ? 100 : static_cast<int>(received * 100 / size));
  refresh();
}

QString TGetFileQueueForm::fullPath(int row) const {
  // The row must be valid; every caller checks it first.
  const auto& e = model_->entries()[static_cast<size_t>(row)];
  return QString::fromStdString(e.savePath + e.filename);
}

QMenu* TGetFileQueueForm::rowMenu(int row) {
  if (row < 0 || row >= model_->rowCount()) return nullptr;
  menu_->clear();
  int status = model_->entries()[static_cast<size_t>(row)].Status;
  if (status == lan::QueueRecord::Received) {
    menu_->addAction(QStringLiteral("Open Folder"), this, [this, row] { openFolder(row); });
  } else if (status == lan::QueueRecord::Waiting || status == lan::QueueRecord::Receiving) {
    // The action holds the row number as it was when the menu opened.
    menu_->addAction(QStringLiteral("Cancel"), this, [this, row] { transfer_.queue().cancel(static_cast<size_t>(row)); });
  } else {
    // Any other status gets no menu.
    return nullptr;
  }
  return menu_;
}

void TGetFileQueueForm::openRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  // Only received files are opened.
  if (model_->entries()[static_cast<size_t>(row)].Status != lan::QueueRecord::Received) return;
  openWithDesktop(fullPath(row));
}

void TGetFileQueueForm::openFolder(int row) {
  QString path = fullPath(row);
  // Only the folder's existence is checked, not the file's.
  if (!QFileInfo(path).dir().exists()) {
    QMessageBox::information(this, QString(), QStringLiteral("Folder does not exist"));
    return;
  }
  openContainingFolder(path);
}

void TGetFileQueueForm::clearResultsList() {
  if (QMessageBox::information(this, QString(), QStringLiteral("Are you sure to clear results list?"),
                               QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
    return;
  std::string error;
  if (!transfer_.queue().clear(&error))
    QMessageBox::warning(this, QStringLiteral("Morvane"), QString::fromStdString(error));
  // The count is reset before refresh, even when the clear failed, so it follows the queue as it
  // now stands.
  receivedCount_ = 0;
  refresh();
}

}  // namespace morvane
