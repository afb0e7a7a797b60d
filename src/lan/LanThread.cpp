/*
 * Runs posted tasks, the ping and check timers and message batches on one worker thread that
 * sleeps on a condition variable between them. run() and messagesArrived() are called from other
 * threads: each puts work or a flag under wakeMutex_ and notifies wake_, and loop() swaps the work
 * out under the same mutex and runs it unlocked. Timer state is touched only on the LAN thread.
 * start() must come after setIntervals().
 */
#include "lan/LanThread.h"

#include <future>

namespace morvane::lan {

void LanThread::start() {
  if (thread_.joinable()) return;
  // The check is first due one interval after start; the ping timer stays off until
  // startPingTimer().
  nextCheck_ = std::chrono::steady_clock::now() + checkInterval_;
  std::promise<void> started;
  thread_ = std::jthread([this, &started](std::stop_token stop) {
    // threadId_ is written before set_value, so onThread() gives the right answer as soon as
    // start() returns; `started` lives on start()'s stack, which holds because start() waits.
    threadId_ = std::this_thread::get_id();
    started.set_value();
    loop(stop);
  });
  started.get_future().wait();
}

void LanThread::stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  {
    // Notifying under the mutex means the loop cannot test its predicate, miss this wakeup and
    // then sleep until the next timer.
    std::lock_guard lock(wakeMutex_);
    wake_.notify_all();
  }
  thread_.join();
}

void LanThread::run(const std::function<void()>& task) {
  if (!thread_.joinable() || onThread()) {
    task();
    return;
  }
  // The future rethrows the task's exception in the caller; `packaged` is captured by reference,
  // which holds because done.get() blocks until it has run.
  std::packaged_task<void()> packaged(task);
  auto done = packaged.get_future();
  {
    std::lock_guard lock(wakeMutex_);
    tasks_.emplace_back([&packaged] { packaged(); });
  }
  wake_.notify_all();
  done.get();
}

void LanThread::messagesArrived() {
  {
    std::lock_guard lock(wakeMutex_);
    // The flag is set under the lock so the wait predicate in loop() sees it.
    pendingMessages_ = true;
  }
  wake_.notify_one();
}

void LanThread::startPingTimer() {
  pingTimerOn_ = true;
  nextPing_ = std::chrono::steady_clock::now() + pingInterval_;
}

void LanThread::loop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(wakeMutex_);
      tasks.swap(tasks_);
      // The flag is cleared before the batch is handled, so messages that arrive during handling
      // set it again and keep the loop from sleeping.
      pendingMessages_ = false;
    }
    for (auto& task : tasks) task();

    auto now = std::chrono::steady_clock::now();
    if (pingTimerOn_ && now >= nextPing_) {
      nextPing_ = now + pingInterval_;
      jobs_.ping();
    }
    if (now >= nextCheck_) {
      nextCheck_ = now + checkInterval_;
      jobs_.check();
    }

    // True means more may be waiting: loop again without sleeping, so a backlog is taken in
    // batches with tasks and timers between them.
    if (jobs_.handleMessages()) continue;

    std::unique_lock lock(wakeMutex_);
    // The thread sleeps until the earlier timer: with the check due in 5 s and the ping in 2 s, it
    // wakes at 2 s.
    auto until = nextCheck_;
    if (pingTimerOn_ && nextPing_ < until) until = nextPing_;
    wake_.wait_until(lock, until, [&] {
      return stop.stop_requested() || !tasks_.empty() || pendingMessages_;
    });
  }
}

}  // namespace morvane::lan
