#pragma once

#include "lan/LanMessageQueue.h"
#include "lan/UdpTransport.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace morvane::lan {

// How a LAN peer runs; set before it starts.
struct LanOptions {
  uint16_t port = kLanPort;
  std::string pcName;   // empty: the host name
  std::string myIp;     // empty: the first up, non-loopback IPv4 address
  std::string machineIdFile = "/etc/machine-id";
  std::chrono::milliseconds pingInterval{5000};
  std::chrono::milliseconds checkInterval{10000};
  LanMessageQueue::Limits queueLimits;
  // A source's [NewUser] is answered, and a notice about it shown, at most once in this time.
  std::chrono::milliseconds replyInterval{10000};
  // Whether switching networking on or off is stored as "NetworkStatus" (a one-off listen
  // from the command line leaves the user's choice alone).
  bool rememberNetworkStatus = true;
};

}  // namespace morvane::lan
