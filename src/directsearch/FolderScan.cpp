#include "directsearch/FolderScan.h"

#include "base/PathText.h"
#include "base/RunState.h"
#include "base/Text.h"
#include "catalogue/FolderWalk.h"
#include "catalogue/LocalTimeCache.h"
#include "directsearch/LineMatcher.h"
#include "directsearch/ScanFileReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <vector>

namespace morvane {
namespace {

// Files handed to a reader at once: enough to keep the lock rare, few enough that the reports,
// which wait for the slowest file before them, stay close behind the reading.
constexpr size_t kReaderBatch = 8;
// Files the walk collects before it hands them to the readers.
constexpr size_t kWalkBatch = 32;

// Kernel interfaces mounted as folders: their "files" are not documents, and reading some of
// them blocks or has effects.
bool onPseudoFileSystem(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return true;
  static constexpr std::array<unsigned long, 15> kPseudo = {
      PROC_SUPER_MAGIC, SYSFS_MAGIC,   DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
      DEBUGFS_MAGIC,    TRACEFS_MAGIC, SECURITYFS_MAGIC,   BPF_FS_MAGIC,       PSTOREFS_MAGIC,
      SELINUX_MAGIC,    EFIVARFS_MAGIC, BINFMTFS_MAGIC,    AUTOFS_SUPER_MAGIC, 0x65735543 /* fusectl */};
  return std::find(kPseudo.begin(), kPseudo.end(), static_cast<unsigned long>(fs.f_type)) != kPseudo.end();
}

struct FolderEntry {
  std::string name;
  bool folder = false;
};

// The files and folders of an open folder, symbolic links and special files left out.
std::vector<FolderEntry> listFolder(int fd) {
  std::vector<FolderEntry> entries;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return entries;
  }
  while (const dirent* d = ::readdir(dir)) {
    const std::string_view name(d->d_name);
    if (name == "." || name == "..") continue;
    unsigned char type = d->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR || type == DT_REG) entries.push_back({std::string(name), type == DT_DIR});
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

// The lower-cased extension with its dot, from the last dot of the name; "" without one.
std::string_view extensionOf(std::string_view name, std::string& scratch) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  scratch = lowerAscii(name.substr(dot));
  return scratch;
}

}  // namespace

class FolderScan::Pass {
public:
  Pass(FolderScan& owner, const ScanRequest& request, ScanListener& listener)
      : owner_(owner), listener_(listener), matcher_(request.text) {
    for (const auto& type : request.types) types_.push_back(lowerAscii(type));
    for (const auto& folder : request.folders) folders_.push_back(withTrailingSlash(folder));
  }

  void run() {
    const unsigned readers = owner_.readers_ ? owner_.readers_ : std::max(1u, std::thread::hardware_concurrency());
    {
      std::vector<std::jthread> pool;
      for (unsigned i = 0; i < readers; ++i) pool.emplace_back([this] { read(); });
      try {
        for (const auto& folder : folders_) {
          if (stopping()) break;
          walk(folder, 0, true);
        }
        handOver();
      } catch (...) {
        // Out of memory while listing: the files handed over so far are still reported.
      }
      {
        std::lock_guard lock(mutex_);
        walkDone_ = true;
      }
      work_.notify_all();
    }
  }

  int64_t examined() const { return examined_; }
  int64_t found() const { return found_; }

private:
  struct Job {
    std::string path;
    bool done = false;
    FileScanResult result;
  };

  bool stopping() const { return owner_.DirectSearchStop || !owner_.state_.ProgramRunning; }

  bool chosenType(std::string_view name) {
    const std::string_view ext = extensionOf(name, extension_);
    return !ext.empty() && std::find(types_.begin(), types_.end(), ext) != types_.end();
  }

  void walk(const std::string& folder, dev_t parentDevice, bool scopeFolder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (!scopeFolder && st.st_dev != parentDevice && onPseudoFileSystem(fd))) {
      ::close(fd);
      return;
    }
    for (const FolderEntry& e : listFolder(fd)) {
      if (stopping()) return;
      if (!e.folder) {
        if (chosenType(e.name)) {
          pending_.push_back(folder + e.name);
          if (pending_.size() >= kWalkBatch) handOver();
        }
      } else if (!isSkippedFolderName(e.name)) {
        walk(folder + e.name + "/", st.st_dev, false);
      }
    }
  }

  void handOver() {
    if (pending_.empty()) return;
    {
      std::lock_guard lock(mutex_);
      for (auto& path : pending_) jobs_.push_back({std::move(path), false, {}});
      queued_ += pending_.size();
    }
    pending_.clear();
    work_.notify_all();
  }

  void read() {
    ScanFileReader reader(owner_.extractor_, matcher_);
    std::vector<std::pair<uint64_t, std::string>> batch;
    for (;;) {
      batch.clear();
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [&] { return claimed_ < queued_ || walkDone_; });
        if (claimed_ == queued_) return;
        while (claimed_ < queued_ && batch.size() < kReaderBatch) {
          batch.emplace_back(claimed_, jobs_[claimed_ - reported_].path);
          ++claimed_;
        }
      }
      for (auto& [sequence, path] : batch) {
        FileScanResult result;
        try {
          if (!stopping()) result = reader.scan(path);
        } catch (...) {
          // A file that cannot be read has no row.
        }
        finish(sequence, std::move(result));
      }
    }
  }

  // Files are reported in the walk's order: each finished file waits for those before it.
  void finish(uint64_t sequence, FileScanResult result) {
    std::lock_guard lock(mutex_);
    Job& job = jobs_[sequence - reported_];
    job.done = true;
    job.result = std::move(result);
    while (!jobs_.empty() && jobs_.front().done) {
      Job& next = jobs_.front();
      if (!stopping()) report(next);
      jobs_.pop_front();
      ++reported_;
    }
  }

  void report(Job& job) {
    ++examined_;
    listener_.fileExamined(examined_, found_, job.path);
    if (!job.result.found) return;
    ++found_;
    FileDataRecord row;
    row.filePath = std::move(job.path);
    row.WordStr = std::move(job.result.line);
    row.Size1 = job.result.size;
    row.FileDate1 = job.result.dated ? times_.dos(job.result.modified) : -1;
    row.RecordType = kPhraseRow;
    listener_.fileFound(row, examined_, found_);
  }

  FolderScan& owner_;
  ScanListener& listener_;
  LineMatcher matcher_;
  std::vector<std::string> types_, folders_;
  // The walk's own.
  std::vector<std::string> pending_;
  std::string extension_;
  // Shared, under mutex_: jobs_ holds the files from sequence number reported_ on.
  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<Job> jobs_;
  uint64_t reported_ = 0, claimed_ = 0, queued_ = 0;
  bool walkDone_ = false;
  int64_t examined_ = 0, found_ = 0;
  LocalTimeCache times_;
};

FolderScan::FolderScan(RunState& state, ContentExtractor& extractor) : state_(state), extractor_(extractor) {}

FolderScan::~FolderScan() {
  stop();
  wait();
}

void FolderScan::start(ScanRequest request, ScanListener& listener) {
  std::lock_guard lock(startMutex_);
  if (thread_.joinable()) thread_.join();
  DirectSearchStop = false;
  state_.DirectSearchRunning = true;
  thread_ = std::jthread([this, request = std::move(request), &listener] { runPass(request, listener); });
}

void FolderScan::run(const ScanRequest& request, ScanListener& listener) {
  std::lock_guard lock(startMutex_);
  if (thread_.joinable()) thread_.join();
  DirectSearchStop = false;
  state_.DirectSearchRunning = true;
  runPass(request, listener);
}

void FolderScan::runPass(const ScanRequest& request, ScanListener& listener) {
  int64_t examined = 0, found = 0;
  try {
    Pass pass(*this, request, listener);
    pass.run();
    examined = pass.examined();
    found = pass.found();
  } catch (...) {
    // No exception leaves the scan; what was reported stands.
  }
  state_.DirectSearchRunning = false;
  listener.scanEnded(examined, found);
}

void FolderScan::wait() {
  std::lock_guard lock(startMutex_);
  if (thread_.joinable()) thread_.join();
}

}  // namespace morvane
