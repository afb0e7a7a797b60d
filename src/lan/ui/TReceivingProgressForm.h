#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace morvane {

// "Receiving Progress": a small window in front with the running transfer's percentage, shown
// while a file comes in and hidden when it is done.
class TReceivingProgressForm : public QDialog {
  Q_OBJECT
public:
  explicit TReceivingProgressForm(QWidget* parent = nullptr);

  void setProgress(quint64 received, quint64 size);
  QProgressBar* gauge() const { return Gauge1; }
  QLabel* label() const { return label_; }

private:
  QProgressBar* Gauge1;
  QLabel* label_;
};

}  // namespace morvane
