#pragma once

#include <chrono>
#include <thread>

namespace morvane::test {

// Waits for a condition that another thread (a notifier report, a loader) makes true; a
// condition that never holds fails the caller after a generous deadline rather than hanging it.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

}  // namespace morvane::test
