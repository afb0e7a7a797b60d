#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace morvane {

// A worker thread that serves only the newest request. Every post() writes a new stamp; the
// worker wakes, takes the request the newest stamp announces and serves it; requests posted
// meanwhile collapse into the newest one. A run asks superseded() at its checkpoints and gives
// up when a newer stamp (or cancel()) has come.
template <class Request>
class NewestRequest {
public:
  using Serve = std::function<void(uint64_t stamp, const Request& request)>;

  explicit NewestRequest(Serve serve) : serve_(std::move(serve)) {
    worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
  }
  ~NewestRequest() { stop(); }
  NewestRequest(const NewestRequest&) = delete;
  NewestRequest& operator=(const NewestRequest&) = delete;

  // Ends the worker after its current run; a running serve sees superseded().
  void stop() {
    if (!worker_.joinable()) return;
    worker_.request_stop();
    stamp_.fetch_add(1);
    wake_.notify_all();
    worker_.join();
  }

  // A new request; its stamp.
  uint64_t post(Request request) {
    uint64_t stamp;
    {
      std::lock_guard lock(mutex_);
      pending_ = std::move(request);
      pendingWork_ = true;
      stamp = stamp_.fetch_add(1) + 1;
    }
    wake_.notify_all();
    return stamp;
  }

  // A new stamp with no work: the running request is dropped.
  uint64_t cancel() {
    uint64_t stamp;
    {
      std::lock_guard lock(mutex_);
      pendingWork_ = false;
      stamp = stamp_.fetch_add(1) + 1;
    }
    wake_.notify_all();
    return stamp;
  }

  bool superseded(uint64_t stamp) const { return stamp_.load() != stamp; }
  uint64_t stamp() const { return stamp_.load(); }

private:
  void run(std::stop_token stop) {
    uint64_t served = 0;  // the first stamp: a request posted before this thread ran is served
    while (!stop.stop_requested()) {
      Request request;
      uint64_t stamp;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, stop, [&] { return stamp_.load() != served; });
        if (stop.stop_requested()) return;
        stamp = served = stamp_.load();
        if (!pendingWork_) continue;
        request = pending_;
      }
      serve_(stamp, request);
    }
  }

  Serve serve_;
  std::atomic<uint64_t> stamp_{0};
  std::mutex mutex_;
  std::condition_variable_any wake_;
  Request pending_{};
  bool pendingWork_ = false;
  std::jthread worker_;
};

}  // namespace morvane
