// A start from the stored catalogue (members of Catalogue): the stored tables taken as loaded,
// then every drive read again behind them, its differences entered as after lost change reports.
#include "base/DebugLog.h"
#include "catalogue/Catalogue.h"

#include <mutex>

namespace morvane {

void Catalogue::adoptStored(CatalogueTables found, const std::vector<DriveMount>& drives, std::vector<bool> ntfs,
                            CatalogueListener* listener) {
  // Ends any running load first, so the catalogue thread cannot write the tables while they are
  // replaced.
  stopLoading();
  {
    std::unique_lock lock(lock_);
    tables_ = std::move(found);
    drives_ = drives;
    driveIsNtfs_ = std::move(ntfs);
    // Drives with no stored flag count as not read from the device.
    driveIsNtfs_.resize(drives_.size(), false);
  }
  finishLoad(listener);
}

void Catalogue::startVerifying(CatalogueListener* listener, std::function<void()> afterVerify) {
  stopLoading();
  verifying_ = true;
  thread_ = std::jthread([this, listener, afterVerify = std::move(afterVerify)](std::stop_token stop) {
    try {
      for (size_t d = 0; d < drives_.size(); ++d) {
        // Stopping between drives leaves the rest as stored. rereadDrives finds each drive again
        // from its root path.
        if (stop.stop_requested() || !state_.ProgramRunning) break;
        if (listener) listener->catalogueStatus("Verifying.. Driver : " + drives_[d].root, false);
        rereadDrives(drives_[d].root);
      }
      // verifying_ clears on every exit, but "Ready" and afterVerify follow only a walk that was
      // not cut short.
      const bool whole = !stop.stop_requested() && state_.ProgramRunning;
      verifying_ = false;
      if (whole) {
        if (listener) listener->catalogueStatus("Ready", false);
        if (afterVerify) afterVerify();
      }
    } catch (const std::exception& e) {
      verifying_ = false;
      if (log_) log_->write(std::string("catalogue check against the drives failed: ") + e.what());
    }
  });
}

std::vector<bool> Catalogue::ntfsDrives() const {
  std::shared_lock lock(lock_);
  return driveIsNtfs_;
}

void Catalogue::noteChanges(uint64_t n) {
  // The listener gets the total including this addition: with 40 before and n of 3, it receives
  // 43.
  const uint64_t total = changes_ += n;
  if (onChange_) onChange_(total);
}

}  // namespace morvane
