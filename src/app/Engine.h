#pragma once

#include "app/DataFolders.h"
#include "app/DebugLog.h"
#include "app/RunState.h"
#include "app/SettingsFile.h"
#include "index/ContentExtractor.h"

#include <string>
#include <vector>

namespace morvane {

inline constexpr const char* kVersion = "1.2.5";
inline constexpr const char* kProductName = "Morvane";

struct EngineOptions {
  std::string home;                 // program folder; empty: from the environment
  std::string data;                 // application-data folder; empty: from the environment
  std::vector<std::string> drives;  // catalogued roots; empty: $MORVANE_DRIVES or discovered
};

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

private:
  EngineOptions options_;
  RunState state_;
  DataFolders folders_;
  SettingsFile settings_;
  DebugLog log_;
  ContentExtractor extractor_;
};

}  // namespace morvane
