#include "app/Engine.h"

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

void Engine::wireSearchPasses(TSearchClass& /*worker*/) {
  // The content and name searches join here as the word index and the catalogue land.
}

}  // namespace morvane
