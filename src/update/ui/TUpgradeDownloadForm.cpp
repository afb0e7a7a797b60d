/*
 * Shows a download's progress in a dialog: showForm resets the bar and label before a transfer,
 * and setProgress sets the bar's range whenever the announced total changes, then moves the bar
 * and writes both sizes. Cancel, like closing the window, goes through reject, which emits
 * cancelRequested before the dialog closes.
 */
#include "update/ui/TUpgradeDownloadForm.h"

#include "base/BytesToStr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace morvane {
namespace {

// The bar counts in KiB when the size does not fit its int range.
int barValue(int64_t bytes, int64_t total) {
  // Example: a total of 5368709120 bytes exceeds INT32_MAX, so the range becomes 5242880 and
  // 1073741824 bytes received show as 1048576; both values follow the same rule, so they stay
  // comparable.
  return static_cast<int>(total > INT32_MAX ? bytes / 1024 : bytes);
}

}  // namespace

TUpgradeDownloadForm::TUpgradeDownloadForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Download"));
  auto* layout = new QVBoxLayout(this);
  bar_ = new QProgressBar(this);
  label_ = new QLabel(this);
  layout->addWidget(bar_);
  layout->addWidget(label_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &TUpgradeDownloadForm::reject);
}

void TUpgradeDownloadForm::showForm() {
  started_ = false;
  bar_->setRange(0, 100);
  bar_->setValue(0);
  label_->clear();
  show();
  raise();
}

void TUpgradeDownloadForm::setProgress(int64_t received, int64_t total) {
  const QString totalText = QString::fromStdString(BytesToStr(total));
  // The transfer has started once the size is known (it may be announced after the first report).
  if (!started_ || total != total_) {
    started_ = true;
    total_ = total;
    bar_->setRange(0, std::max(1, barValue(total, total)));
    label_->setText(totalText);
  }
  // A report with nothing received leaves the bar where it is and the label showing only the
  // total.
  if (received == 0) return;
  bar_->setValue(std::min(barValue(received, total), bar_->maximum()));
  label_->setText(QStringLiteral("Total Size: ") + totalText + QStringLiteral("\nDownload : ") +
                  QString::fromStdString(BytesToStr(received)));
}

void TUpgradeDownloadForm::reject() {
  emit cancelRequested();
  QDialog::reject();
}

}  // namespace morvane
