/*
 * Turns event kinds into names and holds the bounded, mutex-guarded queue between a notifier
 * thread and its consumer. When the queue is full, push drops the oldest real event and keeps one
 * Overflow marker at the front. pop blocks on the condition variable until an event arrives or the
 * wait ends.
 */
#include "platform/ChangeQueue.h"

namespace morvane {

const char* kindName(ChangeEvent::Kind kind) {
  switch (kind) {
    case ChangeEvent::Kind::Created: return "created";
    case ChangeEvent::Kind::Deleted: return "deleted";
    case ChangeEvent::Kind::Renamed: return "renamed";
    case ChangeEvent::Kind::Modified: return "modified";
    case ChangeEvent::Kind::FolderRenamed: return "folder-renamed";
    case ChangeEvent::Kind::Overflow: return "overflow";
  }
  return "?";
}

void ChangeQueue::push(ChangeEvent e) {
  {
    std::lock_guard lock(mutex_);
    // Example with capacity 3: [a,b,c] plus d gives [O,b,c,d], and then adding e gives [O,c,d,e].
    // The queue therefore holds at most capacity+1 events, and dropped_ counts only real events.
    if (events_.size() >= capacity_) {
      // An existing marker is removed along with the oldest real event behind it, so only one
      // marker ever sits at the front.
      bool marked = events_.front().kind == ChangeEvent::Kind::Overflow;
      events_.pop_front();
      if (marked && !events_.empty()) events_.pop_front();
      ++dropped_;
      ChangeEvent overflow;
      overflow.kind = ChangeEvent::Kind::Overflow;
      overflow.time = e.time;
      events_.push_front(std::move(overflow));
    }
    events_.push_back(std::move(e));
  }
  ready_.notify_one();
}

std::optional<ChangeEvent> ChangeQueue::pop(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // The predicate guards against spurious wakeups; false means the wait ran out with the queue
  // still empty.
  if (!ready_.wait_for(lock, wait, [this] { return !events_.empty(); })) return std::nullopt;
  ChangeEvent e = std::move(events_.front());
  events_.pop_front();
  return e;
}

size_t ChangeQueue::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

size_t ChangeQueue::size() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

}  // namespace morvane
