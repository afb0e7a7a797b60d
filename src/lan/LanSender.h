#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace morvane::lan {

class LocalIdentity;
class UdpTransport;

// Sending: every message gets HardcodeAndPcName and ExactTime, and nothing goes out while the
// sender is inactive (networking off). Used on the LAN thread only: the adapter table is read
// there, and one thread sending is what keeps sends serialised.
class LanSender {
public:
  LanSender(UdpTransport& transport, const LocalIdentity& identity)
      : transport_(transport), identity_(identity) {}

  bool active() const;
  // Both return the number of datagrams sent.
  size_t brocastStr(std::string message);
  size_t sendMsgToUsr(const std::string& ip, std::string content);

private:
  std::string completeMessage(std::string message);

  UdpTransport& transport_;
  const LocalIdentity& identity_;
  std::atomic<int64_t> lastExactTime_{0};
};

}  // namespace morvane::lan
