/*
 * Presents a snapshot of the file-get queue as a six-column table. setEntries replaces the whole
 * copy each time and data reads only from that copy, so the view never touches the live queue.
 * Column 0 also carries an icon chosen by the entry's status.
 */
#include "lan/ui/FileGetQueueModel.h"

#include <QApplication>
#include <QStyle>

namespace morvane {
namespace {

constexpr const char* kColumns[] = {"File Name", "Size", "From", "Time", "Save Path", "Progress"};

// Received draws a tick, Waiting a reload arrow and Receiving a down arrow. Any other status draws
// a warning.
QIcon stateIcon(int status) {
  QStyle* style = QApplication::style();
  switch (status) {
    case lan::QueueRecord::Received: return style->standardIcon(QStyle::SP_DialogApplyButton);
    case lan::QueueRecord::Waiting: return style->standardIcon(QStyle::SP_BrowserReload);
    case lan::QueueRecord::Receiving: return style->standardIcon(QStyle::SP_ArrowDown);
    default: return style->standardIcon(QStyle::SP_MessageBoxWarning);
  }
}

}  // namespace

void FileGetQueueModel::setEntries(std::vector<lan::QueueRecord> entries) {
  // A changed row count needs a model reset, which drops the view's selection. With the same
  // count, only a data change over the whole table is signalled, so the selection and scroll
  // position stay.
  if (entries.size() != entries_.size()) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
    return;
  }
  entries_ = std::move(entries);
  // An empty list has no valid index to signal, so nothing is emitted.
  if (!entries_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int FileGetQueueModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int FileGetQueueModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(std::size(kColumns));
}

QVariant FileGetQueueModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto& e = entries_[static_cast<size_t>(index.row())];
  if (role == Qt::DecorationRole && index.column() == 0) return stateIcon(e.Status);
  // The tooltip repeats the cell text, so a cut-off path can be read in full.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case 0: return QString::fromStdString(e.filename);
    case 1: return QString::fromStdString(e.size);
    case 2: return QString::fromStdString(e.ownerName);
    case 3: return QString::fromStdString(e.GetTime);
    case 4: return QString::fromStdString(e.savePath);
    case 5: return QString::fromStdString(e.progress);
  }
  return {};
}

QVariant FileGetQueueModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and out-of-range sections get no text.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
    return {};
  return QString::fromLatin1(kColumns[section]);
}

}  // namespace morvane
