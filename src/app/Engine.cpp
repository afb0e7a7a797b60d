#include "app/Engine.h"

#include "catalogue/MonitorSwitch.h"
#include "lan/LanService.h"
#include "platform/MountTable.h"
#include "search/SearchNames.h"
#include "search/SearchText.h"
#include "search/TSearchClass.h"

namespace morvane {

Engine::Engine(const EngineOptions& options)
    : options_(options),
      folders_(DataFolders::fromEnvironment(options.home, options.data)),
      settings_(folders_.settingsFilePath()),
      log_(folders_.debugLogPath()),
      extractor_(folders_.programFolder(), log_),
      indexStore_(IndexStore::forFolders(wordIndex_, folders_)),
      indexSaver_(indexStore_),
      catalogue_(state_, &log_),
      lan_(std::make_unique<lan::LanService>(*this)) {}

Engine::~Engine() {
  state_.ProgramRunning = false;
  lan_->stop();
  catalogue_.stopLoading();
  if (indexLoader_.joinable()) indexLoader_.join();
}

}  // namespace morvane

namespace morvane {

void Engine::wireSearchPasses(TSearchClass& worker) {
  worker.setContentPass([this](SearchRun& run) { SearchText(run, wordIndex_, state_.IndexCheckDone); });
  worker.setFileNamePass([this](SearchRun& run) {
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

void Engine::startLoadingCatalogue(std::shared_ptr<CatalogueListener> status) {
  catalogue_.stopLoading();  // a listener in use is never replaced under a running load
  catalogueStatus_ = std::move(status);
  catalogue_.startLoading(catalogueDrives(options_.drives), catalogueStatus_.get(),
                          [this] { runCheckWhenReady(); });
}

void Engine::startLoadingStoredIndex() {
  readMonitorFilesChange(settings_, state_);
  if (!indexStore_.storedIndexExists()) {
    state_.IndexLoaded = true;
    return;
  }
  if (!state_.ChangeMonitoringOn) return;
  if (indexLoader_.joinable()) return;
  indexLoader_ = std::jthread([this] {
    loadStoredIndex();
    if (state_.IndexLoaded) runCheckWhenReady();
  });
}

void Engine::runCheckWhenReady() {
  {
    std::lock_guard lock(startupMutex_);
    if (checkStarted_ || !state_.CatalogueLoaded || !state_.IndexLoaded) return;
    checkStarted_ = true;
  }
  checkIndex(true);
}

IndexScope Engine::indexScope() const { return {}; }

CheckResult Engine::checkIndex(bool write) {
  static const std::atomic<bool> noBuild{false};
  IndexUpdateContext ctx{wordIndex_, state_, noBuild,
                         [this](const std::string& path) { return extractor_.ReadFileContent(path); },
                         {}, debugBuildCheckLog(log_)};
  CatalogueFiles files = [this](const std::function<bool(const FileListTempRecord&)>& take) {
    std::shared_lock lock(catalogue_.CatalogueLock());
    forEachFilePath(catalogue_.tables(), [&](std::string path, const FileInfo& f) {
      return take({std::move(path), f.size(), f.AlteredTime});
    });
  };
  return CheckIndex(ctx, files, indexScope(), readExitTime(settings_), [this, write] {
    if (write) indexSaver_.requestSave();
  });
}

}  // namespace morvane
