#pragma once

#include "lan/LanService.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace morvane::test {

// LAN peers of one process joined by real UDP sockets on 127.0.0.1: each peer gets a socket of
// its own and a nominal address (192.0.2.x). A message a peer sends to a nominal address
// travels as a datagram to that peer's socket and is handed to its receive path with the
// sender's nominal address as the source, so the protocol runs as between hosts without
// touching any network but the loopback. Messages to an address no peer has are counted.
class LoopbackWire {
public:
  LoopbackWire() = default;
  ~LoopbackWire();
  LoopbackWire(const LoopbackWire&) = delete;
  LoopbackWire& operator=(const LoopbackWire&) = delete;

  // Adds `lan` under `ip`; false when its socket cannot be made.
  bool add(const std::string& ip, lan::LanService& lan);
  // Sends `message` from the peer at `from` to `to` (HardcodeAndPcName and ExactTime are
  // added as the service's sender adds them). Returns the datagrams sent (0 or 1).
  size_t send(const std::string& from, const std::string& to, std::string message);

  // Destinations of every send, in order, and the messages sent to unknown addresses.
  std::vector<std::string> destinations() const;
  size_t toUnknown() const { return unknown_.load(); }

private:
  struct End {
    lan::LanService* lan = nullptr;
    int fd = -1;
    uint16_t port = 0;
    std::thread reader;
  };
  std::map<std::string, End> ends_;  // filled before any traffic
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> unknown_{0};
  std::atomic<long long> clock_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> destinations_;
};

}  // namespace morvane::test
