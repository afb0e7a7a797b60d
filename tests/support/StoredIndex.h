#pragma once

#include "engine/Engine.h"

#include <string>
#include <vector>

namespace morvane::test {

// Makes `folder` with `types` the index scope of `engine`, loads its catalogue and builds the
// word index, waiting for the build to end.
void buildIndex(Engine& engine, const std::string& folder, const std::vector<std::string>& types);

// What an earlier run of the program leaves: the same, by an engine with `options` that has
// ended, so the index is stored.
void buildStoredIndex(const EngineOptions& options, const std::string& folder,
                      const std::vector<std::string>& types);

}  // namespace morvane::test
