/*
 * Implements the bounded, fair queue. lines_ holds each source's messages and byte count, turn_
 * lists the sources in serving order, and stats_ keeps running totals, all guarded by mutex_. At
 * the end of each call a source is in turn_ once, exactly when lines_ holds a non-empty line for
 * it.
 */
#include "lan/LanMessageQueue.h"

namespace morvane::lan {

// Keeps the line's bytes and the queue totals in step. It leaves turn_ alone, because push either
// refills the line or erases it.
void LanMessageQueue::dropFront(Line& line) {
  size_t size = line.messages.front().text.size();
  line.messages.pop_front();
  line.bytes -= size;
  stats_.queuedBytes -= size;
  --stats_.queuedMessages;
  ++stats_.dropped;
}

LanMessageQueue::PushResult LanMessageQueue::push(ReceivedMessage message) {
  std::lock_guard lock(mutex_);
  ++stats_.pushed;
  // Lets the result count only the drops made by this push.
  uint64_t droppedBefore = stats_.dropped;
  auto refused = [&] {
    ++stats_.dropped;
    return PushResult{false, static_cast<size_t>(stats_.dropped - droppedBefore)};
  };
  size_t size = message.text.size();
  // A message bigger than a whole line's budget is refused before any older message is dropped.
  if (size > limits_.bytesPerSource) return refused();
  auto it = lines_.find(message.sourceAddress);
  if (it == lines_.end()) {
    // A new source beyond the cap is refused without touching any other line.
    if (lines_.size() >= limits_.maxSources) return refused();
    it = lines_.emplace(message.sourceAddress, Line{}).first;
    turn_.push_back(message.sourceAddress);
  }
  Line& line = it->second;
  // Drops the oldest messages until both the count and the byte limit leave room; a full line of
  // 128 loses one.
  while (!line.messages.empty() && (line.messages.size() >= limits_.messagesPerSource ||
                                    line.bytes + size > limits_.bytesPerSource))
    dropFront(line);
  // Messages already dropped stay dropped. An emptied line is removed together with its turn
  // entry, which keeps the invariant.
  if (stats_.queuedBytes + size > limits_.totalBytes) {
    if (line.messages.empty()) {
      lines_.erase(it);
      std::erase(turn_, message.sourceAddress);
    }
    return refused();
  }
  line.bytes += size;
  stats_.queuedBytes += size;
  ++stats_.queuedMessages;
  if (stats_.queuedBytes > stats_.peakBytes) stats_.peakBytes = stats_.queuedBytes;
  line.messages.push_back(std::move(message));
  return {true, static_cast<size_t>(stats_.dropped - droppedBefore)};
}

std::optional<ReceivedMessage> LanMessageQueue::pop() {
  std::lock_guard lock(mutex_);
  if (turn_.empty()) return std::nullopt;
  // One message per turn, then the source moves to the back: with A holding 3 and B holding 1, the
  // order is A, B, A, A.
  uint32_t source = turn_.front();
  turn_.pop_front();
  Line& line = lines_.at(source);
  ReceivedMessage message = std::move(line.messages.front());
  line.messages.pop_front();
  line.bytes -= message.text.size();
  stats_.queuedBytes -= message.text.size();
  --stats_.queuedMessages;
  // An empty line is erased, so the next push from that source creates it again and puts it back
  // in turn_.
  if (line.messages.empty())
    lines_.erase(source);
  else
    turn_.push_back(source);
  return message;
}

void LanMessageQueue::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
  turn_.clear();
  stats_.queuedBytes = 0;
  // The pushed, dropped and peak counters survive a clear.
  stats_.queuedMessages = 0;
}

LanMessageQueue::Stats LanMessageQueue::stats() const {
  std::lock_guard lock(mutex_);
  Stats s = stats_;
  // The source count is read from lines_ at the time of the call.
  s.sources = lines_.size();
  return s;
}

}  // namespace morvane::lan
