/*
 * Implements CatalogueSaver. The catalogue's change listener calls changed(), which arms one
 * pending save with a deadline and starts the worker thread the first time one is needed. run()
 * sleeps until that deadline and calls saveNow(), which encodes the tables under the shared
 * catalogue lock and writes the file after releasing it. mutex_ guards the flags, counters and
 * last result, while writeMutex_ keeps two saveNow calls from overlapping.
 */
#include "catalogue/CatalogueSaver.h"

#include "base/DataFolders.h"
#include "base/FileIO.h"
#include "catalogue/StoredCatalogue.h"

#include <shared_mutex>

namespace morvane {

CatalogueSaver::CatalogueSaver(Catalogue& catalogue, std::string path, uint64_t large,
                               std::chrono::milliseconds delay)
    : catalogue_(catalogue), path_(std::move(path)), large_(large), delay_(delay) {}

CatalogueSaver::~CatalogueSaver() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

void CatalogueSaver::enable(bool on) {
  std::lock_guard lock(mutex_);
  enabled_ = on;
}

bool CatalogueSaver::enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void CatalogueSaver::changed(uint64_t total) {
  std::lock_guard lock(mutex_);
  // Unsigned difference from the last written count: with large_ 1000 and a write at 2500, totals
  // up to 3499 return here. While a save is pending, further changes do not move due_.
  if (!enabled_ || pending_ || total - savedAtCount_ < large_) return;
  pending_ = true;
  due_ = std::chrono::steady_clock::now() + delay_;
  if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token st) { run(st); });
  wake_.notify_all();
}

bool CatalogueSaver::saveNow() {
  std::lock_guard write(writeMutex_);
  {
    std::lock_guard lock(mutex_);
    if (!enabled_) return true;
    // Cleared before the snapshot, so changes arriving during the write can arm a new save.
    pending_ = false;
  }
  if (!catalogue_.loaded()) return true;
  std::vector<StoredDrive> drives;
  const std::vector<bool> ntfs = catalogue_.ntfsDrives();
  std::string bytes;
  uint64_t count = 0;
  LastSave result;
  {
    std::shared_lock lock(catalogue_.CatalogueLock());
    const CatalogueTables& t = catalogue_.tables();
    for (size_t d = 0; d < t.DriveCount(); ++d) drives.push_back({t.DriveLetters[d], d < ntfs.size() && ntfs[d]});
    count = catalogue_.changeCount();
    bytes = encodeStoredCatalogue(t, drives, std::time(nullptr));
    for (const FileInfo& f : t.FileInfoArr) result.files += f.fileName.length != 0;
  }
  result.when = std::time(nullptr);
  makeFolders(path_.substr(0, path_.rfind('/')));
  result.ok = writeFileAtomically(path_, bytes, &result.error);
  std::lock_guard lock(mutex_);
  // Only a successful write moves the baseline, so after a failure the next changed() call arms
  // another save.
  if (result.ok) savedAtCount_ = count;
  last_ = result;
  return result.ok;
}

bool CatalogueSaver::flush() {
  {
    std::lock_guard lock(mutex_);
    if (!pending_) return true;
  }
  return saveNow();
}

CatalogueSaver::LastSave CatalogueSaver::lastSave() const {
  std::lock_guard lock(mutex_);
  return last_;
}

void CatalogueSaver::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    wake_.wait(lock, stop, [this] { return pending_; });
    if (stop.stop_requested()) break;
    // The predicate is never true, so only the deadline or a stop ends this wait. flush() may
    // clear pending_ meanwhile, which the check below catches.
    wake_.wait_until(lock, stop, due_, [] { return false; });
    if (stop.stop_requested() || !pending_) continue;
    lock.unlock();
    // A failed write waits for the next large change (or exit) instead of retrying at once.
    saveNow();
    lock.lock();
  }
}

}  // namespace morvane
