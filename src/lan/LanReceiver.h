#pragma once

#include "lan/DuplicateFilter.h"
#include "lan/LanCommand.h"
#include "lan/LanMessageQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>

namespace morvane {
class DebugLog;
struct RunState;
}  // namespace morvane

namespace morvane::lan {

class LanThread;
class Presence;
struct LanStats;

// The receive path. The listener's datagrams are checked and queued here; the LAN thread takes
// them out, drops the copies of one send, and hands each message to presence or to the handler
// registered for its command. No exception from a handler leaves it.
class LanReceiver {
public:
  using Handler = std::function<void(const ReceivedMessage&)>;

  // `thread` is woken when a message is queued; each must outlive the receiver.
  LanReceiver(const RunState& state, DebugLog& log, Presence& presence, LanThread& thread)
      : state_(state), log_(log), presence_(presence), thread_(thread) {}

  void setLimits(const LanMessageQueue::Limits& limits) { queue_.setLimits(limits); }

  // The listener's path for one datagram, from any thread: junk is dropped here, before it
  // costs a queue slot.
  void receiveDatagram(std::string_view bytes, uint32_t sourceAddress);

  // On the LAN thread.
  void setHandler(LanCommand command, Handler handler);
  // Handles a bounded batch of queued messages; false when none was waiting.
  bool handleBatch();
  // Handles every message queued so far.
  void handleAll();
  // Forgets every queued message.
  void clear() { queue_.clear(); }
  size_t dedupSenders() const { return duplicates_.senderCount(); }

  // The counters and the queue figures, from any thread.
  void countInto(LanStats& stats) const;

private:
  void handleOne(const ReceivedMessage& message);
  void receiveDate(const ReceivedMessage& message);

  const RunState& state_;
  DebugLog& log_;
  Presence& presence_;
  LanThread& thread_;
  LanMessageQueue queue_;

  // LAN thread only.
  std::map<LanCommand, Handler> handlers_;
  DuplicateFilter duplicates_;

  std::atomic<uint64_t> received_{0}, junk_{0}, duplicateCount_{0}, handled_{0}, notFromSource_{0};
  std::atomic<bool> overflowLogged_{false};
};

}  // namespace morvane::lan
