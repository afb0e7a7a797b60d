#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace morvane {

// The find dialog of the full-text viewer: the text, "Match whole word only", "Match case",
// direction Up or Down, "Find Next" and "Cancel". It stays open (not modal) while the user
// finds one hit after another.
class TFindDialog : public QDialog {
  Q_OBJECT
public:
  explicit TFindDialog(QWidget* parent = nullptr);

  // Direction up, case and whole-word matching off (the text is kept).
  void clearOptions();

  QString findText() const;
  bool matchCase() const;
  bool wholeWord() const;
  bool down() const;

  QLineEdit* textBox() const { return text_; }
  QCheckBox* matchCaseBox() const { return case_; }
  QCheckBox* wholeWordBox() const { return whole_; }
  QRadioButton* downButton() const { return down_; }
  QPushButton* findNextButton() const { return next_; }

signals:
  void findNext();

private:
  QLineEdit* text_;
  QCheckBox* whole_;
  QCheckBox* case_;
  QRadioButton* up_;
  QRadioButton* down_;
  QPushButton* next_;
};

}  // namespace morvane
