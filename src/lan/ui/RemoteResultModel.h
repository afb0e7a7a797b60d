#pragma once

#include "base/FileDataRecord.h"
#include "lan/FindAResultMessage.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <functional>
#include <vector>

namespace morvane {

// The rows of one remote result tab: the records a peer sent, shown as received. Columns "File
// Name" (with the type's icon, a folder's for RecordType 0), "File Path", "Size", "Modified",
// "Word". Header clicks sort nothing.
class RemoteResultModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { kNameColumn, kPathColumn, kSizeColumn, kModifiedColumn, kWordColumn, kColumnCount };
  static constexpr int kWidths[kColumnCount] = {150, 200, 90, 120, 400};

  // The picture of a row, from the icon cache the local list uses; the row is given as the
  // local list would hold it.
  using IconFor = std::function<QIcon(const FileDataRecord&)>;

  explicit RemoteResultModel(IconFor icons, QObject* parent = nullptr);

  void setRecords(std::vector<lan::UserDataRecord> records);
  void clear() { setRecords({}); }
  const lan::UserDataRecord* recordAt(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  IconFor icons_;
  std::vector<lan::UserDataRecord> records_;
};

}  // namespace morvane
