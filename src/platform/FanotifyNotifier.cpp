// Reads fanotify events of whole file systems. Trusts the kernel's event framing only as far as
// the lengths it states fit inside what read() returned; every record is bounds-checked.
#include "base/PathText.h"
#include "platform/ChangeNotifier.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <unordered_map>

namespace morvane {
namespace {

// Marks whole file systems and resolves each event's parent-folder handle to a path, keeping only
// events below the roots.
class FanotifyNotifier : public ChangeNotifier {
public:
  explicit FanotifyNotifier(ChangeQueue& queue) : queue_(queue) {}
  ~FanotifyNotifier() override { stop(); }

  const char* mechanism() const override { return "fanotify"; }

  bool start(const std::vector<std::string>& roots, std::string* error) override {
    // Restarting first ends the previous thread and releases its marks and descriptors.
    stop();
    // The error text reads errno before closeAll runs.
    auto failed = [&](const std::string& what) {
      if (error) *error = what + ": " + std::strerror(errno);
      closeAll();
      return false;
    };
    // With DFID_NAME, events carry the parent folder's handle plus a name instead of an open file.
    // Non-blocking lets a read after poll return without stalling.
    fd_ = ::fanotify_init(FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK | FAN_REPORT_DFID_NAME,
                          O_RDONLY | O_LARGEFILE);
    if (fd_ < 0) return failed("fanotify_init");
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) return failed("eventfd");
    for (const auto& r : roots) {
      std::string root = withoutTrailingSlash(r);
      // FAN_ONDIR makes folders report create, delete and rename as well as files.
      const uint64_t mask = FAN_CREATE | FAN_DELETE | FAN_RENAME | FAN_CLOSE_WRITE | FAN_ONDIR;
      // The mark covers the whole file system holding the root, so underRoots must filter every
      // event.
      if (::fanotify_mark(fd_, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, mask, AT_FDCWD,
                          root.c_str()) != 0)
        return failed(root);
      // The fsid matches event records to this mount's descriptor, which open_by_handle_at needs.
      struct statfs sf{};
      if (::statfs(root.c_str(), &sf) != 0) return failed(root);
      int mountFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (mountFd < 0) return failed(root);
      mounts_.push_back({sf.f_fsid, mountFd});
      roots_.push_back(root);
    }
    // The thread starts only after every root is marked; a failure on any root undoes all of them.
    thread_ = std::jthread([this] { run(); });
    return true;
  }

  void stop() override {
    wakeAndJoin(wake_, thread_);
    closeAll();
  }

private:
  struct Mount {
    fsid_t fsid;
    int fd;
  };

  void closeAll() {
    // Descriptors are reset to -1 afterwards, so calling this twice is harmless.
    if (fd_ >= 0) ::close(fd_);
    if (wake_ >= 0) ::close(wake_);
    for (auto& m : mounts_) ::close(m.fd);
    mounts_.clear();
    roots_.clear();
    folders_.clear();
    fd_ = wake_ = -1;
  }

  // Strictly below a root: with root "/home/a", "/home/a/x" passes, while "/home/a" and "/home/ab"
  // do not.
  bool underRoots(const std::string& path) const {
    for (const auto& root : roots_)
      if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
          (root == "/" || path[root.size()] == '/'))
        return true;
    return false;
  }

  // Path of the folder a file handle names, or empty when it is gone or not ours. Marks cover
  // whole file systems, so most events are elsewhere: resolved folders are remembered until a
  // folder is renamed or removed anywhere on them.
  std::string folderPath(const fsid_t& fsid, struct file_handle* handle) {
    // The key is the raw fsid bytes followed by the handle, so equal handles on different file
    // systems stay distinct.
    std::string key(reinterpret_cast<const char*>(&fsid), sizeof fsid);
    key.append(reinterpret_cast<const char*>(handle), sizeof(struct file_handle) + handle->handle_bytes);
    if (auto it = folders_.find(key); it != folders_.end()) return it->second;
    std::string path = resolve(fsid, handle);
    // The cache is emptied wholesale at the limit, which bounds its memory.
    if (folders_.size() >= kMaxRemembered) folders_.clear();
    // Failures are not cached, so a later event can try again.
    if (!path.empty()) folders_.emplace(std::move(key), path);
    return path;
  }

  // Only the first mount with a matching fsid is tried. Its path comes from opening the handle
  // with O_PATH and reading the /proc/self/fd link.
  std::string resolve(const fsid_t& fsid, struct file_handle* handle) const {
    for (const auto& m : mounts_) {
      if (std::memcmp(&m.fsid, &fsid, sizeof fsid) != 0) continue;
      int fd = ::open_by_handle_at(m.fd, handle, O_PATH | O_CLOEXEC);
      if (fd < 0) return {};
      char buf[4096];
      std::string link = "/proc/self/fd/" + std::to_string(fd);
      ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
      ::close(fd);
      // A link filling the whole buffer may have been cut short, so it is rejected.
      if (n <= 0 || n == ssize_t(sizeof buf)) return {};
      std::string path(buf, size_t(n));
      // A folder removed meanwhile reads as "... (deleted)"; its events cannot be placed.
      if (path.empty() || path[0] != '/') return {};
      return path;
    }
    return {};
  }

  // One directory-and-name record: the full path, or empty.
  std::string recordPath(const char* rec, size_t len) {
    // The record is laid out as the info header with fsid, then a file_handle, then a
    // zero-terminated name.
    const size_t head = sizeof(struct fanotify_event_info_fid);
    if (len < head + sizeof(struct file_handle)) return {};
    const auto* info = reinterpret_cast<const struct fanotify_event_info_fid*>(rec);
    const char* h = rec + head;
    struct file_handle fh;
    // The header is copied out because the record need not be aligned for file_handle.
    std::memcpy(&fh, h, sizeof fh);
    size_t handleEnd = head + sizeof(struct file_handle) + fh.handle_bytes;
    // Bounding handle_bytes keeps the later copy within `copy`. At least one byte must remain for
    // the name.
    if (fh.handle_bytes > MAX_HANDLE_SZ || handleEnd >= len) return {};
    const char* name = rec + handleEnd;
    size_t nameLength = ::strnlen(name, len - handleEnd);
    if (nameLength == len - handleEnd) return {};  // no terminating zero inside the record
    // The aligned copy gives open_by_handle_at a properly aligned file_handle.
    alignas(struct file_handle) char copy[sizeof(struct file_handle) + MAX_HANDLE_SZ];
    std::memcpy(copy, h, sizeof(struct file_handle) + fh.handle_bytes);
    fsid_t fsid;
    std::memcpy(&fsid, &info->fsid, sizeof fsid);
    std::string folder = folderPath(fsid, reinterpret_cast<struct file_handle*>(copy));
    if (folder.empty()) return {};
    std::string_view n(name, nameLength);
    // An empty or "." name means the record names the folder itself.
    if (n.empty() || n == ".") return folder;
    return folder == "/" ? "/" + std::string(n) : folder + "/" + std::string(n);
  }

  void push(ChangeEvent::Kind kind, std::string path, std::string path2, bool folder) {
    ChangeEvent e;
    e.kind = kind;
    e.path = std::move(path);
    e.path2 = std::move(path2);
    e.folder = folder;
    e.time = std::time(nullptr);
    queue_.push(std::move(e));
  }

  void handle(const struct fanotify_event_metadata& meta, const char* event, size_t len) {
    // An overflow carries no records; the consumer has to rescan.
    if (meta.mask & FAN_Q_OVERFLOW) {
      push(ChangeEvent::Kind::Overflow, {}, {}, false);
      return;
    }
    std::string path, oldPath, newPath;
    // Records follow the metadata, and each is bounded by the event length.
    for (size_t off = meta.metadata_len; off + sizeof(struct fanotify_event_info_header) <= len;) {
      struct fanotify_event_info_header hdr;
      std::memcpy(&hdr, event + off, sizeof hdr);
      // A record whose stated length is too short or runs past the event ends parsing.
      if (hdr.len < sizeof hdr || off + hdr.len > len) break;
      std::string p = recordPath(event + off, hdr.len);
      if (hdr.info_type == FAN_EVENT_INFO_TYPE_DFID_NAME) path = p;
      else if (hdr.info_type == FAN_EVENT_INFO_TYPE_OLD_DFID_NAME) oldPath = p;
      else if (hdr.info_type == FAN_EVENT_INFO_TYPE_NEW_DFID_NAME) newPath = p;
      off += hdr.len;
    }
    bool folder = meta.mask & FAN_ONDIR;
    // Renaming or removing a folder anywhere can make any cached path below it stale.
    if (folder && (meta.mask & (FAN_RENAME | FAN_DELETE))) folders_.clear();
    // Old side only becomes Deleted (moved out); new side only becomes Created (moved in); neither
    // side reports nothing.
    if (meta.mask & FAN_RENAME) {
      bool from = !oldPath.empty() && underRoots(oldPath);
      bool to = !newPath.empty() && underRoots(newPath);
      if (from && to)
        push(folder ? ChangeEvent::Kind::FolderRenamed : ChangeEvent::Kind::Renamed, oldPath,
             newPath, folder);
      else if (from)
        push(ChangeEvent::Kind::Deleted, oldPath, {}, folder);
      else if (to)
        push(ChangeEvent::Kind::Created, newPath, {}, folder);
    }
    // Paths that could not be resolved or lie outside the roots are dropped here.
    if (path.empty() || !underRoots(path)) return;
    // One event may carry several bits. Each bit becomes its own event, in the order created,
    // deleted, modified.
    if (meta.mask & FAN_CREATE) push(ChangeEvent::Kind::Created, path, {}, folder);
    if (meta.mask & FAN_DELETE) push(ChangeEvent::Kind::Deleted, path, {}, folder);
    // Modified is reported for files only.
    if ((meta.mask & FAN_CLOSE_WRITE) && !folder)
      push(ChangeEvent::Kind::Modified, path, {}, false);
  }

  void run() {
    alignas(struct fanotify_event_metadata) char buf[64 * 1024];
    for (;;) {
      struct pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
      int n = ::poll(fds, 2, -1);
      // EINTR retries; any other poll error ends the thread.
      if (n < 0 && errno != EINTR) return;
      // Any activity on the wake descriptor, including an error, ends the thread.
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      ssize_t len = ::read(fd_, buf, sizeof buf);
      // The non-blocking read may fail with EAGAIN; the loop simply polls again.
      if (len <= 0) continue;
      size_t off = 0;
      while (off + sizeof(struct fanotify_event_metadata) <= size_t(len)) {
        struct fanotify_event_metadata meta;
        std::memcpy(&meta, buf + off, sizeof meta);
        // Parsing stops at the first malformed event, and the rest of that read is discarded.
        if (meta.event_len < sizeof meta || off + meta.event_len > size_t(len) ||
            meta.metadata_len > meta.event_len || meta.vers != FANOTIFY_METADATA_VERSION)
          break;
        // Any real descriptor is closed so events cannot leak them.
        if (meta.fd >= 0) ::close(meta.fd);
        handle(meta, buf + off, meta.event_len);
        off += meta.event_len;
      }
    }
  }

  ChangeQueue& queue_;
  int fd_ = -1;
  int wake_ = -1;
  std::vector<Mount> mounts_;
  std::vector<std::string> roots_;
  static constexpr size_t kMaxRemembered = 16384;
  std::unordered_map<std::string, std::string> folders_;  // fsid + handle -> folder path
  std::jthread thread_;
};

}  // namespace

// The notifier does nothing until start is called.
std::unique_ptr<ChangeNotifier> makeFanotifyNotifier(ChangeQueue& queue) {
  return std::make_unique<FanotifyNotifier>(queue);
}

}  // namespace morvane
