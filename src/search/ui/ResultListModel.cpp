/*
 * Serves the shown result set to Qt views as a table whose cells are read straight from a shared
 * ResultSet that is never changed in place. showSet, replaceSet and appendRows each put a new set
 * pointer in place and bump sortGeneration_, so a column sort still running for an older set is
 * thrown away. A sort copies the shown set on a worker thread, reorders the copy and posts it back
 * to the main thread. There showSorted takes it only if neither the generation nor the shown set
 * has changed. Icons come from ResultIconCache, which may look up a type only while no scroll and
 * no search is running.
 */
#include "search/ui/ResultListModel.h"

#include "base/BytesToStr.h"
#include "search/ResultSorts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QLocale>

#include <utility>

namespace morvane {

ResultListModel::ResultListModel(const RunState& state, QObject* parent)
    : QAbstractTableModel(parent), state_(state) {}

void ResultListModel::showSet(ResultSetPtr set) {
  ++sortGeneration_;  // a sort of the set shown before is dropped
  beginResetModel();
  // Worked out before set_ is moved over. Per-path pictures are dropped only for a set with a
  // different stamp, and only once that set is complete, so the first rows of a running search
  // keep them. clear(), which passes a null set, never drops them.
  const bool newSet = !set_ || !set || set->stamp != set_->stamp;
  set_ = std::move(set);
  if (newSet && set_ && set_->complete) icons_.clearPathIcons();
  endResetModel();
}

void ResultListModel::clear() { showSet(nullptr); }

void ResultListModel::replaceSet(ResultSetPtr set) {
  // An equal length is taken to mean the same rows, so there is no model reset, only one
  // dataChanged over every cell. For example, 500 rows replaced by 500 take this path, while 500
  // replaced by 499 go through showSet.
  if (!set_ || !set || set->size() != set_->size()) {
    showSet(std::move(set));
    return;
  }
  // Any sort started on the older set is thrown away when its result arrives.
  ++sortGeneration_;
  set_ = std::move(set);
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

void ResultListModel::appendRows(std::vector<FileDataRecord> rows) {
  if (rows.empty()) return;
  // Shown sets are immutable (a view may read them from any thread): the rows go to a copy.
  ++sortGeneration_;
  // The whole shown set is copied before the new rows go on, so each append costs the length of
  // the list, not of the batch.
  auto grown = std::make_shared<ResultSet>();
  if (set_) *grown = *set_;
  // Taken before the set grows. With 100 rows shown and 20 appended, rows 100 to 119 are
  // announced.
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  grown->appendRows(std::move(rows));
  set_ = std::move(grown);
  endInsertRows();
}

std::optional<FileDataRecord> ResultListModel::rowAt(int row) const {
  // Bounds are checked against the set itself. The row comes back by value, so a caller may keep
  // it after the set is replaced.
  if (!set_ || row < 0 || static_cast<size_t>(row) >= set_->size()) return std::nullopt;
  return set_->row(static_cast<size_t>(row));
}

std::vector<std::string> ResultListModel::paths() const {
  std::vector<std::string> out;
  if (!set_) return out;
  out.reserve(set_->size());
  for (size_t i = 0; i < set_->size(); ++i) out.push_back(set_->path(i));
  return out;
}

void ResultListModel::setWordCaption(const QString& caption) {
  wordCaption_ = caption;
  emit headerDataChanged(Qt::Horizontal, kWordColumn, kWordColumn);
}

void ResultListModel::replaceRows(ResultSet rows) {
  // Stamp and completeness come from the shown set, so the sorted copy compares as the same result
  // set in later stamp checks in showSet.
  auto sorted = std::make_shared<ResultSet>(std::move(rows));
  sorted->stamp = set_->stamp;
  sorted->complete = set_->complete;
  beginResetModel();
  set_ = std::move(sorted);
  endResetModel();
}

bool ResultListModel::sortByColumn(int column) {
  if (rowCount() < 2) return false;
  SortKey key;
  bool ascending;
  switch (column) {
    case kNameColumn:
      key = SortKey::kName;
      // std::exchange returns the flag's old value and stores its inverse. The first name click
      // sorts ascending and leaves the flag false, so the next click sorts descending.
      ascending = std::exchange(nameNextAscending_, !nameNextAscending_);
      break;
    case kModifiedColumn:
      key = SortKey::kDate;
      // The flag means descending, hence the negation. The first click gives ascending false (a
      // descending sort) and flips the flag, so the next click sorts ascending.
      ascending = !std::exchange(dateNextDescending_, !dateNextDescending_);
      break;
    case kSizeColumn:
      key = SortKey::kSize;
      ascending = !std::exchange(sizeNextDescending_, !sizeNextDescending_);
      break;
    default:
      return false;
  }
  // A million rows take tens of milliseconds (whole seconds before the name ranks are built):
  // never on this thread. A sort started earlier is waited for, so that clicks apply in order.
  const uint64_t generation = ++sortGeneration_;
  // This blocks the main thread until the earlier sort has posted its result. That result is
  // already stale, because the generation was bumped just above, so showSorted drops it.
  if (sorter_.joinable()) sorter_.join();
  // The thread holds its own reference to the shown set, so the copy can be made even if set_ is
  // swapped meanwhile. The QPointer becomes null once the model is destroyed.
  sorter_ = std::jthread([self = QPointer<ResultListModel>(this), shown = set_, key, ascending, generation] {
    auto rows = std::make_shared<ResultSet>(*shown);
    rows->reorder(sortOrder(*shown, key, ascending));
    // The model may be gone by then: the pointer is checked on its own thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, from = shown.get(), generation, rows] {
          if (self) self->showSorted(from, generation, rows);
        },
        Qt::QueuedConnection);
  });
  return true;
}

void ResultListModel::showSorted(const ResultSet* from, uint64_t generation, std::shared_ptr<ResultSet> rows) {
  if (generation != sortGeneration_ || set_.get() != from) return;  // a newer sort or set
  replaceRows(std::move(*rows));
  // Emitted only for a sort whose rows were actually shown.
  emit sorted();
}

void ResultListModel::resetSortDirections() {
  nameNextAscending_ = true;
  dateNextDescending_ = true;
  sizeNextDescending_ = true;
}

void ResultListModel::setScrolling(bool scrolling) {
  // Only the change from scrolling to not scrolling repaints, and only the decoration of column 0.
  // Rows drawn with the plain file picture during the scroll then ask again, this time with
  // fetching allowed.
  const bool ended = scrolling_ && !scrolling;
  scrolling_ = scrolling;
  if (ended && rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

QString ResultListModel::dateText(DosDateTime date) {
  // -1 marks a row without a date. A value that fails to unpack also gives empty text.
  if (date == -1) return {};
  const auto t = unpackDosDateTime(date);
  if (!t) return {};
  const QDate day(t->year, t->month, t->day);
  const QLocale locale;
  // A time of exactly 00:00:00 is shown as the date alone.
  if (t->hour == 0 && t->minute == 0 && t->second == 0) return locale.toString(day, QLocale::ShortFormat);
  // The long time form without its time-zone part, which some locales add.
  QString timeFormat = locale.timeFormat(QLocale::LongFormat);
  timeFormat.remove(QLatin1Char('t'));
  return locale.toString(day, QLocale::ShortFormat) + ' ' +
         locale.toString(QTime(t->hour, t->minute, t->second), timeFormat.trimmed());
}

QString ResultListModel::sizeText(const FileDataRecord& row) {
  // Folders and rows whose size is -1 get an empty cell rather than a zero size.
  if (row.RecordType == kFolderNameRow || row.Size1 == -1) return {};
  return QString::fromStdString(BytesToStr(row.Size1));
}

int ResultListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !set_) return 0;
  // Capped because Qt models count rows in int, so rows past the cap cannot be reached.
  return static_cast<int>(std::min<size_t>(set_->size(), INT32_MAX));
}

int ResultListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
  const std::optional<FileDataRecord> row = rowAt(index.row());
  if (!row) return {};
  // The tooltip repeats the cell text, so a clipped path can be read in full.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    switch (index.column()) {
      case kNameColumn: return QString::fromStdString(std::string(fileNamePart(row->filePath)));
      case kPathColumn: return QString::fromStdString(row->filePath);
      case kModifiedColumn: return dateText(row->FileDate1);
      case kSizeColumn: return sizeText(*row);
      case kWordColumn: return QString::fromStdString(row->WordStr);
      default: return {};
    }
  }
  if (role == Qt::DecorationRole) {
    if (index.column() == kNameColumn)
      return icons_.iconFor(*row, !scrolling_ && !state_.SearchRunning.load(std::memory_order_relaxed));
    if (index.column() == kWordColumn && row->RecordType == kPhraseRow) return icons_.phraseMark();
  }
  return {};
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and every other role get no data.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kNameColumn: return QStringLiteral("File Name");
    case kPathColumn: return QStringLiteral("File Path");
    case kModifiedColumn: return QStringLiteral("Modified");
    case kSizeColumn: return QStringLiteral("Size");
    // The only caption that can change, through setWordCaption.
    case kWordColumn: return wordCaption_;
    default: return QString();
  }
}

}  // namespace morvane
