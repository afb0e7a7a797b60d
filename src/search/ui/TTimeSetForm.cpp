/*
 * Keeps the custom date range of the shared FilterState in step with two date pickers, converting
 * between QDateTime and the day-count values the filters hold. A delayed startUp fills the today,
 * week, month and year bounds and sets the pickers to 1 January and now. After that, each picker
 * change rewrites RangeFrom and RangeTo, renames the date button and asks for a search.
 */
#include "search/ui/TTimeSetForm.h"

#include "base/DosDateTime.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace morvane {
namespace {

// Builds a local QDateTime from the separate date and time fields of the value.
QDateTime qtDateTimeOfValue(double value) {
  const LocalDateTime t = localDateTimeOfValue(value);
  return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

}  // namespace

double dateTimeValueOfQt(const QDateTime& t) {
  const QDate d = t.date();
  const QTime h = t.time();
  // Milliseconds are dropped; only whole seconds reach the value.
  return dateTimeValueOf({d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second()});
}

TTimeSetForm::TTimeSetForm(FilterState& filters, std::function<void()> goSearch, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      filters_(filters),
      goSearch_(std::move(goSearch)) {
  setWindowTitle(QStringLiteral("Time"));
  // The pickers show only the short date form, but they keep a full time, and that time still goes
  // into the range values.
  const QString format = QLocale().dateFormat(QLocale::ShortFormat);
  DateTimePicker1 = new QDateTimeEdit(this);
  DateTimePicker2 = new QDateTimeEdit(this);
  for (QDateTimeEdit* picker : {DateTimePicker1, DateTimePicker2}) {
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(format);
    connect(picker, &QDateTimeEdit::dateTimeChanged, this, &TTimeSetForm::pickerChanged);
  }
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  connect(ok, &QPushButton::clicked, this, &QDialog::close);

  auto* row = new QHBoxLayout;
  row->addWidget(DateTimePicker1);
  row->addWidget(new QLabel(QStringLiteral("to"), this));
  row->addWidget(DateTimePicker2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(ok, 0, Qt::AlignRight);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  QTimer::singleShot(169, this, [this] { startUp(std::time(nullptr)); });
}

void TTimeSetForm::startUp(std::time_t now) {
  const FilterState bounds = FilterState::startingAt(now);
  filters_.TodayStart = bounds.TodayStart;
  filters_.WeekStart = bounds.WeekStart;
  filters_.MonthStart = bounds.MonthStart;
  filters_.YearStart = bounds.YearStart;
  // starting_ keeps pickerChanged quiet while both pickers are set, so startup neither emits
  // rangeChanged nor starts a search.
  starting_ = true;
  DateTimePicker1->setDateTime(qtDateTimeOfValue(bounds.YearStart));
  DateTimePicker2->setDateTime(qtDateTimeOfValue(bounds.RangeTo));
  starting_ = false;
  // Read back from the pickers, so the filters hold the pickers' values rather than the computed
  // bounds.
  filters_.RangeFrom = dateTimeValueOfQt(DateTimePicker1->dateTime());
  filters_.RangeTo = dateTimeValueOfQt(DateTimePicker2->dateTime());
}

QString TTimeSetForm::rangeCaption() const {
  const QLocale locale;
  return locale.toString(DateTimePicker1->date(), QLocale::ShortFormat) + QStringLiteral(" to ") +
         locale.toString(DateTimePicker2->date(), QLocale::ShortFormat);
}

void TTimeSetForm::pickerChanged() {
  if (starting_) return;
  filters_.RangeFrom = dateTimeValueOfQt(DateTimePicker1->dateTime());
  filters_.RangeTo = dateTimeValueOfQt(DateTimePicker2->dateTime());
  emit rangeChanged(rangeCaption());
  if (goSearch_) goSearch_();
}

}  // namespace morvane
