/*
 * Builds the receiving window as a text label above a 0–100 gauge, and turns a received/size byte
 * pair into both a percentage and a "received/ size" text.
 */
#include "lan/ui/TReceivingProgressForm.h"

#include "base/BytesToStr.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace morvane {

TReceivingProgressForm::TReceivingProgressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("Receiving Progress"));
  auto* layout = new QVBoxLayout(this);
  label_ = new QLabel(this);
  Gauge1 = new QProgressBar(this);
  Gauge1->setRange(0, 100);
  Gauge1->setMinimumWidth(320);
  layout->addWidget(label_);
  layout->addWidget(Gauge1);
}

void TReceivingProgressForm::setProgress(quint64 received, quint64 size) {
  // A zero size shows the gauge full instead of dividing by zero; otherwise the percentage is
  // truncated integer division, e.g. 512 of 2048 bytes gives 25.
  Gauge1->setValue(size == 0 ? 100 : static_cast<int>(received * 100 / size));
  label_->setText(QString::fromStdString(BytesToStr(static_cast<int64_t>(received)) + "/ " +
                                         BytesToStr(static_cast<int64_t>(size))));
}

}  // namespace morvane
