/*
 * Builds every subsystem in declaration order and wires them with lambdas that call back into the
 * engine for reading content, saving index settings and retrying failed saves. Callers run the
 * start-up steps (catalogue load, stored-index load, index check) and change monitoring. Problems
 * with stored data go to the debug log and then to a listener held under a mutex. The destructor
 * stops LAN, monitoring and catalogue loading before members are torn down.
 */
#include "engine/Engine.h"

#include <cstdint>

#include "catalogue/StoredCatalogue.h"
#include "index/ScopeWalk.h"
#include "lan/LanRemoteSearch.h"
#include "lan/LanService.h"
#include "platform/MountTable.h"
#include "search/CatalogueRows.h"
#include "search/SearchNames.h"
#include "search/SearchText.h"
#include "search/TSearchClass.h"

namespace morvane {

// The initialisers follow declaration order. catalogueFiles() and ownFolders() run here and use
// catalogue_ and folders_, which are already built. The lambdas capture this and are called only
// later.
Engine::Engine(const EngineOptions& options)
    : options_(options),
      folders_(DataFolders::fromEnvironment(options.home, options.data)),
      settings_(folders_.settingsFilePath()),
      log_(folders_.debugLogPath()),
      extractor_(folders_.programFolder(), log_),
      indexStore_(IndexStore::forFolders(wordIndex_, folders_)),
      indexSaver_(indexStore_),
      catalogue_(state_, &log_),
      catalogueSaver_(catalogue_, storedCataloguePath(folders_)),
      indexSettings_(settings_, folders_.programFolder() + "IndexPath.txt"),
      indexBuilder_(IndexBuilderDeps{wordIndex_, indexStore_, state_, settings_, catalogueFiles(),
                                     [this](const std::string& p) { return readContent(p); },
                                     [this] { return saveIndexSettings(); },
                                     ownFolders(),
                                     [this](const std::string& reason) {
                                       // A new build that fails to save is logged, and another
                                       // save is requested through indexSaver_.
                                       log_.write("The new index could not be saved (it is tried again): " + reason);
                                       indexSaver_.requestSave();
                                     }}),
      changeMonitor_(ChangeMonitorDeps{wordIndex_, state_, &catalogue_, indexSaver_,
                                     [this] { return indexScope(); },
                                     [this](const std::string& p) { return readContent(p); },
                                     indexBuilder_.IndexingRunning, ownFolders(),
                                     [this](int32_t since) { recheckIndexAgainstDisk(since); }}),
      lan_(std::make_unique<lan::LanService>(lan::LanDeps{settings_, folders_, log_, state_})),
      lanSearch_(std::make_unique<lan::LanRemoteSearch>(
          *lan_, lan::LanSearchData{wordIndex_, catalogue_, state_, lan_->shares()})) {
  // Every catalogue change passes its total to catalogueSaver_.
  catalogue_.setChangeListener([this](uint64_t total) { catalogueSaver_.changed(total); });
  catalogue_.setFolderSkipRule(FolderSkipRule::fromSettings(settings_));
  indexSaver_.setFailureListener([this](const std::string& reason) {
    reportStoreProblem("The index could not be saved (it is tried again): " + reason);
  });
}

void Engine::setStoreProblemListener(std::function<void(const std::string&)> listener) {
  std::lock_guard lock(problemMutex_);
  storeProblem_ = std::move(listener);
}

void Engine::reportStoreProblem(const std::string& text) {
  log_.write(text);
  // The listener is copied under the lock and called outside it, so a slow listener, or one that
  // calls setStoreProblemListener, does not hold or re-take problemMutex_. With no listener set,
  // the problem is only logged.
  std::function<void(const std::string&)> listener;
  {
    std::lock_guard lock(problemMutex_);
    listener = storeProblem_;
  }
  if (listener) listener(text);
}

Engine::~Engine() {
  // Cleared before any thread is stopped. lanSearch_ stops before lan_, which it uses.
  state_.ProgramRunning = false;
  lanSearch_->stop();
  lan_->stop();
  stopChangeMonitoring();
  catalogue_.stopLoading();
}

}  // namespace morvane

namespace morvane {

void Engine::wireSearchPasses(TSearchClass& worker) {
  // Name rows are made from the catalogue when read, under its lock.
  auto catalogueRows = std::make_shared<CatalogueRows>(catalogue_.tables(), &catalogue_.CatalogueLock(), &catalogue_.ranks());
  worker.setFailureLog([this](const std::string& text) { log_.write(text); });
  worker.setContentPass([this](SearchRun& run) { SearchText(run, wordIndex_, state_.IndexCheckDone); });
  worker.setFileNamePass([this, catalogueRows](SearchRun& run) {
    // Shared lock: name passes can run alongside other readers, and a writer waits for them.
    std::shared_lock lock(catalogue_.CatalogueLock());
    SearchFileName(run, catalogue_.tables(), &catalogue_.scanIndex(), catalogueRows);
  });
  worker.setFolderNamePass([this, catalogueRows](SearchRun& run) {
    std::shared_lock lock(catalogue_.CatalogueLock());
    SearchFolderName(run, catalogue_.tables(), &catalogue_.scanIndex(), catalogueRows);
  });
}

}  // namespace morvane

namespace morvane {

std::vector<DriveMount> Engine::drives() const { return catalogueDrives(options_.drives); }

bool Engine::storedCatalogueOn() const {
  const auto value = settings_.get("StoredCatalogue");
  // A missing setting counts as on, and only the exact "NO" turns it off; "no" keeps it on.
  return !value || *value != "NO";
}

void Engine::loadCatalogue(CatalogueListener* listener) { catalogue_.LoadCatalogue(drives(), listener); }

IndexStore::LoadResult Engine::loadStoredIndex() {
  IndexStore::LoadResult result = indexStore_.LoadIndex(state_);
  // Reported only when the load did not complete and gave a reason; the result is returned either
  // way.
  if (!result.completed && !result.failure.empty())
    reportStoreProblem("The stored index could not be read and is kept as it is (read-only): " + result.failure);
  return result;
}

std::string Engine::readContent(const std::string& path) { return extractor_.ReadFileContent(path); }

IndexSettings& Engine::indexSettings() {
  // call_once loads the settings once, with the roots of drives(), whichever thread asks first;
  // later calls return the same object.
  std::call_once(indexSettingsLoaded_, [this] {
    std::vector<std::string> roots;
    for (const auto& d : drives()) roots.push_back(d.root);
    indexSettings_.loadSetting(roots);
  });
  return indexSettings_;
}

IndexScope Engine::indexScope() { return indexSettings().scope(); }

bool Engine::saveIndexSettings() {
  if (indexSettings().saveSetting()) return true;
  const std::string unreadable = indexSettings().unreadable();
  reportStoreProblem("The index settings could not be saved" +
                     (unreadable.empty() ? std::string(".") : ", because they could not be read: " + unreadable));
  return false;
}

std::vector<std::string> Engine::ownFolders() const {
  return {folders_.programFolder(), folders_.getAppDataPath() + "/Morvane/",
          folders_.getAppDataPath() + "/MorvaneRecieve/"};
}

CatalogueFiles Engine::catalogueFiles() {
  // Returns a function: the lock is taken each time it is invoked, for the whole pass, not when
  // catalogueFiles is called. take's result is handed back to forEachFilePath.
  return [this](const std::function<bool(const FileListTempRecord&)>& take) {
    std::shared_lock lock(catalogue_.CatalogueLock());
    forEachFilePath(catalogue_.tables(), [&](std::string path, const FileInfo& f) {
      return take({std::move(path), f.size(), f.AlteredTime});
    });
  };
}

CheckResult Engine::checkIndex(bool write, bool rereadChanged) {
  IndexUpdateContext ctx{wordIndex_, state_, indexBuilder_.IndexingRunning,
                         [this](const std::string& path) { return readContent(path); },
                         {}, debugBuildCheckLog(log_), ownFolders()};
  // An index read only in part is not brought up to date: it could not be stored.
  if (!indexStore_.readOnlyReason().empty()) return {};
  // Settings that could not be read give an empty scope, under which every indexed file would
  // count as gone.
  const IndexScope scope = indexScope();
  if (const std::string unreadable = indexSettings().unreadable(); !unreadable.empty()) {
    reportStoreProblem("The index was not checked, because the settings could not be read: " + unreadable);
    return {};
  }
  // INT32_MAX puts the exit time after every file's time, so no file counts as changed since the
  // last exit.
  const int32_t exitTime = rereadChanged ? readExitTime(settings_) : INT32_MAX;
  return CheckIndex(ctx, catalogueFiles(), scope, exitTime, [this, write] {
    // A save is requested only when write is true.
    if (write) indexSaver_.requestSave();
  });
}

}  // namespace morvane

namespace morvane {

bool Engine::startChangeMonitoring(std::string* error) {
  std::vector<std::string> roots;
  for (const auto& d : drives()) roots.push_back(d.root);
  // The old notifier is stopped before it is replaced, so two never fill changeQueue_.
  if (notifier_) notifier_->stop();
  notifier_ = startChangeNotifier(changeQueue_, roots, error);
  // On failure notifier_ is null and the monitor thread is not started; startChangeNotifier fills
  // *error.
  if (!notifier_) return false;
  changeMonitor_.start(changeQueue_);
  return true;
}

void Engine::stopChangeMonitoring() {
  if (notifier_) notifier_->stop();
  changeMonitor_.stop();
}

CheckResult Engine::recheckIndexAgainstDisk(int32_t since) {
  const IndexScope scope = indexScope();
  // The scope folders are walked now, and that walk is the file list the check compares against,
  // in place of the catalogue.
  const auto onDisk = walkScopeFolders(scope.folders());
  IndexUpdateContext ctx{wordIndex_, state_, indexBuilder_.IndexingRunning,
                         [this](const std::string& path) { return readContent(path); },
                         {}, debugBuildCheckLog(log_), ownFolders()};
  if (const std::string unreadable = indexSettings().unreadable(); !unreadable.empty()) {
    reportStoreProblem("The index was not checked, because the settings could not be read: " + unreadable);
    return {};
  }
  // Every recheck requests a save of the index.
  return CheckIndex(ctx, onDisk, scope, since, [this] { indexSaver_.requestSave(); });
}

}  // namespace morvane
