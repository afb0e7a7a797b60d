#pragma once

#include "base/RunState.h"
#include "search/ContentQuery.h"
#include "search/TSearchClass.h"

#include <atomic>
#include <string>

namespace morvane::test {

// What a search pass needs to run outside the worker: a running program, quiet events and a
// stamp nobody changes unless a test does.
struct SearchHarness {
  RunState state;
  SearchEvents events;
  std::atomic<uint64_t> stamp{1};
  SearchHarness() { state.ProgramRunning = true; }
  SearchRun run(const std::string& query, FilterState filters = {}) {
    return SearchRun(stamp, 1, state, events, std::string(trimQuery(query)), endsWithBlank(query), filters);
  }
};

}  // namespace morvane::test
