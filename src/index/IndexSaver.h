#pragma once

#include "index/IndexStore.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <string>
#include <mutex>
#include <thread>

namespace morvane {

// Coalesces writes of the stored index: every change asks for a save, and a burst of changes
// becomes one write `delay` after the first request of the burst (the default keeps it well
// within two seconds). A pending write is flushed by flush() and by the destructor, so nothing
// asked for is lost at exit. The writing thread starts on the first request.
//
// A write that fails (full disk, no permission, another writer, an index kept read-only)
// leaves the previous stored files in place, is reported to the failure listener with the
// reason, and stays pending: the next burst, or the flush at exit, tries again (not for an
// index kept read-only, which no retry can store).
class IndexSaver {
public:
  explicit IndexSaver(IndexStore& store,
                      std::chrono::milliseconds delay = std::chrono::milliseconds(1000));
  IndexSaver(const IndexSaver&) = delete;
  IndexSaver& operator=(const IndexSaver&) = delete;
  ~IndexSaver();

  // The buckets and the file list changed.
  void requestSave();
  // Only the file list changed (a removal or a rename).
  void requestFileListSave();
  // Writes what is pending now, on the calling thread. False when a write failed.
  bool flush();

  // Called with the reason of each failed write, on the thread that wrote. Set it before the
  // first request.
  void setFailureListener(std::function<void(const std::string&)> listener) { onFailure_ = std::move(listener); }

  bool pending() const;
  // Completed writes, full or list-only (for statistics and tests).
  size_t writes() const;

private:
  void request(bool full);
  void run(std::stop_token stop);
  bool writePending(std::unique_lock<std::mutex>& lock);

  IndexStore& store_;
  const std::chrono::milliseconds delay_;
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  bool fullPending_ = false;
  bool listPending_ = false;
  std::chrono::steady_clock::time_point firstRequest_{};
  size_t writes_ = 0;
  std::function<void(const std::string&)> onFailure_;
  std::jthread thread_;  // last: stopped and joined before the members it uses go
};

}  // namespace morvane
