#include "catalogue/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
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

// localtime_r costs a lock and a time-zone check per call; a walk meets the same hours again
// and again. Cached per UTC hour, used only where the zone's offset is whole hours.
class LocalTimeCache {
public:
  DosDateTime dos(time_t t) {
    time_t hour = t - ((t % 3600) + 3600) % 3600;
    if (hour != hour_) {
      hour_ = hour;
      base_ = localDateTimeOf(hour);
    }
    if (base_.minute != 0 || base_.second != 0) return dosDateTimeOf(t);
    LocalDateTime l = base_;
    auto rem = static_cast<int>(t - hour);
    l.minute = rem / 60;
    l.second = rem % 60;
    return packDosDateTime(l);
  }

private:
  time_t hour_ = -1;
  LocalDateTime base_;
};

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

class TreeWalker {
public:
  TreeWalker(DriveLoad& load, const std::string& root) : load_(load), root_(root) {
    struct stat st{};
    if (::stat(root.c_str(), &st) == 0) rootDevice_ = st.st_dev;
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
    int dir = ::open(node.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
        struct stat st{};
        if (::fstatat(dir, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        WalkEntry e;
        e.isFolder = S_ISDIR(st.st_mode);
        if (e.isFolder && isSkippedFolderName(name)) continue;
        if (name.size() > 0xFFFF) continue;
        e.nameOffset = static_cast<uint32_t>(node.names.size());
        e.nameLength = static_cast<uint16_t>(name.size());
        node.names.insert(node.names.end(), name.begin(), name.end());
        e.time = cache.dos(st.st_mtime);
        if (e.isFolder) {
          e.descend = st.st_dev == rootDevice_;
          if (e.descend) {
            auto child = std::make_unique<DirNode>();
            child->path.reserve(node.path.size() + name.size() + 1);
            child->path.append(node.path).append(name).push_back('/');
            node.children.push_back(std::move(child));
          }
        } else {
          e.size = st.st_size;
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

  DriveLoad& load_;
  std::string root_;
  dev_t rootDevice_ = 0;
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

}  // namespace morvane
