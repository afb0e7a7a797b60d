#pragma once

#include "engine/Engine.h"

#include <string>
#include <vector>

namespace morvane::test {

// What an earlier run of the program leaves: the index scope `folder` with `types`, and a word
// index built for it and stored, by an engine with `options` that has ended.
void buildStoredIndex(const EngineOptions& options, const std::string& folder,
                      const std::vector<std::string>& types);

}  // namespace morvane::test
