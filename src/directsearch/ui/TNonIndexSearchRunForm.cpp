/*
 * Shows a scan's progress in a dialog with a count line, the current path and a Stop button.
 * showProgress rewrites both labels for each file taken up, and reset puts the labels back to zero
 * for a new scan. Every way of closing the window ends in the rejected handler, which emits
 * stopRequested unless finish() is doing the closing.
 */
#include "directsearch/ui/TNonIndexSearchRunForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace morvane {

TNonIndexSearchRunForm::TNonIndexSearchRunForm(QWidget* parent) : QDialog(parent, Qt::Dialog) {
  setObjectName(QStringLiteral("NonIndexSearchRunForm"));
  setWindowTitle(QStringLiteral("Searching"));
  Label1 = new QLabel(this);
  Label2 = new QLabel(this);
  // A long path must not widen the window.
  Label2->setMinimumWidth(360);
  Label2->setMaximumWidth(360);
  stop_ = new QPushButton(QStringLiteral("Stop"), this);
  // Stop only closes the window; the stop request itself comes from the rejected handler, so every
  // way of closing takes one path.
  connect(stop_, &QPushButton::clicked, this, &QDialog::close);
  // Closing the window of a running scan in any way (Stop, Esc, the title bar) is a Stop.
  connect(this, &QDialog::rejected, this, [this] {
    if (!finishing_) emit stopRequested();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(stop_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Label2);
  layout->addLayout(buttons);
  reset();
}

void TNonIndexSearchRunForm::finish() {
  // finishing_ is true only while this close() runs, so the scan's own end is not sent back to it
  // as a stop.
  finishing_ = true;
  close();
  finishing_ = false;
}

void TNonIndexSearchRunForm::reset() {
  Label1->setText(QStringLiteral("0 file scanned   0 file Found"));
  Label2->clear();
}

void TNonIndexSearchRunForm::showProgress(qint64 examined, qint64 found, const QString& path) {
  Label1->setText(QString::number(examined) + QStringLiteral(" files scanned    ") + QString::number(found) +
                  QStringLiteral(" files found"));
  // The label's width is held at 360 by the constructor, so a long path keeps its start and file
  // name with the middle elided; the tooltip keeps the whole path.
  Label2->setText(Label2->fontMetrics().elidedText(path, Qt::ElideMiddle, Label2->width()));
  Label2->setToolTip(path);
}

}  // namespace morvane
