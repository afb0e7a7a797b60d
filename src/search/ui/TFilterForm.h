#pragma once

#include "search/FilterState.h"

#include <QWidget>

#include <functional>

class QMenu;
class QPushButton;
class QToolButton;

namespace morvane {

class TSizeSetForm;
class TTimeSetForm;

// The filter bar under the search box: "Date:" and "Size:" menus, "Exact Phrase Match
// Checker", "Save" and "Non-indexed Search". A choice changes the filter state the search
// worker applies and asks for a new search; it never filters the shown list afterwards.
class TFilterForm : public QWidget {
  Q_OBJECT
public:
  // `filters` is the state every search request takes; `goSearch` asks for a new search.
  TFilterForm(FilterState& filters, std::function<void()> goSearch, QWidget* parent = nullptr);

  // Date menu: 1 "Any" .. 5 "This Year", 6 "Custom Date Range".
  void chooseDate(int mode);
  // Size menu: 1 "Any" .. 5 "More than 1GB", 6 "Custom Size Range".
  void chooseSize(int mode);

  QToolButton* dateButton() const { return TimeSetBtn; }
  QToolButton* sizeButton() const { return SizeSetBtn; }
  QPushButton* exactPhraseButton() const { return ExactPhraseMatchCheckerBtn; }
  QMenu* dateMenu() const { return PopupMenu3; }
  QMenu* sizeMenu() const { return PopupMenu4; }
  TTimeSetForm* timeDialog() const { return timeSet_; }
  TSizeSetForm* sizeDialog() const { return sizeSet_; }

signals:
  // Half a second after creation: the stored search mode is due.
  void restoreSearchModeDue();
  void exactPhraseCheckRequested();
  void saveRequested();
  void nonIndexedSearchRequested();

private:
  FilterState& filters_;
  std::function<void()> goSearch_;
  QToolButton* TimeSetBtn;
  QToolButton* SizeSetBtn;
  QPushButton* ExactPhraseMatchCheckerBtn;
  QMenu* PopupMenu3;
  QMenu* PopupMenu4;
  TTimeSetForm* timeSet_;
  TSizeSetForm* sizeSet_;
};

}  // namespace morvane
