#pragma once

#include "search/FilterState.h"

#include <QDialog>

#include <ctime>
#include <functional>

class QDateTime;
class QDateTimeEdit;

namespace morvane {

// The custom date range dialog ("Time"): two date pickers and "OK". A change of either picker
// sets the range bounds and asks for a new search; the date mode itself is left as it is.
class TTimeSetForm : public QDialog {
  Q_OBJECT
public:
  TTimeSetForm(FilterState& filters, std::function<void()> goSearch, QWidget* parent = nullptr);

  // The date bounds as of `now` (midnight of today, of this week's Monday, of the first of the
  // month and of 1 January); the lower picker goes to 1 January, the upper one to `now`. Runs
  // once, shortly after creation; the bounds are not recomputed while the program runs.
  void startUp(std::time_t now);

  // Lower date, " to ", upper date, each in the short date form.
  QString rangeCaption() const;
  QDateTimeEdit* lowerPicker() const { return DateTimePicker1; }
  QDateTimeEdit* upperPicker() const { return DateTimePicker2; }

signals:
  // The caption the date button takes after a picker changed.
  void rangeChanged(const QString& caption);

private:
  void pickerChanged();

  FilterState& filters_;
  std::function<void()> goSearch_;
  QDateTimeEdit* DateTimePicker1;
  QDateTimeEdit* DateTimePicker2;
  bool starting_ = false;
};

// Days since 1899-12-30 of a local date-time.
double dateTimeValueOfQt(const QDateTime& t);

}  // namespace morvane
