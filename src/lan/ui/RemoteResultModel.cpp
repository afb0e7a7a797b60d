/*
 * Holds one peer's result records as plain strings and shows them in five columns. setRecords
 * always resets the model, so each arrival of results replaces the tab's rows as a whole. The name
 * column's picture comes from the IconFor callback given at construction.
 */
#include "lan/ui/RemoteResultModel.h"

namespace morvane {

RemoteResultModel::RemoteResultModel(IconFor icons, QObject* parent)
    : QAbstractTableModel(parent), icons_(std::move(icons)) {}

void RemoteResultModel::setRecords(std::vector<lan::UserDataRecord> records) {
  beginResetModel();
  records_ = std::move(records);
  endResetModel();
}

const lan::UserDataRecord* RemoteResultModel::recordAt(int row) const {
  // The bounds check also rejects the -1 row of an invalid index, which is how data() turns
  // invalid indices away without a check of its own.
  return row >= 0 && size_t(row) < records_.size() ? &records_[size_t(row)] : nullptr;
}

int RemoteResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

int RemoteResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant RemoteResultModel::data(const QModelIndex& index, int role) const {
  const lan::UserDataRecord* r = recordAt(index.row());
  if (!r) return {};
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case kNameColumn: return QString::fromStdString(r->FileName);
      case kPathColumn: return QString::fromStdString(r->filePath);
      case kSizeColumn: return QString::fromStdString(r->Size);
      case kModifiedColumn: return QString::fromStdString(r->Modify);
      case kWordColumn: return QString::fromStdString(r->WordStr);
      default: return {};
    }
  }
  // Without an icons callback the name column has no picture.
  if (role == Qt::DecorationRole && index.column() == kNameColumn && icons_) {
    // By type only: the path names a file on the peer, so nothing of it is read here (a local
    // file-name row of an ".ico" would show the picture of the file at that path).
    const int32_t type = r->RecordType == kFolderNameRow ? kFolderNameRow : kContentRow;
    return icons_(FileDataRecord{r->filePath, {}, -1, -1, type});
  }
  return {};
}

QVariant RemoteResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kTitles[kColumnCount] = {"File Name", "File Path", "Size", "Modified", "Word"};
  // Titles follow the Column enum order, and an out-of-range section gets no text.
  return section >= 0 && section < kColumnCount ? QString::fromLatin1(kTitles[section]) : QVariant();
}

}  // namespace morvane
