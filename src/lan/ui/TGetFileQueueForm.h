#pragma once

#include <QDialog>

class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;

namespace morvane {

namespace lan {
class FileTransmission;
}
class FileGetQueueModel;
class TransferBridge;

// "File-Get Results": the File-Get queue, received entries first loaded from the receive log.
// A double-click opens a received file; the right-click menu offers "Open Folder" on a received
// entry and "Cancel" on a waiting or running one; "Clear Results List" empties the list and
// deletes the log; the bar shows the running transfer.
class TGetFileQueueForm : public QDialog {
  Q_OBJECT
public:
  TGetFileQueueForm(lan::FileTransmission& transfer, TransferBridge& bridge, QWidget* parent = nullptr);

  // Centred on the main window, in front.
  void showForm();
  // The history from the receive log (once, about a second after start).
  void loadHistory();
  // "Clear Results List", after the question.
  void clearResultsList();
  // The row menu for `row` as it would open now (null when there is none).
  QMenu* rowMenu(int row);
  // Double-click on `row`: a received file opens with the desktop.
  void openRow(int row);
  // "Open Folder" on `row`.
  void openFolder(int row);

  QTableView* list() const { return ListView1; }
  FileGetQueueModel* model() const { return model_; }
  QPushButton* clearButton() const { return clear_; }
  QProgressBar* progressBar() const { return ProgressBar1; }

private:
  void refresh();
  void progress(qlonglong index, qulonglong received, qulonglong size);
  QString fullPath(int row) const;

  lan::FileTransmission& transfer_;
  QTableView* ListView1;
  FileGetQueueModel* model_;
  QPushButton* clear_;
  QProgressBar* ProgressBar1;
  QMenu* menu_;
  size_t receivedCount_ = 0;
};

}  // namespace morvane
