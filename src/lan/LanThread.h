#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace morvane::lan {

// The LAN thread, which stands for the program's main thread: it runs the operations handed
// to it one at a time, the ping and presence-check timers, and the received messages in
// bounded batches, so that none of these starves the others.
class LanThread {
public:
  // The thread's own work; each runs on the LAN thread.
  struct Jobs {
    std::function<void()> ping;   // the ping timer is due
    std::function<void()> check;  // the presence check is due
    // Handles a bounded batch of received messages; false when none was waiting.
    std::function<bool()> handleMessages;
  };

  explicit LanThread(Jobs jobs) : jobs_(std::move(jobs)) {}
  LanThread(const LanThread&) = delete;
  LanThread& operator=(const LanThread&) = delete;
  ~LanThread() { stop(); }

  // Before start().
  void setIntervals(std::chrono::milliseconds ping, std::chrono::milliseconds check) {
    pingInterval_ = ping;
    checkInterval_ = check;
  }
  // Starts the thread; the presence check is first due one checkInterval from now. Returns
  // once the thread runs.
  void start();
  // Ends the thread after the task it is running and joins it.
  void stop();
  bool running() const { return thread_.joinable(); }
  bool onThread() const { return std::this_thread::get_id() == threadId_; }

  // Runs `task` on the LAN thread and waits for it; runs it at once on the LAN thread itself
  // or while the thread is not running.
  void run(const std::function<void()>& task);
  // From the listener: received messages are waiting.
  void messagesArrived();

  // On the LAN thread: the ping timer, first due one pingInterval from now.
  void startPingTimer();
  void stopPingTimer() { pingTimerOn_ = false; }

private:
  void loop(std::stop_token stop);

  Jobs jobs_;
  std::chrono::milliseconds pingInterval_{}, checkInterval_{};

  // LAN thread only.
  bool pingTimerOn_ = false;
  std::chrono::steady_clock::time_point nextPing_, nextCheck_;

  std::mutex wakeMutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool pendingMessages_ = false;
  std::jthread thread_;
  std::thread::id threadId_;
};

}  // namespace morvane::lan
