#include "lan/LanSender.h"

#include "lan/LanMessage.h"
#include "lan/LocalIdentity.h"
#include "lan/UdpTransport.h"
#include "platform/NetworkAdapters.h"

#include <time.h>

namespace morvane::lan {
namespace {

int64_t monotonicNanoseconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

bool LanSender::active() const { return transport_.senderActive(); }

std::string LanSender::completeMessage(std::string message) {
  // One value per send call: every copy of this send carries it, which is how receivers tell
  // copies from repeats. Strictly increasing, so two sends never share one.
  int64_t now = monotonicNanoseconds();
  int64_t last = lastExactTime_.load();
  int64_t stamp;
  do {
    stamp = now > last ? now : last + 1;
  } while (!lastExactTime_.compare_exchange_weak(last, stamp));
  message = setNode(std::move(message), "HardcodeAndPcName",
                    identity_.MachineId() + "|" + identity_.MyPcName());
  return setNode(std::move(message), "ExactTime", std::to_string(stamp));
}

size_t LanSender::brocastStr(std::string message) {
  if (!transport_.senderActive()) return 0;
  return transport_.broadcast(completeMessage(std::move(message)));
}

size_t LanSender::sendMsgToUsr(const std::string& ip, std::string content) {
  uint32_t address;
  if (!transport_.senderActive() || !platform::parseIpv4(ip, address)) return 0;
  return transport_.unicast(address, completeMessage(std::move(content)));
}

}  // namespace morvane::lan
