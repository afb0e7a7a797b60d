/*
 * Workers claim positions in order from next_, read them outside the mutex, and park each result
 * in a ring of slots indexed by position modulo the window. take waits for its position's slot,
 * empties it and advances consumed_, which lets workers claim up to a window past it. One
 * condition variable wakes both sides on every change.
 */
#include "index/ReadAhead.h"

namespace morvane {

ReadAhead::ReadAhead(size_t first, size_t end, size_t threads, Reader read,
                     std::function<bool()> allThreads, size_t window)
    : end_(end),
      read_(std::move(read)),
      allThreads_(std::move(allThreads)),
      slots_(window ? window : 1),
      next_(first),
      consumed_(first) {
  for (size_t w = 0; w < threads; ++w)
    workers_.emplace_back([this, w](std::stop_token st) { work(st, w); });
}

ReadAhead::~ReadAhead() {
  // Stop is requested before the notify so waiting workers wake and return. Clearing the jthreads
  // joins them.
  for (auto& w : workers_) w.request_stop();
  changed_.notify_all();
  workers_.clear();
}

void ReadAhead::work(std::stop_token stop, size_t worker) {
  while (!stop.stop_requested()) {
    size_t position;
    {
      std::unique_lock lock(mutex_);
      const bool claimed = changed_.wait(lock, stop, [&] {
        // Example: with 64 slots and consumed_ at 10, positions up to 73 may be claimed. Position
        // 74 would share the slot of 10, which take has not yet emptied.
        if (next_ >= end_ || next_ >= consumed_ + slots_.size()) return false;
        return worker == 0 || !allThreads_ || allThreads_();
      });
      // Every take() wakes the workers, so one that waits for the fastest speed sees a change
      // of speed at the next file.
      if (!claimed) return;
      position = next_++;
    }
    FileWords result;
    try {
      result = read_(position);
    } catch (...) {
      result = {};  // a file that cannot be read enters no words
    }
    {
      std::lock_guard lock(mutex_);
      Slot& slot = slots_[position % slots_.size()];
      slot.position = position;
      slot.ready = true;
      slot.words = std::move(result);
    }
    changed_.notify_all();
  }
}

FileWords ReadAhead::take(size_t position) {
  std::unique_lock lock(mutex_);
  Slot& slot = slots_[position % slots_.size()];
  // The position check tells this file's result apart from one a full window earlier in the same
  // slot.
  changed_.wait(lock, [&] { return slot.ready && slot.position == position; });
  FileWords out = std::move(slot.words);
  slot.ready = false;
  slot.words = {};
  consumed_ = position + 1;
  lock.unlock();
  changed_.notify_all();
  return out;
}

}  // namespace morvane
