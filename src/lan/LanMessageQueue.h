#pragma once

#include "lan/LanCommand.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace morvane::lan {

// One received message as the listener queued it.
struct ReceivedMessage {
  std::string text;
  LanCommand command = LanCommand::None;
  uint32_t sourceAddress = 0;  // IPv4 of the datagram's sender, host byte order
  std::string sourceIp;        // the same, dotted
};

// The received-message queue between the listener thread and the dispatching thread.
//
// Bounded, and fair between senders: each source address has its own first-in first-out
// line, and pop() serves the lines in turn, so a host that floods only ever delays its own
// messages. A line that is full drops its oldest message; a new source beyond the source cap,
// or a message that would take the queue past its byte budget, is dropped. Every drop is
// counted.
class LanMessageQueue {
public:
  struct Limits {
    size_t messagesPerSource = 128;
    size_t bytesPerSource = 256 * 1024;
    size_t maxSources = 256;
    size_t totalBytes = 4 * 1024 * 1024;
  };
  struct Stats {
    uint64_t pushed = 0;
    uint64_t dropped = 0;
    size_t queuedMessages = 0;
    size_t queuedBytes = 0;
    size_t peakBytes = 0;
    size_t sources = 0;
  };

  LanMessageQueue() = default;
  explicit LanMessageQueue(Limits limits) : limits_(limits) {}
  // Applies to what is pushed from now on.
  void setLimits(Limits limits) {
    std::lock_guard lock(mutex_);
    limits_ = limits;
  }

  struct PushResult {
    bool queued = false;  // false: the message itself was dropped
    size_t dropped = 0;   // messages this push dropped, itself included
  };
  PushResult push(ReceivedMessage message);
  std::optional<ReceivedMessage> pop();
  void clear();
  Stats stats() const;

private:
  struct Line {
    std::deque<ReceivedMessage> messages;
    size_t bytes = 0;
  };
  void dropFront(Line& line);

  Limits limits_;
  mutable std::mutex mutex_;
  std::unordered_map<uint32_t, Line> lines_;
  std::deque<uint32_t> turn_;  // sources with queued messages, in serving order
  Stats stats_;
};

}  // namespace morvane::lan
