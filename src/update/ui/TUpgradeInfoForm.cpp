/*
 * Asks whether to install a newer version: showUpdateForm puts the announcement into the
 * plain-text label and brings the dialog to the front; "Yes" closes it and then emits
 * updateAccepted, while "No" only closes it, with no signal.
 */
#include "update/ui/TUpgradeInfoForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace morvane {

TUpgradeInfoForm::TUpgradeInfoForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Update"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("A newer version of  Morvane  was released."), this));
  message_ = new QLabel(this);
  // The text comes from the network: never read as markup or links.
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(message_, 1);
  layout->addWidget(new QLabel(QStringLiteral("Do you want to update your version with the latest one?"), this));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  yes_ = new QPushButton(QStringLiteral("Yes"), this);
  no_ = new QPushButton(QStringLiteral("No"), this);
  buttons->addWidget(yes_);
  buttons->addWidget(no_);
  layout->addLayout(buttons);
  connect(no_, &QPushButton::clicked, this, &QDialog::close);
  // Closing first means this dialog is gone before whatever reacts to updateAccepted, such as the
  // download window, appears.
  connect(yes_, &QPushButton::clicked, this, [this] {
    close();
    emit updateAccepted();
  });
}

void TUpgradeInfoForm::showUpdateForm(const QString& message) {
  message_->setText(message);
  show();
  raise();
  activateWindow();
}

}  // namespace morvane
