/*
 * Lets the user choose the folder that received files are saved to. The edit box is filled from
 * the transfer's stored path, and the browse button or typing changes it. OK validates the text
 * and hands it to the transfer to store. Cancel closes without storing anything.
 */
#include "lan/ui/TSaveFilePathForm.h"

#include "lan/FileTransmission.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace morvane {

TSaveFilePathForm::TSaveFilePathForm(lan::FileTransmission& transfer, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), transfer_(transfer) {
  setWindowTitle(QStringLiteral("Path to Get Files"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  Edit1 = new QLineEdit(this);
  Edit1->setMinimumWidth(360);
  browse_ = new QPushButton(QStringLiteral("..."), this);
  row->addWidget(Edit1);
  row->addWidget(browse_);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(browse_, &QPushButton::clicked, this, &TSaveFilePathForm::browse);
  connect(ok_, &QPushButton::clicked, this, &TSaveFilePathForm::okClicked);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::close);
}

void TSaveFilePathForm::loadPath() { Edit1->setText(QString::fromStdString(transfer_.SaveFilePath())); }

QString TSaveFilePathForm::folder() const { return Edit1->text().trimmed(); }

void TSaveFilePathForm::setFolder(const QString& folder) { Edit1->setText(folder); }

void TSaveFilePathForm::browse() {
  // The picker opens at the current trimmed edit text; cancelling it returns an empty string,
  // which leaves the edit box unchanged.
  QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Please select a folder"), folder());
  if (!chosen.isEmpty()) Edit1->setText(chosen);
}

// The checks run in order: empty, then not an existing directory, then storing failed. Each
// failure shows its own message and keeps the window open so the user can correct the folder.
void TSaveFilePathForm::okClicked() {
  if (folder().isEmpty()) {
    QMessageBox::information(this, QStringLiteral("Morvane"), QStringLiteral("Please select a folder"));
    return;
  }
  if (!QFileInfo(folder()).isDir()) {
    QMessageBox::information(this, QStringLiteral("Morvane"), QStringLiteral("Path does not exist."));
    return;
  }
  // Only a successful store reaches close(); a failed one leaves the typed folder in place to
  // retry.
  if (!transfer_.setSaveFilePath(folder().toStdString())) {
    QMessageBox::warning(this, QStringLiteral("Morvane"), QStringLiteral("Cannot store the folder in Setting.ini"));
    return;
  }
  close();
}

}  // namespace morvane
