#pragma once

#include "platform/ChangeEvent.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace morvane {

// The bounded queue between a notifier and its consumer. When full, the oldest event is dropped
// and an Overflow event is put at the front once, so the consumer learns that it must rescan.
class ChangeQueue {
public:
  explicit ChangeQueue(size_t capacity = 100000) : capacity_(capacity ? capacity : 1) {}

  void push(ChangeEvent e);
  // The oldest event, waiting up to `wait`; nullopt when none came.
  std::optional<ChangeEvent> pop(std::chrono::milliseconds wait);
  size_t dropped() const;
  size_t size() const;

private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<ChangeEvent> events_;
  size_t capacity_;
  size_t dropped_ = 0;
};

}  // namespace morvane
