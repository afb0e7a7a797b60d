/*
 * Watches each folder below the roots with its own inotify watch and turns raw events into queued
 * ChangeEvents on its own thread. paths_ maps watch descriptors to current folder paths: it grows
 * as folders appear, is rewritten when folders move, and shrinks on IN_IGNORED. A move-out is held
 * in pending_ until its matching move-in arrives, or until the next event or a 20 ms timeout turns
 * it into a deletion. devices_ keeps each root's device so recursion never crosses into other
 * mounts.
 */
#include "base/PathText.h"
#include "platform/ChangeNotifier.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <unordered_map>

namespace morvane {
namespace {

class InotifyNotifier : public ChangeNotifier {
public:
  explicit InotifyNotifier(ChangeQueue& queue) : queue_(queue) {}
  ~InotifyNotifier() override { stop(); }

  const char* mechanism() const override { return "inotify"; }

  bool start(const std::vector<std::string>& roots, std::string* error) override {
    stop();
    // Each start may report exhausted watches once.
    watchesExhausted_ = false;
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ < 0 || wake_ < 0) {
      if (error) *error = std::strerror(errno);
      closeAll();
      return false;
    }
    for (const auto& r : roots) {
      std::string root = withoutTrailingSlash(r);
      struct stat st{};
      if (::stat(root.c_str(), &st) != 0) {
        if (error) *error = root + ": " + std::strerror(errno);
        closeAll();
        return false;
      }
      // The root's device is stored before recursion, so later folder creations can look it up.
      devices_[root] = st.st_dev;
      // Only a failed watch on the root itself fails start; failures on folders below it are
      // ignored.
      if (!addTree(root, st.st_dev)) {
        if (error) *error = root + ": " + std::strerror(errno);
        closeAll();
        return false;
      }
    }
    thread_ = std::jthread([this] { run(); });
    return true;
  }

  void stop() override {
    wakeAndJoin(wake_, thread_);
    closeAll();
  }

private:
  // Watches only folders, does not follow symlinks and gives no events for children already
  // unlinked.
  static constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_CLOSE_WRITE | IN_ONLYDIR | IN_DONT_FOLLOW |
                                    IN_EXCL_UNLINK;

  void closeAll() {
    if (fd_ >= 0) ::close(fd_);
    if (wake_ >= 0) ::close(wake_);
    fd_ = wake_ = -1;
    // Closing the inotify descriptor drops every watch, so the map goes with it.
    paths_.clear();
  }

  // Watches the folder and every folder below it on the same device.
  bool addTree(const std::string& folder, dev_t device) {
    int wd = ::inotify_add_watch(fd_, folder.c_str(), kMask);
    if (wd < 0) {
      // Out of watches (fs.inotify.max_user_watches): changes there go unseen, which the
      // consumer must learn as it would a lost event.
      if (errno == ENOSPC && !watchesExhausted_) {
        watchesExhausted_ = true;
        queue_.push(event(ChangeEvent::Kind::Overflow, folder, {}, true));
      }
      return false;
    }
    // The watch is in place before the listing, so a child created meanwhile is reported by the
    // watch.
    paths_[wd] = folder;
    DIR* dir = ::opendir(folder.c_str());
    // An unreadable folder keeps its watch, but nothing below it is added.
    if (!dir) return true;
    while (auto* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string path = folder == "/" ? "/" + name : folder + "/" + name;
      struct stat st{};
      // lstat keeps symlinked folders from being followed.
      if (::lstat(path.c_str(), &st) != 0) continue;
      // The device check keeps recursion on the same mount.
      if (S_ISDIR(st.st_mode) && st.st_dev == device) addTree(path, device);
    }
    ::closedir(dir);
    return true;
  }

  ChangeEvent event(ChangeEvent::Kind kind, std::string path, std::string path2, bool folder) {
    ChangeEvent e;
    e.kind = kind;
    e.path = std::move(path);
    e.path2 = std::move(path2);
    e.folder = folder;
    e.time = std::time(nullptr);
    return e;
  }

  // Picks the longest root containing the path. With roots "/" and "/home", "/home/a" takes the
  // device of "/home". Returns 0 when no root contains the path.
  dev_t deviceOf(const std::string& path) const {
    dev_t best = 0;
    size_t bestLength = 0;
    for (const auto& [root, dev] : devices_)
      if ((path == root || path.rfind(root == "/" ? root : root + "/", 0) == 0) &&
          root.size() >= bestLength) {
        best = dev;
        bestLength = root.size();
      }
    return best;
  }

  void forgetTree(const std::string& folder) {
    for (auto it = paths_.begin(); it != paths_.end();) {
      // Matching with the trailing "/" keeps "/a/bc" from being taken as below "/a/b".
      if (it->second == folder || it->second.rfind(folder + "/", 0) == 0) {
        ::inotify_rm_watch(fd_, it->first);
        it = paths_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Rewrites prefixes: moving "/r/a" to "/r/b" turns "/r/a/x" into "/r/b/x". The watch descriptors
  // stay valid because inotify follows the folder itself.
  void moveTree(const std::string& from, const std::string& to) {
    for (auto& [wd, path] : paths_) {
      if (path == from) path = to;
      else if (path.rfind(from + "/", 0) == 0) path = to + path.substr(from.size());
    }
  }

  struct PendingMove {
    uint32_t cookie;
    std::string path;
    bool folder;
  };

  // An unmatched move-out left the tree, so it reports as Deleted and a folder's watches are
  // dropped.
  void flushPending() {
    if (!pending_) return;
    if (pending_->folder) forgetTree(pending_->path);
    queue_.push(event(ChangeEvent::Kind::Deleted, pending_->path, {}, pending_->folder));
    pending_.reset();
  }

  void handle(const struct inotify_event& ev) {
    if (ev.mask & IN_Q_OVERFLOW) {
      // Flushing first keeps a held move-out ahead of the overflow.
      flushPending();
      queue_.push(event(ChangeEvent::Kind::Overflow, {}, {}, false));
      return;
    }
    if (ev.mask & IN_IGNORED) {
      // The kernel removed the watch, for example because its folder was deleted.
      paths_.erase(ev.wd);
      return;
    }
    auto it = paths_.find(ev.wd);
    // Events without a name concern the watched folder itself and are skipped.
    if (it == paths_.end() || ev.len == 0) return;
    // The name is zero-padded to len.
    std::string name(ev.name, ::strnlen(ev.name, ev.len));
    std::string path = it->second == "/" ? "/" + name : it->second + "/" + name;
    bool folder = ev.mask & IN_ISDIR;
    // Anything other than the matching move-in ends the held move as a move-out.
    if (pending_ && !((ev.mask & IN_MOVED_TO) && ev.cookie == pending_->cookie)) flushPending();
    if (ev.mask & IN_MOVED_FROM) {
      pending_ = PendingMove{ev.cookie, path, folder};
    } else if (ev.mask & IN_MOVED_TO) {
      if (pending_) {
        // Watch paths are updated before the rename goes out.
        if (folder) moveTree(pending_->path, path);
        queue_.push(event(folder ? ChangeEvent::Kind::FolderRenamed : ChangeEvent::Kind::Renamed,
                          pending_->path, path, folder));
        pending_.reset();
      } else {
        // A move-in with no held move-out came from outside the tree, so it counts as a creation.
        created(path, folder);
      }
    } else if (ev.mask & IN_CREATE) {
      created(path, folder);
    } else if (ev.mask & IN_DELETE) {
      queue_.push(event(ChangeEvent::Kind::Deleted, path, {}, folder));
    } else if (ev.mask & IN_CLOSE_WRITE) {
      queue_.push(event(ChangeEvent::Kind::Modified, path, {}, false));
    }
  }

  // A folder is reported once its watches are in place: its consumer reads what it holds, and
  // whatever appears later has a watch to report it.
  void created(const std::string& path, bool folder) {
    if (folder) addTree(path, deviceOf(path));
    queue_.push(event(ChangeEvent::Kind::Created, path, {}, folder));
  }

  void run() {
    alignas(struct inotify_event) char buf[64 * 1024];
    for (;;) {
      struct pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
      // A move's second half follows at once; a lone first half is a move out of the tree.
      int timeout = pending_ ? 20 : -1;
      int n = ::poll(fds, 2, timeout);
      if (n < 0 && errno != EINTR) return;
      if (fds[1].revents) return;
      // A timeout means the held move had no second half.
      if (n == 0) {
        flushPending();
        continue;
      }
      if (!(fds[0].revents & POLLIN)) continue;
      ssize_t len = ::read(fd_, buf, sizeof buf);
      if (len <= 0) continue;
      for (ssize_t off = 0; off + ssize_t(sizeof(struct inotify_event)) <= len;) {
        const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + off);
        // An event whose name would run past the bytes read ends this batch.
        if (off + ssize_t(sizeof *ev) + ssize_t(ev->len) > len) break;
        handle(*ev);
        off += ssize_t(sizeof *ev) + ev->len;
      }
    }
  }

  ChangeQueue& queue_;
  int fd_ = -1;
  int wake_ = -1;
  std::unordered_map<int, std::string> paths_;
  std::unordered_map<std::string, dev_t> devices_;
  std::optional<PendingMove> pending_;
  bool watchesExhausted_ = false;
  std::jthread thread_;
};

}  // namespace

std::unique_ptr<ChangeNotifier> makeInotifyNotifier(ChangeQueue& queue) {
  return std::make_unique<InotifyNotifier>(queue);
}

}  // namespace morvane
