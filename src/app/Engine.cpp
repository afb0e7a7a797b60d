#include "app/Engine.h"

#include "search/SearchNames.h"
#include "search/SearchText.h"
#include "search/TSearchClass.h"

namespace morvane {

Engine::Engine(const EngineOptions& options)
    : options_(options),
      folders_(DataFolders::fromEnvironment(options.home, options.data)),
      settings_(folders_.settingsFilePath()),
      log_(folders_.debugLogPath()),
      indexStore_(IndexStore::forFolders(wordIndex_, folders_)),
      indexSaver_(indexStore_),
      catalogue_(state_, &log_) {}

Engine::~Engine() { state_.ProgramRunning = false; }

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
