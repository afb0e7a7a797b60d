#include "index/IndexSaver.h"

namespace morvane {

IndexSaver::IndexSaver(IndexStore& store, std::chrono::milliseconds delay)
    : store_(store), delay_(delay) {}

IndexSaver::~IndexSaver() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
  flush();
}

void IndexSaver::requestSave() { request(true); }
void IndexSaver::requestFileListSave() { request(false); }

void IndexSaver::request(bool full) {
  std::lock_guard lock(mutex_);
  if (!fullPending_ && !listPending_) firstRequest_ = std::chrono::steady_clock::now();
  (full ? fullPending_ : listPending_) = true;
  if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token st) { run(st); });
  wake_.notify_all();
}

bool IndexSaver::pending() const {
  std::lock_guard lock(mutex_);
  return fullPending_ || listPending_;
}

size_t IndexSaver::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

// Called with `lock` held; writes without it, so that requests made meanwhile start a new
// burst instead of waiting.
bool IndexSaver::writePending(std::unique_lock<std::mutex>& lock) {
  const bool full = fullPending_;
  const bool list = listPending_;
  if (!full && !list) return true;
  fullPending_ = listPending_ = false;
  lock.unlock();
  const bool ok = full ? store_.SaveWordAndFileList() : store_.SaveFileList();
  const std::string error = ok ? std::string() : store_.lastError();
  lock.lock();
  if (ok) ++writes_;
  // Keep the request: the next burst (or the flush at exit) tries again; an index kept
  // read-only stays so however often it is tried.
  if (!ok && store_.readOnlyReason().empty()) {
    if (full) fullPending_ = true;
    else listPending_ = true;
  }
  // Told only once the request is kept again, so that whoever hears of the failure sees the
  // save still pending; without the lock, as the listener may ask for another save.
  if (!ok && onFailure_) {
    lock.unlock();
    onFailure_(error);
    lock.lock();
  }
  return ok;
}

bool IndexSaver::flush() {
  std::unique_lock lock(mutex_);
  return writePending(lock);
}

void IndexSaver::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    wake_.wait(lock, stop, [this] { return fullPending_ || listPending_; });
    if (stop.stop_requested()) break;
    // Let the burst gather until `delay_` after its first request.
    const auto due = firstRequest_ + delay_;
    wake_.wait_until(lock, stop, due, [] { return false; });
    if (stop.stop_requested()) break;
    if (!writePending(lock)) {
      // A failing disk is not retried in a tight loop.
      firstRequest_ = std::chrono::steady_clock::now();
    }
  }
}

}  // namespace morvane
