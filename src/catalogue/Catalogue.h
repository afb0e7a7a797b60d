#pragma once

#include "base/RunState.h"
#include "catalogue/CatalogueListener.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/NameRanks.h"
#include "catalogue/NameScanIndex.h"
#include "catalogue/FolderSkipRule.h"
#include "catalogue/PathLookup.h"
#include "platform/ChangeEvent.h"
#include "platform/MountTable.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace morvane {

class DebugLog;

// The name catalogue of one engine: the tables, CatalogueLock, the load and the updates that
// keep it current.
//
// Readers wait for state.CatalogueLoaded, then hold CatalogueLock (shared) for their pass over
// tables(). Entries are never moved or removed while the program runs: updates append, rename,
// blank names and change times under the exclusive lock.
class Catalogue {
public:
  Catalogue(RunState& state, DebugLog* log = nullptr);
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;
  ~Catalogue();

  std::shared_mutex& CatalogueLock() const { return lock_; }
  const CatalogueTables& tables() const { return tables_; }
  // The folded-name buffers of name search, read under CatalogueLock like the tables.
  const NameScanIndex& scanIndex() const { return scanIndex_; }
  // The name ranks of the name sort; null until the ranking thread has built them after a
  // load. Read under CatalogueLock (the pointer and the entry ranks change under the exclusive
  // lock only).
  const std::shared_ptr<NameRanks>& ranks() const { return ranks_; }
  // Makes the structures derived from the tables afresh from the entries: the folded-name
  // buffers at once, the name ranks on the ranking thread. Takes CatalogueLock exclusively.
  // LoadCatalogue calls it; so must any other code that fills the tables in bulk.
  void rebuildDerived();
  // Waits until the ranks of the last rebuild are built (or could not be); false on timeout.
  bool waitForRanks(std::chrono::milliseconds timeout) const;
  bool loaded() const { return state_.CatalogueLoaded; }

  // The folder names the walks (load, reread, folders made during the run) leave out; set
  // before the load.
  void setFolderSkipRule(FolderSkipRule rule) { skipRule_ = std::move(rule); }
  const FolderSkipRule& folderSkipRule() const { return skipRule_; }

  // Fills the tables from the drives, then sets CatalogueLoaded and sends "Ready". Returns early,
  // leaving CatalogueLoaded clear, when the stop token fires (the engine stops the catalogue
  // thread when it ends). Called once per run.
  void LoadCatalogue(const std::vector<DriveMount>& drives, CatalogueListener* listener,
                     std::stop_token stop = {});
  // Runs LoadCatalogue on the catalogue thread; afterLoad then runs on that thread.
  void startLoading(std::vector<DriveMount> drives, CatalogueListener* listener,
                    std::function<void()> afterLoad = {});
  // Asks the catalogue thread to end and waits for it.
  void stopLoading();

  // A head start from the stored catalogue (catalogue/StoredCatalogue.h): `found` becomes the
  // tables of `drives` (ntfs: per drive, whether it was read from the device), CatalogueLoaded
  // is set and "Ready" sent, as after a load.
  void adoptStored(CatalogueTables found, const std::vector<DriveMount>& drives, std::vector<bool> ntfs,
                   CatalogueListener* listener);
  // After adoptStored: on the catalogue thread, reads every drive again as the load would and
  // brings the tables to what is on disk (rereadDrives), sending "Verifying.. Driver : ROOT"
  // per drive and "Ready" at the end (both not finished); afterVerify then runs on that thread.
  void startVerifying(CatalogueListener* listener, std::function<void()> afterVerify = {});
  // True while startVerifying's walk runs.
  bool verifying() const { return verifying_; }
  // Per drive as loaded: whether it was read from its NTFS device.
  std::vector<bool> ntfsDrives() const;

  // Counts every update that changed the tables (file changes, drives read again), so that a
  // saver can tell a large change from a small one. The listener gets the new total, on the
  // updating thread, maybe with CatalogueLock held (so it must not take it); set it before the
  // load.
  uint64_t changeCount() const { return changes_; }
  void setChangeListener(std::function<void(uint64_t)> listener) { onChange_ = std::move(listener); }

  // Updates from file changes (paths as the notifier reports them). Each does nothing while the
  // catalogue is not loaded and returns whether it changed the tables.
  bool CatalogueAddFile(const std::string& path);
  bool CatalogueDeleteFile(const std::string& path);
  bool CatalogueRenameFile(const std::string& oldPath, const std::string& newPath);
  bool CatalogueTouchFile(const std::string& path);
  bool CatalogueRenameFolder(const std::string& oldPath, const std::string& newPath);
  // Folders made and removed during the run, so that folder search follows them too. A folder
  // that arrives is walked, as the load walks a drive: one moved in brings its contents with it
  // in a single report.
  bool CatalogueAddFolder(const std::string& path);
  bool CatalogueDeleteFolder(const std::string& path);

  // After change reports were lost: reads the drive that holds `path` (every drive when empty)
  // again as the load read it, and makes its entries what is on disk now. Entries keep their
  // slots: gone ones are blanked, new ones appended. False when the catalogue is not loaded.
  bool rereadDrives(const std::string& path);

  // The update a notifier's event calls for (the switch "monitorFilesChange" is the caller's).
  bool applyChange(const ChangeEvent& e);

private:
  // The drive slot whose root holds the path (the longest such root), or -1.
  int32_t driveOf(const std::string& path) const;
  // Folder number of the folder `folder` (a path ending without "/") on drive d; with
  // create, missing folders that exist on disk are added. -1 when not found.
  int32_t resolveFolder(int32_t d, std::string_view folder, bool create);
  // Index of the file entry with exactly this path, or -1.
  int64_t findFile(const std::string& path);
  void ensureLookup();
  // Enters the tables `found` (one drive, read from the folder `folder` of drive d, whose root
  // is folder 5 there; fromDevice: an NTFS read) into drive d: folders and files are matched by
  // parent and name, missing ones appended. Marks in `seen` (when given) the entries it met.
  struct Seen {
    std::vector<bool> files, folders;
  };
  void mergeFound(int32_t d, int32_t folder, const CatalogueTables& found, bool fromDevice,
                  Seen* seen);
  void rereadDrive(int32_t d);
  // The end of every load: derived structures are rebuilt, CatalogueLoaded set, "Ready" sent.
  void finishLoad(CatalogueListener* listener);
  void noteChanges(uint64_t n);
  // rebuildDerived with the exclusive lock held; returns whether the ranking thread must start.
  void rebuildDerivedLocked();
  void startRanking();
  void stopRanking();
  // An entry was appended or its name or parent changed (exclusive lock held).
  void noteFile(uint32_t index);
  void noteFolder(int32_t drive, int32_t number);

  RunState& state_;
  DebugLog* log_;
  mutable std::shared_mutex lock_;
  CatalogueTables tables_;
  PathLookup lookup_;
  NameScanIndex scanIndex_;
  std::shared_ptr<NameRanks> ranks_;
  bool ranking_ = false;                                    // a build is under way
  std::vector<std::pair<int32_t, int32_t>> changedWhileRanking_;  // (-1, file) or (drive, folder)
  mutable std::condition_variable_any ranked_;
  bool lookupBuilt_ = false;
  std::vector<bool> driveIsNtfs_;  // per drive: read from the device, nothing skipped
  std::vector<DriveMount> drives_;  // as loaded
  std::atomic<bool> verifying_{false};
  std::atomic<uint64_t> changes_{0};
  std::function<void(uint64_t)> onChange_;
  FolderSkipRule skipRule_;
  std::jthread thread_;
  std::jthread rankingThread_;
};

}  // namespace morvane
