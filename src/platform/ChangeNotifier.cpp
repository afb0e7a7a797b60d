/*
 * Starts a change notifier by trying fanotify first and falling back to inotify, and stops
 * notifier threads by waking them through an eventfd before joining. The error text keeps both
 * mechanisms' reasons.
 */
#include "platform/ChangeNotifier.h"

#include <unistd.h>

#include <cstdint>

namespace morvane {

std::unique_ptr<ChangeNotifier> startChangeNotifier(ChangeQueue& queue,
                                                    const std::vector<std::string>& roots,
                                                    std::string* error) {
  std::string fanotifyError, inotifyError;
  auto fan = makeFanotifyNotifier(queue);
  if (fan->start(roots, &fanotifyError)) return fan;
  auto ino = makeInotifyNotifier(queue);
  if (ino->start(roots, &inotifyError)) return ino;
  // Both attempts failed, so the report names each mechanism with its own reason.
  if (error) *error = "fanotify: " + fanotifyError + "; inotify: " + inotifyError;
  return nullptr;
}

void wakeAndJoin(int wakeFd, std::jthread& thread) {
  // A thread that was never started or is already joined has nothing to wake, so a repeated stop
  // does nothing here.
  if (!thread.joinable()) return;
  const uint64_t one = 1;
  // An eventfd accepts only 8-byte writes; any nonzero count makes it readable and wakes the
  // thread's poll.
  [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
  thread.join();
}

}  // namespace morvane
