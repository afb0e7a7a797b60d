#pragma once

#include "platform/ChangeQueue.h"

#include <memory>

#include <string>
#include <thread>
#include <vector>

namespace morvane {

// Ends a notifier thread that waits on `wakeFd` (an eventfd) as well as on its events.
void wakeAndJoin(int wakeFd, std::jthread& thread);

// Watches folder trees and puts what changes below them into a ChangeQueue, from a thread of
// its own. Events outside the roots are not delivered.
class ChangeNotifier {
public:
  virtual ~ChangeNotifier() = default;
  // Starts watching; false, with the reason in *error, when the mechanism is not available.
  virtual bool start(const std::vector<std::string>& roots, std::string* error) = 0;
  // Stops the thread; idempotent. The destructor stops too.
  virtual void stop() = 0;
  virtual const char* mechanism() const = 0;
};

// Whole-file-system fanotify marks (needs CAP_SYS_ADMIN and file handles on the file system).
std::unique_ptr<ChangeNotifier> makeFanotifyNotifier(ChangeQueue& queue);
// A recursive inotify watch of every folder below the roots, on the roots' own mounts.
std::unique_ptr<ChangeNotifier> makeInotifyNotifier(ChangeQueue& queue);

// fanotify when it can be started on every root, inotify otherwise; nullptr with *error when
// neither can.
std::unique_ptr<ChangeNotifier> startChangeNotifier(ChangeQueue& queue,
                                                    const std::vector<std::string>& roots,
                                                    std::string* error);

}  // namespace morvane
