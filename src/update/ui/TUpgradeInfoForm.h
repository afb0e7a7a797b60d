#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace morvane {

// The announcement of a newer version (caption "Update"): the server's announcement text
// between two fixed lines, "Yes" to download and install, "No" to close.
class TUpgradeInfoForm : public QDialog {
  Q_OBJECT
public:
  explicit TUpgradeInfoForm(QWidget* parent = nullptr);

  // Shows the window with `message`, shown as plain text whatever it holds.
  void showUpdateForm(const QString& message);

  QLabel* messageLabel() const { return message_; }
  QPushButton* yesButton() const { return yes_; }
  QPushButton* noButton() const { return no_; }

signals:
  // "Yes": the window has closed; the download should start.
  void updateAccepted();

private:
  QLabel* message_;
  QPushButton* yes_;
  QPushButton* no_;
};

}  // namespace morvane
