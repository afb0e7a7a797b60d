/*
 * Each lan::TransferEvents override converts its arguments to Qt types and emits the matching
 * signal at once. The bridge keeps no state and does no work of its own beyond this conversion.
 */
#pragma once

#include "lan/FileTransmission.h"

#include <QObject>
#include <QString>

namespace morvane {

// The transfer's reports as Qt signals: emitted on the transfer's threads, they reach the
// windows (which live on the GUI thread) as queued calls.
class TransferBridge : public QObject, public lan::TransferEvents {
  Q_OBJECT
public:
  explicit TransferBridge(QObject* parent = nullptr) : QObject(parent) {}

  void queueChanged() override { emit queueChangedSignal(); }
  void progress(size_t index, uint64_t received, uint64_t size) override {
    // SIZE_MAX, the viewing fetch, is sent as -1 explicitly instead of through the cast; queue
    // indices pass through unchanged, e.g. 3 stays 3.
    emit progressSignal(index == SIZE_MAX ? -1 : static_cast<qlonglong>(index), received, size);
  }
  void receiveFolderReplaced(const std::string& folder) override {
    // The text is converted on the emitting thread, and a queued signal carries its own copy of
    // the QString argument to the receiver.
    emit receiveFolderReplacedSignal(QString::fromStdString(folder));
  }
  void viewReady(const std::string& localPath, const std::string& remotePath) override {
    emit viewReadySignal(QString::fromStdString(localPath), QString::fromStdString(remotePath));
  }
  void viewFailed(const std::string& remotePath, const std::string& why) override {
    emit viewFailedSignal(QString::fromStdString(remotePath), QString::fromStdString(why));
  }
  void busyChanged(bool busy) override { emit busyChangedSignal(busy); }
  void wordMatch(const std::string& line, const std::string& sentence, const std::string& whole) override {
    emit wordMatchSignal(QString::fromStdString(line), QString::fromStdString(sentence),
                         QString::fromStdString(whole));
  }

signals:
  void queueChangedSignal();
  // `index` -1: the viewing fetch.
  void progressSignal(qlonglong index, qulonglong received, qulonglong size);
  void receiveFolderReplacedSignal(const QString& folder);
  void viewReadySignal(const QString& localPath, const QString& remotePath);
  void viewFailedSignal(const QString& remotePath, const QString& why);
  void busyChangedSignal(bool busy);
  void wordMatchSignal(const QString& line, const QString& sentence, const QString& isWholeMatch);
};

}  // namespace morvane
