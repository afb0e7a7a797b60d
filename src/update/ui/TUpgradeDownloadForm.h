#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace morvane {

// The download window (caption "Download"): a progress bar, the sizes, and "Cancel".
class TUpgradeDownloadForm : public QDialog {
  Q_OBJECT
public:
  explicit TUpgradeDownloadForm(QWidget* parent = nullptr);

  // Shows the window empty, before the first bytes arrive.
  void showForm();
  // The bytes received so far of `total` (0: not announced). The first report sets the bar's
  // range and shows the total alone; each later one moves the bar and shows both sizes.
  void setProgress(int64_t received, int64_t total);

  QProgressBar* progressBar() const { return bar_; }
  QLabel* sizeLabel() const { return label_; }
  QPushButton* cancelButton() const { return cancel_; }

signals:
  // "Cancel" (or the window's close button) during a download.
  void cancelRequested();

protected:
  void reject() override;

private:
  QProgressBar* bar_;
  QLabel* label_;
  QPushButton* cancel_;
  bool started_ = false;
  int64_t total_ = 0;
};

}  // namespace morvane
