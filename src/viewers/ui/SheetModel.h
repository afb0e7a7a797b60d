#pragma once

#include "viewers/Workbook.h"

#include <QAbstractTableModel>

namespace morvane {

// One sheet of a workbook as a read-only grid: rows headed 1, 2, ..., columns A..Z, AA, ...
class SheetModel : public QAbstractTableModel {
  Q_OBJECT
public:
  SheetModel(Sheet sheet, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  Sheet sheet_;
};

}  // namespace morvane
