#include "platform/ChangeNotifier.h"

namespace morvane {

std::unique_ptr<ChangeNotifier> startChangeNotifier(ChangeQueue& queue,
                                                    const std::vector<std::string>& roots,
                                                    std::string* error) {
  std::string fanotifyError, inotifyError;
  auto fan = makeFanotifyNotifier(queue);
  if (fan->start(roots, &fanotifyError)) return fan;
  auto ino = makeInotifyNotifier(queue);
  if (ino->start(roots, &inotifyError)) return ino;
  if (error) *error = "fanotify: " + fanotifyError + "; inotify: " + inotifyError;
  return nullptr;
}

std::string withoutTrailingSlash(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

}  // namespace morvane
