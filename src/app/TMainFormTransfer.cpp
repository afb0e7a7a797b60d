// The main window's part in file transfer and remote viewing: the File-Get queue's windows,
// the "Receiving Progress" gauge, and what the rows of a remote result tab do (ask a peer for
// the lines of a file, fetch it for the full-text viewer, queue it into the receive folder).
#include "app/TMainForm.h"
#include "base/FileDataRecord.h"
#include "engine/Engine.h"
#include "lan/FileTransmission.h"
#include "lan/ui/RemoteResultTabs.h"
#include "lan/ui/TGetFileQueueForm.h"
#include "lan/ui/TReceivingProgressForm.h"
#include "lan/ui/TSaveFilePathForm.h"
#include "lan/ui/TransferBridge.h"
#include "viewers/LanMatchWord.h"
#include "viewers/ViewText.h"
#include "viewers/ui/TViewFileContentForm.h"
#include "viewers/ui/TViewWordMatchForm.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace morvane {
namespace {

std::vector<lan::RemoteFile> remoteFiles(const std::vector<RemoteRow>& rows) {
  // Folder rows are dropped, so a selection of only folders gives an empty list, which
  // getRemoteFiles ignores.
  std::vector<lan::RemoteFile> files;
  for (const RemoteRow& r : rows)
    if (!r.folder)
      files.push_back({r.peerName.toStdString(), r.peer.toStdString(), r.path.toStdString(), r.size.toStdString()});
  return files;
}

}  // namespace

void TMainForm::buildTransfer() {
  Engine& engine = engine_;
  transfer_ = std::make_unique<lan::FileTransmission>(lan::TransferDeps{
      engine.lan(), engine.settings(), engine.folders(), engine.log(),
      [&engine](const std::string& path) { return engine.extractor().ReadFileContent(path); }});
  transferBridge_ = new TransferBridge(this);
  transfer_->setEvents(transferBridge_);
  getFileForm_ = new TGetFileQueueForm(*transfer_, *transferBridge_, this);
  savePathForm_ = new TSaveFilePathForm(*transfer_, this);
  receivingForm_ = new TReceivingProgressForm(this);
  // "File-Get" on a remote tab queues its selected rows; elsewhere it shows the queue.
  connect(this, &TMainForm::fileGetRequested, this, [this] {
    // The slot is -1 without remote tabs or when none is current. No selected rows means the queue
    // form is shown instead.
    const int slot = remoteTabs_ ? remoteTabs_->currentSlot() : -1;
    const std::vector<RemoteRow> rows = slot >= 0 ? remoteTabs_->selectedRows(slot) : std::vector<RemoteRow>{};
    if (rows.empty()) getFileForm_->showForm();
    else getRemoteFiles(remoteFiles(rows));
  });
  connect(this, &TMainForm::remoteRowActivated, this, [this](const RemoteRow& row, RemoteRowAction action) {
    switch (action) {
      case RemoteRowAction::Activated: viewRemoteRow(row.peer, row.path, row.recordType); break;
      case RemoteRowAction::ViewText: viewRemoteText(row.peer, row.path); break;
      case RemoteRowAction::GetFile: {
        // Takes the whole selection of the row's tab, or the row alone when nothing is selected.
        std::vector<RemoteRow> rows = remoteTabs_->selectedRows(row.slot);
        if (rows.empty()) rows.push_back(row);
        getRemoteFiles(remoteFiles(rows));
        break;
      }
    }
  });
  connect(fileContent_->viewTextButton(), &QPushButton::clicked, this, &TMainForm::viewTextClicked);

  connect(transferBridge_, &TransferBridge::wordMatchSignal, this,
          [this](const QString& line, const QString& sentence, const QString& whole) {
            wordMatch_->LanMatchWord(FindAWordMatch{line.toStdString(), sentence.toStdString(), whole.toStdString()});
          });
  connect(transferBridge_, &TransferBridge::busyChangedSignal, this, [this](bool busy) {
    // The gauge restarts from 0 of 0 each time the transfer becomes busy, and hides when it is
    // idle again.
    if (busy) {
      receivingForm_->setProgress(0, 0);
      receivingForm_->show();
    } else {
      receivingForm_->hide();
    }
  });
  connect(transferBridge_, &TransferBridge::progressSignal, this,
          [this](qlonglong, qulonglong received, qulonglong size) { receivingForm_->setProgress(received, size); });
  connect(transferBridge_, &TransferBridge::receiveFolderReplacedSignal, savePathForm_, &TSaveFilePathForm::setFolder);
  connect(transferBridge_, &TransferBridge::viewReadySignal, this, [this](const QString& localPath, const QString&) {
    // A file fetched for viewing hides the gauge and loads its local copy into the full-text
    // viewer.
    receivingForm_->hide();
    fileContent_->loadFileContent(localPath);
  });
  connect(transferBridge_, &TransferBridge::viewFailedSignal, this, [this](const QString& remotePath, const QString& why) {
    status2_->setText(QStringLiteral("Cannot view ") + remotePath + QStringLiteral(": ") + why);
  });
  // Started only after setEvents and the connections, so events raised from the start reach
  // connected slots.
  transfer_->start();
  // About a second after start: the receive folder and the list of files received before.
  QTimer::singleShot(1000, this, [this] {
    savePathForm_->loadPath();
    getFileForm_->loadHistory();
  });
}

void TMainForm::stopTransfer() {
  // Returns at once when no transmission was built; otherwise it stops and clears the events
  // target. exitProgram and the destructor both call it.
  if (!transfer_) return;
  transfer_->stop();
  transfer_->setEvents(nullptr);
}

void TMainForm::viewRemoteRow(const QString& peerIp, const QString& path, int recordType) {
  bool content = recordType == kContentRow || recordType == kPhraseRow;
  // The peer is asked for matching lines of the trimmed search text only for content or phrase
  // rows, and only while the word-match view is visible.
  if (content && wordMatch_->isVisibleTo(this))
    transfer_->SendAskViewWordMatch(peerIp.toStdString(), path.toStdString(), Edit1->text().trimmed().toStdString());
  selectedRemotePeer_ = peerIp;
  selectedRemotePath_ = path;
  // A peer's path may use either separator; the name is what follows the last one.
  SelectedRemoteFile = path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
  if (SelectedRemoteFile == LastViewedRemoteFile) return;  // the viewer still shows that file
  fileContent_->clearView();
  // View Text is offered for content rows and for files that have a full-text view.
  fileContent_->viewTextButton()->setVisible(content || hasFullTextView(path.toStdString()));
}

void TMainForm::viewTextClicked() {
  fileContent_->viewTextButton()->hide();
  // The name is recorded before fetching, so a later click on a row with the same name keeps the
  // fetched view.
  LastViewedRemoteFile = SelectedRemoteFile;
  if (!selectedRemotePath_.isEmpty()) viewRemoteText(selectedRemotePeer_, selectedRemotePath_);
}

void TMainForm::viewRemoteText(const QString& peerIp, const QString& path) {
  transfer_->viewFile(peerIp.toStdString(), path.toStdString());
}

void TMainForm::getRemoteFiles(const std::vector<lan::RemoteFile>& files) {
  if (files.empty()) return;  // folders are not fetched
  // An empty receive folder stops here with a notice and opens the folder form.
  QString folder = savePathForm_->folder();
  if (folder.isEmpty()) {
    QMessageBox::information(this, QStringLiteral("Morvane"), QStringLiteral("Please set folder to receive file."));
    savePathForm_->show();
    return;
  }
  getFileForm_->showForm();
  size_t queued = transfer_->getFiles(files, folder.toStdString());
  // Files getFiles could not take are reported; for example, 10 files with 7 queued report 3.
  if (queued < files.size())
    status2_->setText(QStringLiteral("The File-Get list is full: %1 file(s) not queued").arg(files.size() - queued));
}

}  // namespace morvane
