#pragma once

#include "base/RunState.h"
#include "search/ResultSet.h"
#include "search/ui/ResultIconCache.h"

#include <QAbstractTableModel>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace morvane {

// The local result list: a virtual table over the published result set. It keeps no rows of its
// own; a column sort replaces the shown set by a sorted copy. Rows are read only from a set
// the worker has finished with, so no row is ever read half-written.
class ResultListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { kNameColumn, kPathColumn, kModifiedColumn, kSizeColumn, kWordColumn, kEndColumn };
  static constexpr int kColumnCount = 6;

  explicit ResultListModel(const RunState& state, QObject* parent = nullptr);

  // Shows `set` (the first rows of a running search or a whole published set).
  void showSet(ResultSetPtr set);
  // No rows.
  void clear();
  // Shows `set` in place of the shown set with the same rows in the same order, only some of
  // them changed (the exact-phrase check's replaced set): selection and scroll position stay.
  // A set of another length is shown as by showSet.
  void replaceSet(ResultSetPtr set);
  // Adds rows after the shown ones (files found by the index builder while it runs); the view
  // keeps its scroll position.
  void appendRows(std::vector<FileDataRecord> rows);
  const ResultSetPtr& shownSet() const { return set_; }
  // Row `row` of the shown set, made from what it refers to; none outside the set.
  std::optional<FileDataRecord> rowAt(int row) const;
  // The "File Path" texts of every row, in list order.
  std::vector<std::string> paths() const;

  // The caption of the Word column ("Word  " at creation, then "Word" or
  // "Word [Exact Phrase Match Checker]").
  void setWordCaption(const QString& caption);
  const QString& wordCaption() const { return wordCaption_; }

  // A click on a column header: name, date and size sort with their alternating directions
  // (name ascending first, date and size descending first). Lists of fewer than two rows are
  // left alone. Returns true when a sort started: it runs on a thread of its own and its set is
  // shown (and sorted() emitted) when it ends, unless another set was shown meanwhile.
  bool sortByColumn(int column);
  // Every new search starts the directions again.
  void resetSortDirections();

  // While the user scrolls no icon is looked up; the end of a scroll repaints.
  void setScrolling(bool scrolling);
  ResultIconCache& icons() { return icons_; }

  // Cell texts.
  static QString dateText(DosDateTime date);
  static QString sizeText(const FileDataRecord& row);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
  void sorted();

private:
  void replaceRows(ResultSet rows);
  void showSorted(const ResultSet* from, uint64_t generation, std::shared_ptr<ResultSet> rows);

  const RunState& state_;
  ResultSetPtr set_;
  QString wordCaption_ = QStringLiteral("Word  ");
  bool nameNextAscending_ = true, dateNextDescending_ = true, sizeNextDescending_ = true;
  bool scrolling_ = false;
  mutable ResultIconCache icons_;
  uint64_t sortGeneration_ = 0;
  std::jthread sorter_;  // declared last: joined before the rest goes
};

}  // namespace morvane
