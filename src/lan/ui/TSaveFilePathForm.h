#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace morvane {

namespace lan {
class FileTransmission;
}

// "Path to Get Files": the folder received files go to, stored as "SaveFilePath".
class TSaveFilePathForm : public QDialog {
  Q_OBJECT
public:
  explicit TSaveFilePathForm(lan::FileTransmission& transfer, QWidget* parent = nullptr);

  // The edit box from "SaveFilePath", or the default receive folder (created and stored).
  void loadPath();
  // The folder in the edit box, trimmed.
  QString folder() const;
  void setFolder(const QString& folder);
  // "OK": an existing folder is stored and the window closes; otherwise a message says why.
  void okClicked();
  // The browse button: the system folder picker.
  void browse();

  QLineEdit* edit() const { return Edit1; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

private:
  lan::FileTransmission& transfer_;
  QLineEdit* Edit1;
  QPushButton* browse_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace morvane
