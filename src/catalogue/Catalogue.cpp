#include "catalogue/Catalogue.h"

#include "base/DebugLog.h"
#include "catalogue/FolderWalk.h"
#include "catalogue/ntfs/NtfsReader.h"

#include <malloc.h>

#include <mutex>

namespace morvane {

Catalogue::Catalogue(RunState& state, DebugLog* log) : state_(state), log_(log) {}

Catalogue::~Catalogue() { stopLoading(); }

void Catalogue::LoadCatalogue(const std::vector<DriveMount>& drives, CatalogueListener* listener,
                              std::stop_token stop) {
  auto stopping = [stop] { return stop.stop_requested(); };
  auto send = [listener](const std::string& text, bool finished) {
    if (listener) listener->catalogueStatus(text, finished);
  };
  tables_ = CatalogueTables{};
  driveIsNtfs_.clear();
  drives_ = drives;
  for (const auto& drive : drives) {
    if (stopping()) return;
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
    driveIsNtfs_.push_back(read);
    if (!read) {
      load.progress = [&](uint64_t n) {
        send(loading + "     " + std::to_string(n) + "  files info loaded", false);
      };
      if (drive.ntfsDevice.empty()) send(loading, false);
      ScanFolderTree(load, drive.root, kRootFolder);
    }
    ::malloc_trim(0);
  }
  if (stopping()) return;
  {
    std::unique_lock lock(lock_);
    tables_.FileInfoArr.shrink_to_fit();
    tables_.names.shrinkToFit();
    lookupBuilt_ = false;
  }
  state_.CatalogueLoaded = true;
  send("Ready", true);
}

void Catalogue::startLoading(std::vector<DriveMount> drives, CatalogueListener* listener,
                             std::function<void()> afterLoad) {
  stopLoading();
  thread_ = std::jthread([this, drives = std::move(drives), listener,
                          afterLoad = std::move(afterLoad)](std::stop_token stop) {
    try {
      LoadCatalogue(drives, listener, stop);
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
