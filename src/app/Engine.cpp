/*
 * Connects one engine's subsystems and provides the steps the window runs. The builder and change
 * monitor get callbacks into this engine for content reading, settings saving, scope and disk
 * rechecks. Search passes read the catalogue under its shared lock. Index checks compare either
 * the catalogue's file list or a fresh disk walk against the word index. Index settings load
 * lazily, once, from the catalogued drive roots.
 */
#include "app/Engine.h"

#include "app/AtomicFile.h"
#include "index/ScopeWalk.h"
#include "platform/MountTable.h"
#include "search/SearchNames.h"
#include "search/SearchText.h"
#include "search/TSearchClass.h"

namespace morvane {

// The builder's and monitor's callbacks capture this, so each call reaches this engine's members
// as they stand when it runs.
Engine::Engine(const EngineOptions& options)
    : options_(options),
      folders_(DataFolders::fromEnvironment(options.home, options.data)),
      settings_(folders_.settingsFilePath()),
      log_(folders_.debugLogPath()),
      indexStore_(IndexStore::forFolders(wordIndex_, folders_)),
      indexSaver_(indexStore_),
      catalogue_(state_, &log_),
      indexSettings_(settings_, folders_.programFolder() + "IndexPath.txt"),
      indexBuilder_(IndexBuilderDeps{wordIndex_, indexStore_, state_, settings_, catalogueFiles(),
                                     [this](const std::string& p) { return readContent(p); },
                                     [this] { return indexSettings().saveSetting(); },
                                     ownFolders()}),
      indexMonitor_(IndexMonitorDeps{wordIndex_, state_, &catalogue_, indexSaver_,
                                     [this] { return indexScope(); },
                                     [this](const std::string& p) { return readContent(p); },
                                     indexBuilder_.IndexingRunning, ownFolders(),
                                     [this](int32_t since) { recheckIndexAgainstDisk(since); }}) {}

Engine::~Engine() {
  // ProgramRunning is cleared before anything is stopped, so work that loops on it sees the
  // shutdown first.
  state_.ProgramRunning = false;
  // notifier_ exists only after startChangeMonitoring has succeeded.
  if (notifier_) notifier_->stop();
  indexMonitor_.stop();
}

}  // namespace morvane

namespace morvane {

void Engine::wireSearchPasses(TSearchClass& worker) {
  worker.setContentPass([this](SearchRun& run) { SearchText(run, wordIndex_, state_.IndexCheckDone); });
  worker.setFileNamePass([this](SearchRun& run) {
    // Name searches share the lock with each other and with catalogueFiles, but wait while the
    // catalogue is held exclusively.
    std::shared_lock lock(catalogue_.CatalogueLock());
    SearchFileName(run, catalogue_.tables());
  });
  worker.setFolderNamePass([this](SearchRun& run) {
    std::shared_lock lock(catalogue_.CatalogueLock());
    SearchFolderName(run, catalogue_.tables());
  });
}

}  // namespace morvane

namespace morvane {

void Engine::loadCatalogue(CatalogueListener* listener) {
  catalogue_.LoadCatalogue(catalogueDrives(options_.drives), listener);
}

void Engine::loadStoredIndex() { indexStore_.LoadIndex(state_); }

std::string Engine::readContent(const std::string& path) {
  std::string text;
  readWholeFile(path, text);
  return text;
}

// The first caller loads the settings with the catalogued drive roots, and concurrent callers wait
// for it; if loadSetting throws, the next call tries again.
IndexSettings& Engine::indexSettings() {
  std::call_once(indexSettingsLoaded_, [this] {
    std::vector<std::string> roots;
    for (const auto& d : catalogueDrives(options_.drives)) roots.push_back(d.root);
    indexSettings_.loadSetting(roots);
  });
  return indexSettings_;
}

IndexScope Engine::indexScope() { return indexSettings().scope(); }

// The same three folders go to both the builder and the monitor.
std::vector<std::string> Engine::ownFolders() const {
  return {folders_.programFolder(), folders_.getAppDataPath() + "/Morvane/",
          folders_.getAppDataPath() + "/MorvaneRecieve/"};
}

CatalogueFiles Engine::catalogueFiles() {
  // The whole walk, including every take() call, runs under the shared catalogue lock. A take that
  // waits for the exclusive lock would block; a take returning false ends the walk.
  return [this](const std::function<bool(const FileListTempRecord&)>& take) {
    std::shared_lock lock(catalogue_.CatalogueLock());
    const CatalogueTables& t = catalogue_.tables();
    int32_t lastDrive = -1, lastParent = -1;
    std::string folder;
    for (const FileInfo& f : t.FileInfoArr) {
      if (f.fileName.length == 0) continue;
      // The folder path is rebuilt only when the drive or parent changes, so three files in one
      // folder build it once.
      if (f.DriverNum != lastDrive || f.ParentNUm != lastParent) {
        folder = BuildFolderPath(t, f.ParentNUm, f.DriverNum);
        lastDrive = f.DriverNum;
        lastParent = f.ParentNUm;
      }
      if (isBrokenPath(folder)) continue;
      if (!take({folder + std::string(t.fileName(f)), f.size(), f.AlteredTime})) return;
    }
  };
}

// The unnamed context field is left empty, and a save is requested only when write is true.
CheckResult Engine::checkIndex(bool write) {
  IndexUpdateContext ctx{wordIndex_, state_, indexBuilder_.IndexingRunning,
                         [this](const std::string& path) { return readContent(path); },
                         {}, debugBuildCheckLog(log_)};
  // The stored exit time is the point the check compares against.
  return CheckIndex(ctx, catalogueFiles(), indexScope(), readExitTime(settings_), [this, write] {
    if (write) indexSaver_.requestSave();
  });
}

}  // namespace morvane

namespace morvane {

bool Engine::startChangeMonitoring(std::string* error) {
  std::vector<std::string> roots;
  for (const auto& d : catalogueDrives(options_.drives)) roots.push_back(d.root);
  // Any earlier notifier is stopped before a new one is made, so two never feed changeQueue_.
  if (notifier_) notifier_->stop();
  notifier_ = startChangeNotifier(changeQueue_, roots, error);
  // On failure the monitor is not started, and error holds what startChangeNotifier reported.
  if (!notifier_) return false;
  indexMonitor_.start(changeQueue_);
  return true;
}

// Walks the scope's folders on disk rather than the catalogue. It checks from `since` and always
// requests a save; the monitor reaches it through its callback.
CheckResult Engine::recheckIndexAgainstDisk(int32_t since) {
  const IndexScope scope = indexScope();
  const auto onDisk = walkScopeFolders(scope.folders());
  IndexUpdateContext ctx{wordIndex_, state_, indexBuilder_.IndexingRunning,
                         [this](const std::string& path) { return readContent(path); },
                         {}, debugBuildCheckLog(log_)};
  return CheckIndex(ctx, onDisk, scope, since, [this] { indexSaver_.requestSave(); });
}

}  // namespace morvane
