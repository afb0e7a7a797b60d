#pragma once

#include "search/FilterState.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;

namespace morvane {

// The custom size range dialog ("Size"): a number and a unit for each bound, and "OK".
// A change sets the bounds and asks for a new search; the size mode itself is left as it is.
class TSizeSetForm : public QDialog {
  Q_OBJECT
public:
  TSizeSetForm(FilterState& filters, std::function<void()> goSearch, QWidget* parent = nullptr);

  // Number, unit, " to ", number, unit, with no blank between a number and its unit.
  QString rangeCaption() const;
  QLineEdit* lowerNumber() const { return Edit1; }
  QLineEdit* upperNumber() const { return Edit2; }
  QComboBox* lowerUnit() const { return ComboBox1; }
  QComboBox* upperUnit() const { return ComboBox2; }

signals:
  void rangeChanged(const QString& caption);

private:
  void boxChanged();

  FilterState& filters_;
  std::function<void()> goSearch_;
  QLineEdit* Edit1;
  QComboBox* ComboBox1;
  QLineEdit* Edit2;
  QComboBox* ComboBox2;
};

}  // namespace morvane
