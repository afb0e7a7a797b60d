/*
 * Shows one parsed Sheet to Qt views as a flat table. The counts come from the sheet, cells
 * display as text, and the headers give spreadsheet letters across and 1-based numbers down.
 */
#include "viewers/ui/SheetModel.h"

namespace morvane {

SheetModel::SheetModel(Sheet sheet, QObject* parent) : QAbstractTableModel(parent), sheet_(std::move(sheet)) {}

int SheetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(sheet_.rows.size());
}

int SheetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(sheet_.columnCount);
}

QVariant SheetModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const auto& cells = sheet_.rows[static_cast<size_t>(index.row())];
  const auto column = static_cast<size_t>(index.column());
  // A row may hold fewer cells than columnCount, which is the widest row's count; the missing
  // cells show empty.
  return column < cells.size() ? QString::fromStdString(cells[column]) : QString();
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || section < 0) return {};
  if (orientation == Qt::Horizontal) return QString::fromStdString(columnName(static_cast<size_t>(section)));
  return section + 1;
}

}  // namespace morvane
