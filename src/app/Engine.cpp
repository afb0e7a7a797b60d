#include "app/Engine.h"

namespace morvane {

Engine::Engine(const EngineOptions& options)
    : options_(options),
      folders_(DataFolders::fromEnvironment(options.home, options.data)),
      settings_(folders_.settingsFilePath()),
      log_(folders_.debugLogPath()),
      extractor_(folders_.programFolder(), log_) {}

Engine::~Engine() { state_.ProgramRunning = false; }

}  // namespace morvane
