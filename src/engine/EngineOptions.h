#pragma once

#include <string>
#include <vector>

namespace morvane {

// The folders and drives an engine runs on (engine/Engine.h), and that the command line's front
// names the running program by (engine/QuerySocket.h), without the engine's headers.
struct EngineOptions {
  std::string home;                 // program folder; empty: from the environment
  std::string data;                 // application-data folder; empty: from the environment
  std::vector<std::string> drives;  // catalogued roots; empty: $MORVANE_DRIVES or discovered
};

}  // namespace morvane
