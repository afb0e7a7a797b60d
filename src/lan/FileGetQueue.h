#pragma once

#include "base/FileIO.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace morvane::lan {

class FileReceiver;
class ReceiveLog;

// The queue holds entries 0 to 10000.
inline constexpr size_t kFileQueueSize = 10001;

// One entry of the File-Get queue (a row of "File-Get Results").
struct QueueRecord {
  enum StatusValue { Received = 0, Waiting = 1, Failed = 2, Receiving = 3 };

  std::string filename;   // the name it was saved under (a clash gives "name (2).ext")
  std::string filePath;   // the full path on the owner; empty for entries from the log
  std::string savePath;   // the receive folder, ending in "/"
  std::string GetTime;    // when it was queued
  std::string size;       // the size text of the remote result row
  std::string ownerName;
  std::string ownerIP;
  std::string progress;   // "0%" when queued, then the share received; "Cancelled" or the failure
  int Status = Waiting;
  uint64_t received = 0;  // bytes so far, and the size the owner announced
  uint64_t total = 0;
};

// A remote result row to fetch.
struct RemoteFile {
  std::string ownerName;
  std::string ownerIP;
  std::string filePath;
  std::string size;  // as the remote result list shows it
};

// What the queue reports; called on its worker thread, never under its lock.
class FileGetEvents {
public:
  virtual ~FileGetEvents() = default;
  // Entries were added, changed state or were cleared (entries() gives them).
  virtual void queueChanged() {}
  // Bytes received of entry `index` (SIZE_MAX for a viewing fetch).
  virtual void progress(size_t /*index*/, uint64_t /*received*/, uint64_t /*size*/) {}
  // The receive folder of an entry was gone and the default one was used instead.
  virtual void receiveFolderReplaced(const std::string& /*folder*/) {}
  // A viewing fetch ended: the local copy, or why there is none.
  virtual void viewReady(const std::string& /*localPath*/, const std::string& /*remotePath*/) {}
  virtual void viewFailed(const std::string& /*remotePath*/, const std::string& /*why*/) {}
  // A fetch started (true) or the last one ended (false).
  virtual void busyChanged(bool /*busy*/) {}
};

// The File-Get queue: first in, first out, one transfer at a time on a worker of its own, with
// the receive log behind the received entries. A "View Text" fetch goes outside the list into
// the view folder, after the transfer running now and before the entries still waiting; a newer
// one replaces one not yet started.
class FileGetQueue {
public:
  // Sends "[AskForFile]" for `path` to `ownerIP`; false when it cannot be sent.
  using Asker = std::function<bool(const std::string& ownerIP, const std::string& path)>;
  // Sends "[FileGetOk]" to `ownerIP` once a file is complete.
  using Completed = std::function<void(const std::string& ownerIP)>;
  // The default receive folder (created when missing), ending in "/".
  using DefaultFolder = std::function<std::string()>;

  FileGetQueue(FileReceiver& receiver, const ReceiveLog& log, Asker ask, Completed completed,
               DefaultFolder defaultFolder);
  ~FileGetQueue();
  FileGetQueue(const FileGetQueue&) = delete;
  FileGetQueue& operator=(const FileGetQueue&) = delete;

  void setEvents(FileGetEvents* events) { events_ = events; }
  // The pause between one queued transfer's end and the next one's start (100 ms).
  void setPause(std::chrono::milliseconds pause) { pause_ = pause; }

  void start();
  // Cancels the running transfer and ends the worker; waiting entries stay listed.
  void stop();

  // "Get  File": queues `files` into `folder` (a "/" is added when missing) in order, as many as
  // the queue has room for; returns how many were queued.
  size_t add(const std::vector<RemoteFile>& files, const std::string& folder);
  // "View Text": fetches `path` from `ownerIP` into `folder`, replacing an earlier copy.
  void viewFile(const std::string& ownerIP, const std::string& path, const std::string& folder);
  // Cancels a waiting or running entry; false for any other.
  bool cancel(size_t index);
  // "Clear Results List": every waiting or running entry cancelled, the list emptied and the
  // receive log deleted. False (and why) when the log could not be deleted.
  bool clear(std::string* error = nullptr);
  // Loads the received entries of the receive log at start; does nothing once entries are
  // listed. A log that cannot be read is reported by its status.
  FileRead loadHistory();

  std::vector<QueueRecord> entries() const;
  size_t FileQueueCount() const;
  // A transfer (queued or viewing) is running.
  bool receiving() const;

private:
  struct ViewRequest {
    std::string ownerIP, path, folder;
  };
  void loop(std::stop_token stop);
  void runEntry(size_t index, std::unique_lock<std::mutex>& lock);
  void runView(ViewRequest view, std::unique_lock<std::mutex>& lock);
  std::optional<size_t> nextWaiting() const;
  void notifyChanged();
  void setBusy(bool busy);

  FileReceiver& receiver_;
  const ReceiveLog& log_;
  Asker ask_;
  Completed completed_;
  DefaultFolder defaultFolder_;
  std::atomic<FileGetEvents*> events_{nullptr};
  std::chrono::milliseconds pause_{100};

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<QueueRecord> queue_;
  std::optional<ViewRequest> view_;
  std::optional<size_t> running_;  // the entry being received
  uint64_t generation_ = 0;        // one more at every clear: indexes of before are void
  bool viewRunning_ = false;
  std::atomic<bool> cancel_{false};
  std::jthread worker_;
};

}  // namespace morvane::lan
