/*
 * Tests TFilterForm, the filter bar whose date and size menus write into a FilterState and call a
 * search callback. Menu modes 1 to 5 are presets, and mode 6 opens the custom dialog for its kind.
 * The size dialog turns its number and unit boxes into byte bounds. The time dialog's pickers set
 * the date range without changing the mode.
 */
#include "search/ui/TFilterForm.h"
#include "search/ui/TSizeSetForm.h"
#include "search/ui/TTimeSetForm.h"
#include "support/UiProgram.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

namespace morvane {
namespace {

struct Bar {
  // Members are initialised in declaration order. The comma expression therefore creates the Qt
  // application before `host` and `form` need it.
  bool appReady = (test::uiApp(), true);
  FilterState filters;
  int searches = 0;
  QWidget host;
  // Each search the form asks for only bumps this counter, so tests can count them.
  TFilterForm form{filters, [this] { ++searches; }, &host};
};

TEST(FilterBar, MenusSetTheModeSearchAgainAndNameTheButton) {
  Bar bar;
  QStringList dateItems, sizeItems;
  for (QAction* a : bar.form.dateMenu()->actions()) dateItems << a->text();
  for (QAction* a : bar.form.sizeMenu()->actions()) sizeItems << a->text();
  EXPECT_EQ(dateItems, QStringList({"Any", "Today", "This Week", "This Month", "This Year", "Custom Date Range"}));
  EXPECT_EQ(sizeItems, QStringList({"Any", "Less than 100KB", "Less than 1MB", "More than 1 MB", "More than 1GB",
                                    "Custom Size Range"}));
  // Mode n is the menu action at index n-1. Each trigger sets the mode, renames the button after
  // the item and asks for a search.
  for (int mode = 1; mode <= 5; ++mode) {
    bar.form.dateMenu()->actions()[mode - 1]->trigger();
    EXPECT_EQ(bar.filters.TimeSetMode, mode);
    EXPECT_EQ(bar.form.dateButton()->text(), dateItems[mode - 1]);
    bar.form.sizeMenu()->actions()[mode - 1]->trigger();
    EXPECT_EQ(bar.filters.SizeSetMode, mode);
    EXPECT_EQ(bar.form.sizeButton()->text(), sizeItems[mode - 1]);
  }
  // Five date presets plus five size presets, each searching once.
  EXPECT_EQ(bar.searches, 10);
  bar.form.chooseSize(6);
  EXPECT_EQ(bar.filters.SizeSetMode, 6);
  // The caption reflects the starting bounds of 10 bytes and 10 GB that the size test checks.
  EXPECT_EQ(bar.form.sizeButton()->text(), "10Byte to 10GB");
  EXPECT_TRUE(bar.form.sizeDialog()->isVisible());
  EXPECT_EQ(bar.form.sizeDialog()->windowTitle(), "Size");
}

TEST(FilterBar, SizeDialogBoundsFromItsBoxes) {
  struct Case {
    const char* lower;
    int lowerUnit;
    const char* upper;
    int upperUnit;
    int64_t min, max;  // expected bounds
    const char* caption;  // nullptr: no update, no search
  };
  // 2^30 bytes.
  const int64_t GB = 1073741824;
  // In these cases unit index 0 is Byte, 1 is KB, 2 is MB and 3 is GB. For example, "5" in KB
  // gives 5 × 1024 = 5120, and "2" in MB gives 2 × 1048576 = 2097152. A null caption means no
  // caption change, no search and no rangeChanged signal.
  const Case cases[] = {
      {"5", 1, "2", 2, 5120, 2097152, "5KB to 2MB"},
      {"", 1, "2", 2, 0, 2097152, "KB to 2MB"},            // an empty first box: lower bound 0
      {"7", 0, "", 3, 7, 10 * GB, "7Byte to GB"},          // an empty second box keeps the upper bound
      {"1.5", 1, "3", 2, 10, 10 * GB, nullptr},            // not a whole number: nothing changes
      {"4", 1, "2.", 2, 4096, 10 * GB, nullptr},           // the first bound stays, the second is not taken
  };
  for (const Case& c : cases) {
    Bar bar;
    TSizeSetForm* dialog = bar.form.sizeDialog();
    EXPECT_EQ(bar.filters.SizeMin, 10);
    EXPECT_EQ(bar.filters.SizeMax, 10 * GB);
    bar.form.chooseSize(6);
    const int searchesBefore = bar.searches;
    const QString captionBefore = bar.form.sizeButton()->text();
    QSignalSpy changed(dialog, &TSizeSetForm::rangeChanged);
    {
      // The blockers silence the unit and upper boxes while they are set, so only the lower box's
      // text change below triggers a recalculation.
      const QSignalBlocker quiet1(dialog->lowerNumber()), quiet2(dialog->upperNumber());
      const QSignalBlocker quiet3(dialog->lowerUnit()), quiet4(dialog->upperUnit());
      dialog->lowerUnit()->setCurrentIndex(c.lowerUnit);
      dialog->upperUnit()->setCurrentIndex(c.upperUnit);
      dialog->upperNumber()->setText(c.upper);
    }
    dialog->lowerNumber()->setText(c.lower);
    const std::string label = std::string(c.lower) + "|" + c.upper;
    EXPECT_EQ(bar.filters.SizeMin, c.min) << label;
    EXPECT_EQ(bar.filters.SizeMax, c.max) << label;
    EXPECT_EQ(bar.filters.SizeSetMode, 6) << label;
    if (c.caption) {
      EXPECT_EQ(bar.form.sizeButton()->text(), c.caption) << label;
      EXPECT_EQ(bar.searches, searchesBefore + 1) << label;
    } else {
      EXPECT_EQ(bar.form.sizeButton()->text(), captionBefore) << label;
      EXPECT_EQ(bar.searches, searchesBefore) << label;
      EXPECT_TRUE(changed.isEmpty()) << label;
    }
  }
}

TEST(FilterBar, SizeDialogTakesOnlyDigitsAndDots) {
  Bar bar;
  QLineEdit* box = bar.form.sizeDialog()->lowerNumber();
  box->clear();
  QTest::keyClicks(box, "1a2-.3x45");
  // "1a2-.3x45" loses its letters and the minus sign, and the four-character limit then cuts off
  // "45".
  EXPECT_EQ(box->text(), "12.3") << "four characters at most, letters dropped";
}

TEST(FilterBar, DatePickersSetTheRangeButNotTheMode) {
  Bar bar;
  TTimeSetForm* dialog = bar.form.timeDialog();
  EXPECT_EQ(dialog->windowTitle(), "Time");
  const std::time_t now = std::time(nullptr);
  // startUp sets Today and Week starts from `now` and opens the range at the year's start.
  dialog->startUp(now);
  const FilterState expected = FilterState::startingAt(now);
  EXPECT_EQ(bar.filters.TodayStart, expected.TodayStart);
  EXPECT_EQ(bar.filters.WeekStart, expected.WeekStart);
  EXPECT_EQ(bar.filters.RangeFrom, expected.YearStart);
  bar.form.chooseDate(3);
  const int searches = bar.searches;
  // Changing the lower picker sets RangeFrom, searches once and captions the button, while the
  // mode stays This Month.
  dialog->lowerPicker()->setDate(QDate(2020, 2, 1));
  EXPECT_EQ(bar.filters.TimeSetMode, 3) << "the range applies only with Custom Date Range";
  EXPECT_EQ(bar.filters.RangeFrom, dateTimeValueOf({2020, 2, 1, 0, 0, 0}));
  EXPECT_EQ(bar.searches, searches + 1);
  EXPECT_EQ(bar.form.dateButton()->text(), dialog->rangeCaption());
  EXPECT_TRUE(bar.form.dateButton()->text().contains(" to "));
  EXPECT_EQ(bar.form.dateButton()->width(), 130);
  bar.form.chooseDate(6);
  EXPECT_EQ(bar.filters.TimeSetMode, 6);
  EXPECT_TRUE(dialog->isVisible());
}

}  // namespace
}  // namespace morvane
