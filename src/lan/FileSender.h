#pragma once

#include "lan/SourceRateLimit.h"
#include "lan/TransferNames.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace morvane {
class DebugLog;
}

namespace morvane::lan {

class ShareLists;

// The owner's side of a file transfer: answers "[AskForFile]" by connecting back to the asker
// and writing the "[SendFile]" header line and the file's bytes.
//
// Only a file inside a shared folder is sent, only to the address the request came from, and
// from the same open file that was checked (openSharedFile). Each send runs on a thread of its
// own with the bytes going from disk to socket by sendfile, so the LAN thread never waits for a
// transfer; a few run at once at most and a request beyond that is refused.
class FileSender {
public:
  struct Options {
    uint16_t port = kFileTransferPort;
    std::chrono::milliseconds connectTimeout{10000};
    // No progress for this long fails the send, and the wait for the asker's "[FileGetOk]"
    // after the last byte ends after it.
    std::chrono::milliseconds stallTimeout{30000};
    size_t maxRunning = 4;
  };
  // Told true when the first send starts and false when the last one ends (the LAN state 4 and
  // back). Called on the LAN thread or a send thread, never under a lock.
  using BusyChanged = std::function<void(bool busy)>;

  FileSender(const ShareLists& shares, DebugLog& log, BusyChanged busyChanged);
  ~FileSender();
  FileSender(const FileSender&) = delete;
  FileSender& operator=(const FileSender&) = delete;

  void setOptions(const Options& options) { options_ = options; }

  // "[AskForFile]" for `path` from `sourceAddress` (host order). False, with the reason, when
  // the file is not sent: not shared, not openable, or too many sends running.
  bool sendFile(const std::string& path, uint32_t sourceAddress, std::string* why = nullptr);
  // "[FileGetOk]" from `sourceAddress`: its finished connections close now.
  void fileGetOk(uint32_t sourceAddress);
  // Ends every running send (their sockets are shut) and waits for them.
  void stop();

  size_t running() const;
  uint64_t sent() const;     // sends that wrote every byte
  uint64_t refused() const;  // requests answered with nothing

private:
  struct Send;
  void run(Send& send);
  void finished(Send& send, bool complete);
  void reap();

  const ShareLists& shares_;
  DebugLog& log_;
  BusyChanged busyChanged_;
  Options options_;

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::list<std::unique_ptr<Send>> sends_;
  size_t running_ = 0;
  uint64_t sent_ = 0;
  uint64_t refused_ = 0;
  bool stopping_ = false;
  SourceRateLimit logLimit_;  // a refused request is logged once in a while per source
};

}  // namespace morvane::lan
