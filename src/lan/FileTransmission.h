#pragma once

#include "lan/FileGetQueue.h"
#include "lan/FileReceiver.h"
#include "lan/FileSender.h"
#include "lan/ReceiveLog.h"
#include "lan/RemoteLineView.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace morvane {
class DataFolders;
class DebugLog;
class SettingsFile;
}  // namespace morvane

namespace morvane::lan {

class LanService;
struct ReceivedMessage;

// What the transfer and the remote views report upward, on their own threads, never under a
// lock: the File-Get queue's notices and the lines a peer lists for a line view.
class TransferEvents : public FileGetEvents {
public:
  // One "[FindAWordMatch]" of the peer last asked for a line view: "Begin", a line, "End".
  virtual void wordMatch(const std::string& /*Line*/, const std::string& /*Sentence*/,
                         const std::string& /*isWholeMatch*/) {}
};

struct TransferDeps {
  LanService& lan;
  SettingsFile& settings;  // "SaveFilePath"
  DataFolders& folders;    // the receive, receive-log and view folders
  DebugLog& log;
  // The text of a file for a line view (ContentExtractor::ReadFileContent).
  std::function<std::string(const std::string& path)> readText;
};

struct TransferOptions {
  FileSender::Options sender;
  FileReceiver::Options receiver;
  RemoteLineServer::Options lines;
};

// File transfer and remote viewing on one LAN peer: it serves "[AskForFile]" (FileSender) and
// "[AskViewWordMatch]" (RemoteLineServer) for files inside the shared folders, fetches files
// through the File-Get queue (FileReceiver, FileGetQueue, the receive log) and shows the lines
// a peer lists. Its handlers go to the LanService given; start() registers them.
class FileTransmission {
public:
  explicit FileTransmission(TransferDeps deps, TransferOptions options = {});
  ~FileTransmission();
  FileTransmission(const FileTransmission&) = delete;
  FileTransmission& operator=(const FileTransmission&) = delete;

  // Null for none; the listener must outlive its registration.
  void setEvents(TransferEvents* events);

  // Registers the four handlers on the LAN service and starts the queue's worker.
  void start();
  // Removes the handlers, ends every transfer and line view: before the LAN service stops.
  void stop();

  // The receive folder: "SaveFilePath", or when that is empty the default receive folder
  // (created), which is then stored. Ends in "/".
  std::string SaveFilePath();
  // Stores a folder chosen in "Path to Get Files"; false when it is not an existing folder.
  bool setSaveFilePath(const std::string& folder);
  // The default receive folder (created when missing), ending in "/".
  std::string defaultReceiveFolder() const;

  // "Get  File": queues the files into `folder` (the receive folder when empty).
  size_t getFiles(const std::vector<RemoteFile>& files, const std::string& folder = {});
  // "View Text": fetches `path` from `ownerIP` into the view folder.
  void viewFile(const std::string& ownerIP, const std::string& path);
  // A line view: "[AskViewWordMatch]" to `ownerIP`; the answers come as wordMatch events.
  bool SendAskViewWordMatch(const std::string& ownerIP, const std::string& filePath,
                            const std::string& word);

  FileGetQueue& queue() { return queue_; }
  ReceiveLog& receiveLog() { return receiveLog_; }
  FileSender& sender() { return sender_; }
  FileReceiver& receiver() { return receiver_; }
  RemoteLineServer& lineServer() { return lines_; }

private:
  class QueueEvents;
  void receiveFindAWordMatch(const ReceivedMessage& message);
  // The LAN state follows the transfers: 4 while any runs, back to idle after the last.
  void refreshState();

  TransferDeps deps_;
  ReceiveLog receiveLog_;
  FileSender sender_;
  FileReceiver receiver_;
  FileGetQueue queue_;
  RemoteLineServer lines_;
  std::unique_ptr<QueueEvents> queueEvents_;
  std::atomic<TransferEvents*> events_{nullptr};
  std::mutex askedMutex_;
  std::string askedPeer_;  // the peer last asked for a line view
  std::atomic<bool> receiving_{false};
  bool started_ = false;
};

}  // namespace morvane::lan
