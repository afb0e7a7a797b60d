#pragma once

#include "lan/TransferNames.h"
#include "lan/UniqueFd.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace morvane::lan {

// One file to fetch from a peer.
struct FetchRequest {
  uint32_t owner = 0;      // the owner's address (host order): the only one that may deliver
  std::string remotePath;  // the full path on the owner
  std::string folder;      // where the file goes, ending in "/"
  // A viewing fetch replaces an earlier copy of the same name; a queued fetch never replaces
  // anything and takes "name (2).ext" and so on instead.
  bool replace = false;
};

struct FetchResult {
  bool ok = false;
  bool cancelled = false;
  std::string savedPath;  // the received file, when ok
  uint64_t bytes = 0;     // content bytes received
  uint64_t size = 0;      // the size the header announced
  std::string error;      // what went wrong, for the list and the command line
};

// The requester's side of a file transfer: the TCP listener on port 1997 and the fetch of one
// file at a time.
//
// The listener accepts a connection only while a fetch is pending and only from that fetch's
// owner; anything else is closed at once. The header line is bounded (4 KiB) and so is its
// wait (10 s). The content goes to a ".part" file in large writes, which takes its real name
// only when every byte is there; a stall, an early close or a cancel removes it. The saved
// name is the requester's own copy of the path reduced to a plain file name.
class FileReceiver {
public:
  struct Options {
    uint16_t port = kFileTransferPort;
    std::chrono::milliseconds connectWait{30000};  // from the request to the owner's connection
    std::chrono::milliseconds headerWait{10000};
    std::chrono::milliseconds stallTimeout{30000};
    size_t headerLimit = 4096;
    size_t bufferSize = 1 << 20;
  };
  // Bytes received so far and the announced size; called on the fetching thread.
  using Progress = std::function<void(uint64_t received, uint64_t size)>;

  FileReceiver() = default;
  ~FileReceiver();
  FileReceiver(const FileReceiver&) = delete;
  FileReceiver& operator=(const FileReceiver&) = delete;

  void setOptions(const Options& options) { options_ = options; }

  // Starts the listener (once; it stays until stop()). False, with the reason, when the port
  // cannot be bound.
  bool listen(std::string* error = nullptr);
  void stop();
  bool listening() const { return listenFd_ >= 0; }

  // Fetches one file: the listener is readied, `ask` sends "[AskForFile]" (false: it could
  // not be sent), the owner's connection is awaited and read. `cancel` is polled. Blocks the
  // calling thread; one fetch at a time.
  FetchResult fetch(const FetchRequest& request, const std::function<bool()>& ask,
                    const Progress& progress, const std::atomic<bool>& cancel);

  // Connections closed unread: from a host other than the pending fetch's owner, or while no
  // fetch was pending.
  uint64_t refusedConnections() const { return refused_.load(); }

private:
  void acceptLoop(std::stop_token stop);
  UniqueFd awaitConnection(uint32_t owner, const std::atomic<bool>& cancel, std::string& error);
  FetchResult receive(int sock, const FetchRequest& request, const Progress& progress,
                      const std::atomic<bool>& cancel);

  Options options_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  std::jthread acceptor_;
  std::mutex fetchMutex_;  // one fetch at a time

  std::mutex mutex_;
  std::condition_variable arrived_;
  bool pending_ = false;
  uint32_t pendingOwner_ = 0;
  int delivered_ = -1;  // the owner's connection, handed from the acceptor to the fetch
  std::atomic<uint64_t> refused_{0};
};

}  // namespace morvane::lan
