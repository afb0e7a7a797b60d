#pragma once

#include "base/DataFolders.h"
#include "base/DebugLog.h"
#include "base/RunState.h"
#include "base/SettingsFile.h"
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueSaver.h"
#include "changes/ChangeMonitor.h"
#include "engine/EngineOptions.h"
#include "extract/ContentExtractor.h"
#include "index/IndexBuilder.h"
#include "index/IndexCheck.h"
#include "index/IndexSaver.h"
#include "index/IndexSettings.h"
#include "index/IndexStore.h"
#include "index/WordIndex.h"
#include "platform/ChangeNotifier.h"
#include "platform/MountTable.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace morvane {

class TSearchClass;
namespace lan {
class LanService;
class LanRemoteSearch;
}

inline constexpr const char* kVersion = "1.2.5";
inline constexpr const char* kProductName = "Morvane";

// Owns every subsystem of one running program and the state they share. Nothing here is
// global: two engines can live in one process (two LAN peers in one test).
class Engine {
public:
  explicit Engine(const EngineOptions& options = {});
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  const EngineOptions& options() const { return options_; }
  RunState& state() { return state_; }
  DataFolders& folders() { return folders_; }
  SettingsFile& settings() { return settings_; }
  DebugLog& log() { return log_; }
  ContentExtractor& extractor() { return extractor_; }
  WordIndex& wordIndex() { return wordIndex_; }
  IndexStore& indexStore() { return indexStore_; }
  IndexSaver& indexSaver() { return indexSaver_; }
  Catalogue& catalogue() { return catalogue_; }
  // Writes "Morvane/Catalogue.dat" (catalogue/StoredCatalogue.h) for the start-up.
  CatalogueSaver& catalogueSaver() { return catalogueSaver_; }
  // The setting "StoredCatalogue": anything but "NO" keeps the stored catalogue in use.
  bool storedCatalogueOn() const;
  // The LAN peer (presence, shares, transport); its thread starts with lan().start().
  lan::LanService& lan() { return *lan_; }
  // Remote search on that peer: serving peers' requests from this engine's index and
  // catalogue, and the result slots of this computer's own requests.
  lan::LanRemoteSearch& lanSearch() { return *lanSearch_; }

  // The catalogued drives: the configured ones, else $MORVANE_DRIVES, else the local disks.
  std::vector<DriveMount> drives() const;
  // Start-up steps, each on the calling thread (StartupSequence runs them in the program's
  // order): the catalogue of drives(); the stored word index; the check that brings the
  // loaded index up to date with the catalogue (`write`: store what it changed).
  void loadCatalogue(CatalogueListener* listener = nullptr);
  // A load that did not complete is reported (storeProblem) and leaves the index read-only.
  IndexStore::LoadResult loadStoredIndex();
  // `rereadChanged` false: files written since the last exit keep their stored words (a
  // one-shot search reads the index as stored instead of re-reading every changed file).
  // Not run (reported instead) when the settings that give the scope could not be read: an
  // empty scope would mark every indexed file removed.
  CheckResult checkIndex(bool write, bool rereadChanged = true);

  // Problems with the stored index or the settings that the user must see (a save or a load
  // that failed, another writer holding the data folder), after the debug log has them. Set
  // before the start-up runs; called on whichever thread met the problem.
  void setStoreProblemListener(std::function<void(const std::string&)> listener);
  void reportStoreProblem(const std::string& text);
  // The index scope of "IndexPath.txt" and "fileTypeList"; empty until that is configured.
  IndexScope indexScope();
  // The scope tree and type lists, loaded on first use (the default tree has the catalogued
  // drives).
  IndexSettings& indexSettings();
  // What a new build stores of its scope; a failure is reported as a store problem.
  bool saveIndexSettings();
  IndexBuilder& indexBuilder() { return indexBuilder_; }
  ChangeMonitor& changeMonitor() { return changeMonitor_; }
  // Starts the change notifier on the catalogued drives and the monitor thread that applies
  // what it reports. False, with the reason in *error, when no notifier can be started.
  bool startChangeMonitoring(std::string* error);
  // Stops the notifier and the monitor thread; changes still queued are not applied.
  void stopChangeMonitoring();
  const char* changeMechanism() const { return notifier_ ? notifier_->mechanism() : ""; }
  // Checks the index against the disk (the scope folders walked now) after change reports
  // were lost; files written after `since` (-1: all) are read again.
  CheckResult recheckIndexAgainstDisk(int32_t since);
  // The catalogue files in catalogue order, CatalogueLock held for the pass.
  CatalogueFiles catalogueFiles();
  // The folders whose files the index never takes: the program's own data.
  std::vector<std::string> ownFolders() const;

  // Gives a search worker the searches this engine can run (content through the word index,
  // file and folder names through the catalogue), a failing one reported to the debug log.
  // The worker reports to its own listener.
  void wireSearchPasses(TSearchClass& worker);

private:
  EngineOptions options_;
  RunState state_;
  DataFolders folders_;
  SettingsFile settings_;
  DebugLog log_;
  // Before the saver, whose flush at the end may report through them.
  std::mutex problemMutex_;
  std::function<void(const std::string&)> storeProblem_;  // guarded by problemMutex_
  ContentExtractor extractor_;
  // The saver flushes a pending write when it goes, so it is declared after what it writes.
  WordIndex wordIndex_;
  IndexStore indexStore_;
  IndexSaver indexSaver_;
  Catalogue catalogue_;
  CatalogueSaver catalogueSaver_;  // after the catalogue it writes
  IndexSettings indexSettings_;
  std::once_flag indexSettingsLoaded_;
  IndexBuilder indexBuilder_;  // after what it uses: its destructor waits for a running pass
  ChangeQueue changeQueue_;
  ChangeMonitor changeMonitor_;
  std::unique_ptr<ChangeNotifier> notifier_;  // last: stopped before the queue it fills goes

  // The text of a file as the index reads it; every index reader goes through here.
  std::string readContent(const std::string& path);

  // Last: it sends its logout through the members above when it stops.
  std::unique_ptr<lan::LanService> lan_;
  std::unique_ptr<lan::LanRemoteSearch> lanSearch_;  // after lan_: it goes first
};

}  // namespace morvane
