#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace morvane {

// The small "Searching" window of a folder scan: the counts, the file being read, and "Stop".
class TNonIndexSearchRunForm : public QDialog {
  Q_OBJECT
public:
  explicit TNonIndexSearchRunForm(QWidget* parent = nullptr);

  // The labels as a scan starts: "0 file scanned   0 file Found" and no path.
  void reset();
  // A file is taken up.
  void showProgress(qint64 examined, qint64 found, const QString& path);
  // The scan is over: closes without asking it to stop.
  void finish();

  QLabel* countLabel() const { return Label1; }
  QLabel* pathLabel() const { return Label2; }
  QPushButton* stopButton() const { return stop_; }

signals:
  // "Stop", or the window closed by the user: the scan should end.
  void stopRequested();

private:
  bool finishing_ = false;
  QLabel* Label1;
  QLabel* Label2;
  QPushButton* stop_;
};

}  // namespace morvane
