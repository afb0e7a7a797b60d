#pragma once

#include "lan/FileGetQueue.h"

#include <QAbstractTableModel>

#include <vector>

namespace morvane {

// The rows of "File-Get Results": one per queue entry, columns "File Name", "Size", "From",
// "Time", "Save Path" and "Progress"; the icon tells the entry's state.
class FileGetQueueModel : public QAbstractTableModel {
  Q_OBJECT
public:
  using QAbstractTableModel::QAbstractTableModel;

  // The entries as they stand now.
  void setEntries(std::vector<lan::QueueRecord> entries);
  const std::vector<lan::QueueRecord>& entries() const { return entries_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  std::vector<lan::QueueRecord> entries_;
};

}  // namespace morvane
