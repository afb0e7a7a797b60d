#pragma once

#include "lan/FindForLanUser.h"
#include "lan/RemoteSearchRequest.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace morvane::lan {

struct ReceivedMessage;

// The serving side of remote search. "[AskForSearch2]" is read on the LAN thread
// (SearchForLanUser) and served on a worker of its own, so that neither the LAN thread nor the
// user's own search worker waits for it: results go out one datagram each with a pause after
// each (so a burst does not overflow the asker's receive buffer), then the end marker.
//
// Safe forms: answers go to the datagram's source, never to the address its IP field names;
// one search at a time per asker (a new request from the same source replaces the one waiting
// or running, which then ends without an end marker); at most kMaxAskers askers wait at once,
// a request from another source beyond that is dropped and counted.
class LanSearchServer {
public:
  static constexpr size_t kMaxAskers = 8;

  struct Deps {
    LanSearchData data;
    // Sends one message to a peer address (LanService::sendMsgToUsr).
    std::function<size_t(const std::string& ip, std::string message)> send;
    std::function<std::string()> myIp;
    // The state while serving (3) and after (1, shown as 1 or 5 by the share lists).
    std::function<void(int)> setMyStatus;
  };
  struct Stats {
    uint64_t served = 0;     // end markers sent
    uint64_t replaced = 0;   // requests a newer one from the same asker replaced
    uint64_t refused = 0;    // over the asker bound
    uint64_t malformed = 0;  // a numeric field was not a number
    uint64_t resultsSent = 0;
  };

  explicit LanSearchServer(Deps deps);
  LanSearchServer(const LanSearchServer&) = delete;
  LanSearchServer& operator=(const LanSearchServer&) = delete;
  ~LanSearchServer();

  // The pause after each result (2 ms).
  void setPacing(std::chrono::microseconds pause) { pacing_ = pause; }
  // Starts the worker unless it runs or stop() was called.
  void start();
  // Ends the worker for good; a search running is abandoned without its end marker.
  void stop();

  // Dispatcher target of "[AskForSearch2]", on the LAN thread: queues the request.
  void SearchForLanUser(const ReceivedMessage& message);

  Stats stats() const;
  // True while a request waits or runs.
  bool busy() const;

private:
  struct Pending {
    std::string ip;
    RemoteSearchRequest request;
  };
  void loop(std::stop_token stop);
  void serve(const Pending& pending, uint64_t mine);

  Deps deps_;
  std::chrono::microseconds pacing_{2000};

  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<std::string> order_;                     // askers in arrival order
  std::unordered_map<std::string, Pending> pending_;  // by asker
  std::string running_;                               // the asker being served
  std::atomic<uint64_t> stamp_{0};                    // bumped to abandon the running search
  uint64_t runningStamp_ = 0;
  Stats stats_;
  std::mutex lifeMutex_;  // start and stop
  bool stopped_ = false;  // guarded by lifeMutex_
  std::jthread worker_;
};

}  // namespace morvane::lan
