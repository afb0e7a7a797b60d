/*
 * Loads the file catalogue drive by drive on a background thread, then builds name ranks on a
 * second thread. LoadCatalogue clears the tables under the exclusive lock. It reads each drive
 * with ReadNtfsVolume when it has a device, or else walks the drive's folder tree. finishLoad
 * rebuilds the scan index, starts ranking and sets CatalogueLoaded. Ranking takes a snapshot of
 * the names under a shared lock and builds the ranks outside it. It then installs them after
 * replaying the changes noted meanwhile. Each thread is stopped and joined before a new one
 * starts.
 */
#include "catalogue/Catalogue.h"

#include "base/DebugLog.h"
#include "catalogue/FolderWalk.h"
#include "catalogue/ntfs/NtfsReader.h"

#include <malloc.h>

#include <mutex>

namespace morvane {

Catalogue::Catalogue(RunState& state, DebugLog* log) : state_(state), log_(log) {}

// Loading stops first, since a load ends by starting a ranking.
Catalogue::~Catalogue() {
  stopLoading();
  stopRanking();
}

void Catalogue::LoadCatalogue(const std::vector<DriveMount>& drives, CatalogueListener* listener,
                              std::stop_token stop) {
  auto stopping = [stop] { return stop.stop_requested(); };
  auto send = [listener](const std::string& text, bool finished) {
    if (listener) listener->catalogueStatus(text, finished);
  };
  // The ranking thread reads tables_, so it is stopped before the tables are cleared.
  stopRanking();
  {
    std::unique_lock lock(lock_);
    tables_ = CatalogueTables{};
    scanIndex_.clear();
    ranks_.reset();
  }
  driveIsNtfs_.clear();
  drives_ = drives;
  for (const auto& drive : drives) {
    if (stopping()) return;
    // slot is the drive's position in DriveLetters and DriveFolders, which grow together.
    auto slot = static_cast<int32_t>(tables_.DriveLetters.size());
    tables_.DriveLetters.push_back(drive.root);
    tables_.DriveFolders.emplace_back();
    std::string loading = "Loading.. Driver : " + drive.root;
    DriveLoad load{tables_, slot, 0, {}, stopping, {}, &skipRule_};
    if (log_) load.log = [this](const std::string& text) { log_->write(text); };
    bool read = false;
    if (!drive.ntfsDevice.empty()) {
      load.progress = [&](uint64_t n) {
        send(loading + "     " + std::to_string(n) + "  files info load", false);
      };
      send(loading, false);
      std::string error;
      read = ReadNtfsVolume(load, drive.ntfsDevice, &error);
      // A device we may not open is read through the file system instead.
      if (!read && log_) log_->write("NTFS read of " + drive.ntfsDevice + " failed: " + error);
    }
    // driveIsNtfs_ keeps one entry per drive in load order, true only when the NTFS read
    // succeeded.
    driveIsNtfs_.push_back(read);
    if (!read) {
      load.progress = [&](uint64_t n) {
        send(loading + "     " + std::to_string(n) + "  files info loaded", false);
      };
      // When an NTFS read was tried, its loading message was already sent, so it is not repeated.
      if (drive.ntfsDevice.empty()) send(loading, false);
      ScanFolderTree(load, drive.root, kRootFolder);
    }
    ::malloc_trim(0);
  }
  // A stopped load returns without finishLoad, so no ranking starts and "Ready" is not sent.
  if (stopping()) return;
  finishLoad(listener);
}

void Catalogue::finishLoad(CatalogueListener* listener) {
  // A ranking still running for the tables replaced would mark the new ones ranked.
  stopRanking();
  {
    std::unique_lock lock(lock_);
    tables_.FileInfoArr.shrink_to_fit();
    tables_.names.shrinkToFit();
    lookupBuilt_ = false;
    rebuildDerivedLocked();
  }
  startRanking();
  state_.CatalogueLoaded = true;
  if (listener) listener->catalogueStatus("Ready", true);
}

void Catalogue::rebuildDerived() {
  stopRanking();
  {
    std::unique_lock lock(lock_);
    rebuildDerivedLocked();
  }
  startRanking();
}

void Catalogue::rebuildDerivedLocked() {
  scanIndex_.rebuild(tables_);
  ranks_.reset();
  // ranking_ is set under the lock before the thread starts, so waitForRanks called in between
  // already waits.
  ranking_ = true;
  changedWhileRanking_.clear();
}

void Catalogue::startRanking() {
  rankingThread_ = std::jthread([this](std::stop_token stop) {
    std::shared_ptr<NameRanks> built;
    try {
      NameRanks::Names names;
      {
        std::shared_lock lock(lock_);
        names = NameRanks::Names::of(tables_);
      }
      built = NameRanks::build(names, stop);
    } catch (const std::exception& e) {
      // Sorts then compare whole names, as without ranks.
      if (log_) log_->write(std::string("name ranks not built: ") + e.what());
    }
    {
      std::unique_lock lock(lock_);
      // A stopped build is dropped. Changes noted since the snapshot are replayed onto the new
      // ranks before they are installed.
      if (built && !stop.stop_requested()) {
        // d below 0 marks a file entry whose index is in n.
        for (auto [d, n] : changedWhileRanking_) d < 0 ? built->noteFile(uint32_t(n)) : built->noteFolder(d, n);
        ranks_ = std::move(built);
      }
      ranking_ = false;
      changedWhileRanking_.clear();
    }
    ranked_.notify_all();
  });
}

void Catalogue::stopRanking() {
  if (rankingThread_.joinable()) {
    rankingThread_.request_stop();
    rankingThread_.join();
  }
}

bool Catalogue::waitForRanks(std::chrono::milliseconds timeout) const {
  std::shared_lock lock(lock_);
  // Returns false when the timeout passes with ranking still running.
  return ranked_.wait_for(lock, timeout, [this] { return !ranking_; });
}

void Catalogue::noteFile(uint32_t index) {
  lookup_.noteFile(tables_, index);
  scanIndex_.noteFile(tables_, index);
  if (ranks_) ranks_->noteFile(index);
  // While ranks are being built, changes are also recorded for replay onto the new ranks.
  if (ranking_) changedWhileRanking_.push_back({-1, int32_t(index)});
}

void Catalogue::noteFolder(int32_t drive, int32_t number) {
  lookup_.noteFolder(tables_, drive, number);
  scanIndex_.noteFolder(tables_, drive, number);
  if (ranks_) ranks_->noteFolder(drive, number);
  if (ranking_) changedWhileRanking_.push_back({drive, number});
}

void Catalogue::startLoading(std::vector<DriveMount> drives, CatalogueListener* listener,
                             std::function<void()> afterLoad) {
  stopLoading();
  thread_ = std::jthread([this, drives = std::move(drives), listener,
                          afterLoad = std::move(afterLoad)](std::stop_token stop) {
    try {
      LoadCatalogue(drives, listener, stop);
      // afterLoad runs only after a complete, unstopped load.
      if (state_.CatalogueLoaded && afterLoad && !stop.stop_requested()) afterLoad();
    } catch (const std::exception& e) {
      if (log_) log_->write(std::string("catalogue load failed: ") + e.what());
    }
  });
}

void Catalogue::stopLoading() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

}  // namespace morvane
