#include "lan/LanReceiver.h"

#include "base/DebugLog.h"
#include "base/RunState.h"
#include "lan/LanMessage.h"
#include "lan/LanStats.h"
#include "lan/LanThread.h"
#include "lan/Presence.h"
#include "platform/NetworkAdapters.h"

#include <exception>
#include <string>

namespace morvane::lan {
namespace {

// Messages handled per batch: enough to drain a busy queue quickly, few enough that the
// timers and the waiting operations are never starved by a full one.
constexpr int kBatch = 64;

}  // namespace

void LanReceiver::receiveDatagram(std::string_view bytes, uint32_t sourceAddress) {
  if (!state_.ProgramRunning) return;
  ++received_;
  // Anything but printable ASCII cannot be a message, and a message naming no command would
  // be ignored by dispatch anyway: both go before they take a queue slot.
  LanCommand command = isWireText(bytes) ? findLanCommand(bytes) : LanCommand::None;
  if (command == LanCommand::None) {
    ++junk_;
    return;
  }
  ReceivedMessage message{std::string(bytes), command, sourceAddress,
                          platform::formatIpv4(sourceAddress)};
  // Logged once per overflow, not once per dropped message: the log must not become the
  // flood's target.
  if (queue_.push(std::move(message)).dropped > 0 && !overflowLogged_.exchange(true))
    log_.write("LAN message queue full: dropping the oldest messages of " +
               platform::formatIpv4(sourceAddress));
  thread_.messagesArrived();
}

void LanReceiver::setHandler(LanCommand command, Handler handler) {
  handlers_[command] = std::move(handler);
}

bool LanReceiver::handleBatch() {
  bool any = false;
  for (int i = 0; i < kBatch; ++i) {
    auto message = queue_.pop();
    if (!message) break;
    any = true;
    handleOne(*message);
  }
  if (!any) overflowLogged_ = false;  // the queue has drained: the next overflow is news again
  return any;
}

void LanReceiver::handleAll() {
  while (auto message = queue_.pop()) handleOne(*message);
}

void LanReceiver::handleOne(const ReceivedMessage& message) {
  try {
    receiveDate(message);
  } catch (const std::exception& e) {
    log_.write(std::string("LAN message handler failed: ") + e.what());
  } catch (...) {
    log_.write("LAN message handler failed");
  }
}

void LanReceiver::receiveDate(const ReceivedMessage& message) {
  // Before the duplicate filter: of the copies a host with several adapters sends, the one
  // from the adapter its IP field names is kept, and a forgery cannot use up a real send's time.
  if (!Presence::speaksForItsSource(message)) {
    ++notFromSource_;
    return;
  }
  if (!duplicates_.accept(getNode(message.text, "HardcodeAndPcName"),
                          getNode(message.text, "ExactTime"))) {
    ++duplicateCount_;
    return;
  }
  ++handled_;
  if (presence_.receive(message)) return;
  // Commands served by later layers; those nothing here sends are recognised and ignored.
  auto it = handlers_.find(message.command);
  if (it != handlers_.end() && it->second) it->second(message);
}

void LanReceiver::countInto(LanStats& stats) const {
  stats.received = received_;
  stats.junk = junk_;
  stats.duplicates = duplicateCount_;
  stats.handled = handled_;
  stats.notFromSource = notFromSource_;
  stats.queue = queue_.stats();
}

}  // namespace morvane::lan
