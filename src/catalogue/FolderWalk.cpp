#include "catalogue/FolderWalk.h"

#include "catalogue/LocalTimeCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace morvane {

bool isSkippedFolderName(std::string_view name) {
  static constexpr std::array<std::string_view, 8> kSkipped = {
      "Application Data", "System Volume Information", "RECYCLER", "Program Files",
      "Internet 临时文件", "Temp", "WINDOWS", "Temporary Internet Files"};
  if (!name.empty() && name[0] == '.') return true;
  return std::find(kSkipped.begin(), kSkipped.end(), name) != kSkipped.end();
}

namespace {

struct WalkEntry {
  uint32_t nameOffset = 0;
  uint16_t nameLength = 0;
  bool isFolder = false;
  bool descend = false;  // a folder of the same mount, listed as a child node
  int64_t size = 0;
  DosDateTime time = 0;
};

struct DirNode {
  enum State { kPending, kClaimed, kReady };
  std::atomic<int> state{kPending};
  std::string path;  // ends with "/"
  std::vector<char> names;
  std::vector<WalkEntry> entries;
  std::vector<std::unique_ptr<DirNode>> children;  // one per descending folder, in order
};

// What the walk needs of an entry. The mount is told by its mount id where the kernel gives one:
// btrfs gives every subvolume a device number of its own, mounted or not, and a subvolume that
// is not mounted elsewhere belongs to the walk of the mount that holds it.
struct EntryStat {
  bool isFolder = false;
  int64_t size = 0;
  time_t mtime = 0;
  uint64_t mount = 0;
  bool hasMount = false;
  dev_t device = 0;
};

bool statEntry(int dir, const char* name, EntryStat& out) {
  struct statx sx{};
  if (::statx(dir, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
              STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_MNT_ID, &sx) != 0)
    return false;
  out.isFolder = S_ISDIR(sx.stx_mode);
  out.size = int64_t(sx.stx_size);
  out.mtime = sx.stx_mtime.tv_sec;
  out.hasMount = sx.stx_mask & STATX_MNT_ID;
  out.mount = sx.stx_mnt_id;
  out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  return true;
}

// Opens a folder below `root` (both end with "/"). A path longer than the kernel takes in one
// call is opened relative to an open folder, a part at a time, so depth sets no limit.
int openFolder(const std::string& root, const std::string& path) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if (path.size() < PATH_MAX) return ::open(path.c_str(), kFlags);
  int fd = ::open(root.c_str(), kFlags);
  size_t pos = root.size();
  while (fd >= 0 && pos < path.size()) {
    // The longest run of whole names that fits, ending at a "/".
    size_t end = path.rfind('/', std::min(path.size() - 1, pos + PATH_MAX - 2));
    if (end == std::string::npos || end <= pos) end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(pos, end - pos);
    int next = part.size() < PATH_MAX ? ::openat(fd, part.c_str(), kFlags) : -1;
    ::close(fd);
    fd = next;
    pos = end + 1;
  }
  return fd;
}

class TreeWalker {
public:
  TreeWalker(DriveLoad& load, const std::string& root) : load_(load), root_(root) {
    EntryStat st;
    if (statEntry(AT_FDCWD, root.c_str(), st)) rootStat_ = st;
  }

  void run(int32_t parentNumber) {
    DirNode top;
    top.path = root_;
    unsigned workers = std::max(1u, std::thread::hardware_concurrency()) - 1;
    {
      std::vector<std::jthread> pool;
      for (unsigned i = 0; i < std::max(1u, workers); ++i) pool.emplace_back([this] { work(); });
      emit(top, parentNumber);
      {
        std::lock_guard lock(mutex_);
        done_ = true;
      }
      wake_.notify_all();
    }
  }

private:
  void work() {
    LocalTimeCache cache;
    for (;;) {
      DirNode* node = nullptr;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return done_ || !todo_.empty(); });
        if (done_) return;
        node = todo_.back();
        todo_.pop_back();
      }
      int expected = DirNode::kPending;
      if (node->state.compare_exchange_strong(expected, DirNode::kClaimed)) list(*node, cache);
    }
  }

  // Makes sure the node is listed: lists it here when no worker has taken it yet.
  void awaitListed(DirNode& node, LocalTimeCache& cache) {
    int expected = DirNode::kPending;
    if (node.state.compare_exchange_strong(expected, DirNode::kClaimed)) {
      list(node, cache);
      return;
    }
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return node.state.load() == DirNode::kReady; });
  }

  void list(DirNode& node, LocalTimeCache& cache) {
    if (!load_.stopping()) read(node, cache);
    {
      std::lock_guard lock(mutex_);
      node.state = DirNode::kReady;
      // Last child on top, so that workers run ahead in the order the emitter follows.
      for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
        todo_.push_back(it->get());
    }
    ready_.notify_all();
    if (!node.children.empty()) wake_.notify_all();
  }

  void read(DirNode& node, LocalTimeCache& cache) {
    int dir = openFolder(root_, node.path);
    if (dir < 0) return;
    alignas(8) char buf[64 * 1024];
    for (;;) {
      long n = ::syscall(SYS_getdents64, dir, buf, sizeof buf);
      if (n <= 0) break;
      for (long off = 0; off < n;) {
        auto* d = reinterpret_cast<const struct dirent64*>(buf + off);
        off += d->d_reclen;
        std::string_view name(d->d_name);
        if (name == "." || name == "..") continue;
        EntryStat st;
        if (!statEntry(dir, d->d_name, st)) continue;
        WalkEntry e;
        e.isFolder = st.isFolder;
        if (e.isFolder && load_.skipsFolder(name)) continue;
        if (name.size() > 0xFFFF) continue;
        e.nameOffset = static_cast<uint32_t>(node.names.size());
        e.nameLength = static_cast<uint16_t>(name.size());
        node.names.insert(node.names.end(), name.begin(), name.end());
        e.time = cache.dos(st.mtime);
        if (e.isFolder) {
          e.descend = sameMount(st);
          if (e.descend) {
            auto child = std::make_unique<DirNode>();
            child->path.reserve(node.path.size() + name.size() + 1);
            child->path.append(node.path).append(name).push_back('/');
            node.children.push_back(std::move(child));
          }
        } else {
          e.size = st.size;
        }
        node.entries.push_back(e);
      }
    }
    ::close(dir);
  }

  struct Frame {
    DirNode* node;
    int32_t number;  // folder number of this node
    size_t entry = 0;
    size_t child = 0;
  };

  // Enters the listed nodes into the tables, depth first, a folder before its contents.
  void emit(DirNode& top, int32_t parentNumber) {
    LocalTimeCache cache;
    std::vector<Frame> stack;
    awaitListed(top, cache);
    stack.push_back({&top, parentNumber});
    auto& folders = load_.folders().FolderArr;
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.entry == f.node->entries.size() || load_.stopping()) {
        // Entries are not needed again; the node's shell stays, workers may still look at it.
        std::vector<WalkEntry>().swap(f.node->entries);
        std::vector<char>().swap(f.node->names);
        stack.pop_back();
        continue;
      }
      const WalkEntry& e = f.node->entries[f.entry++];
      std::string_view name(f.node->names.data() + e.nameOffset, e.nameLength);
      if (!e.isFolder) {
        load_.appendFile(name, f.number, e.size, e.time);
        continue;
      }
      FolderInfo slot;
      slot.FolderName = load_.tables.names.add(name);
      slot.ParentNUm = f.number;
      slot.DriverNum = load_.drive;
      slot.AlteredTime = e.time;
      auto number = static_cast<int32_t>(folders.size());
      folders.push_back(slot);
      if (e.descend) {
        DirNode* child = f.node->children[f.child++].get();
        awaitListed(*child, cache);
        stack.push_back({child, number});  // f is not used after this point
      }
    }
  }

  bool sameMount(const EntryStat& st) const {
    if (st.hasMount && rootStat_.hasMount) return st.mount == rootStat_.mount;
    return st.device == rootStat_.device;
  }

  DriveLoad& load_;
  std::string root_;
  EntryStat rootStat_;
  std::mutex mutex_;
  std::condition_variable wake_, ready_;
  std::vector<DirNode*> todo_;
  bool done_ = false;
};

}  // namespace

void ScanFolderTree(DriveLoad& load, const std::string& root, int32_t parentNumber) {
  auto& folders = load.folders().FolderArr;
  if (folders.size() < static_cast<size_t>(kFirstWalkFolder)) folders.resize(kFirstWalkFolder);
  std::string path = root;
  if (path.empty() || path.back() != '/') path += '/';
  TreeWalker(load, path).run(parentNumber);
}

void WalkFiles(const std::string& folder,
               const std::function<void(std::string path, int64_t size, DosDateTime time)>& fn,
               const std::function<bool()>& stop) {
  CatalogueTables found;
  std::string root = folder.ends_with('/') ? folder : folder + "/";
  found.DriveLetters.push_back(root);
  found.DriveFolders.emplace_back();
  DriveLoad load{found, 0, 0, {}, stop, {}};
  ScanFolderTree(load, root, kRootFolder);
  if (load.stopping()) return;
  forEachFilePath(found, [&](std::string path, const FileInfo& f) {
    fn(std::move(path), f.size(), f.AlteredTime);
    return true;
  });
}

}  // namespace morvane
