/*
 * Builds a modeless find dialog whose Find Next button emits findNext only while the text box
 * holds text. The owner then reads the text and options through the getters. Cancel closes it
 * through reject, and clearOptions resets the direction and the matching options while keeping the
 * text.
 */
#include "viewers/ui/TFindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace morvane {

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Find"));
  setModal(false);
  auto* grid = new QGridLayout(this);
  auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
  text_ = new QLineEdit(this);
  label->setBuddy(text_);
  next_ = new QPushButton(QStringLiteral("&Find Next"), this);
  // As the default button, Find Next is clicked by Enter in the text box.
  next_->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  whole_ = new QCheckBox(QStringLiteral("Match &whole word only"), this);
  case_ = new QCheckBox(QStringLiteral("Match &case"), this);
  auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
  auto* directionLayout = new QHBoxLayout(direction);
  up_ = new QRadioButton(QStringLiteral("&Up"), direction);
  down_ = new QRadioButton(QStringLiteral("&Down"), direction);
  directionLayout->addWidget(up_);
  directionLayout->addWidget(down_);
  auto* options = new QVBoxLayout;
  options->addWidget(whole_);
  options->addWidget(case_);

  grid->addWidget(label, 0, 0);
  grid->addWidget(text_, 0, 1, 1, 2);
  grid->addWidget(next_, 0, 3);
  grid->addLayout(options, 1, 0, 1, 2);
  grid->addWidget(direction, 1, 2);
  grid->addWidget(cancel, 1, 3, Qt::AlignTop);

  connect(next_, &QPushButton::clicked, this, [this] {
    if (!text_->text().isEmpty()) emit findNext();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(text_, &QLineEdit::textChanged, this, [this](const QString& t) { next_->setEnabled(!t.isEmpty()); });
  // Starts disabled because textChanged does not fire for the empty box the dialog opens with; the
  // handler above then keeps the button in step with the text.
  next_->setEnabled(false);
  clearOptions();
}

void TFindDialog::clearOptions() {
  // Up and Down share the group box and are auto-exclusive, so checking Up unchecks Down and
  // down() reads false.
  up_->setChecked(true);
  case_->setChecked(false);
  whole_->setChecked(false);
}

QString TFindDialog::findText() const { return text_->text(); }
bool TFindDialog::matchCase() const { return case_->isChecked(); }
bool TFindDialog::wholeWord() const { return whole_->isChecked(); }
bool TFindDialog::down() const { return down_->isChecked(); }

}  // namespace morvane
