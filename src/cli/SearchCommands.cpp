#include "base/DosDateTime.h"
#include "base/Text.h"
#include "cli/CliContext.h"
#include "cli/ResultRowOutput.h"
#include "cli/RunningProgram.h"
#include "cli/SearchFilterOptions.h"
#include "cli/SearchOptions.h"
#include "search/ResultSorts.h"
#include "search/TSearchClass.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>

namespace morvane::cli {
namespace {

// The rows of one search, found by this process: the catalogue walked, the stored index loaded.
// With `repeat`, *timing gets the median and p95 times of that many more runs. *status is set
// when the search cannot be made (content asked alone, and no index).
std::vector<FileDataRecord> searchHere(CliContext& ctx, const std::string& query, const FilterState& filters,
                                       const SearchSources& sources, int repeat, std::string* timing, int* status) {
  Engine& engine = ctx.engine();
  RunState& state = engine.state();
  state.ProgramRunning = true;
  if (sources.fileNames || sources.content) engine.loadCatalogue();
  if (sources.content) {
    if (!engine.indexStore().storedIndexExists()) {
      const std::string hint = "no index yet: morvane-cli index build --scope DIR --types .txt,.pdf";
      // With names asked too the name rows still come; the content half is what is missing.
      if (!sources.fileNames) {
        *status = fail(hint);
        return {};
      }
      std::cerr << "morvane-cli: " << hint << "\n";
    }
    engine.loadStoredIndex();
    // Sizes and dates of indexed files come from the check; a search leaves the stored index
    // as it is and does not re-read changed files (the daemon or the program keeps it current).
    engine.checkIndex(false, false);
  }

  SearchEvents quiet;
  TSearchClass worker(state, quiet);
  engine.wireSearchPasses(worker);
  ResultSetPtr set = worker.runNow(query, filters, sources);
  std::vector<double> times;
  for (int i = 0; i < repeat; ++i) {
    const auto start = std::chrono::steady_clock::now();
    set = worker.runNow(query, filters, sources);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  if (!times.empty()) {
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p95 = times[std::min(times.size() - 1, static_cast<size_t>(std::ceil(times.size() * 0.95)) - 1)];
    char line[80];
    std::snprintf(line, sizeof line, "median_ms=%.3f p95_ms=%.3f\n", median, p95);
    *timing = line;
  }
  return set ? set->rows() : std::vector<FileDataRecord>{};
}

int runSearch(CliContext& ctx, const SearchOptions& o) {
  std::string error;
  const std::optional<FilterState> filters = filterStateOf(o.filter, &error);
  if (!filters) return fail(error);
  const SearchSources sources = o.filter.sources();
  // --repeat times this process's own search.
  std::optional<std::vector<FileDataRecord>> found;
  if (!o.standalone && o.repeat == 0) {
    bool failed = false;
    found = rowsFromRunningProgram(ctx.options, o.query, *filters, sources, &failed);
  }
  std::string timing;
  int status = 0;
  std::vector<FileDataRecord> rows =
      found ? std::move(*found) : searchHere(ctx, o.query, *filters, sources, o.repeat, &timing, &status);
  if (status != 0) return status;
  if (!o.sort.empty()) {
    // The window's column sort, over rows held whole.
    ResultSet set(std::move(rows));
    const SortKey key = o.sort == "name" ? SortKey::kName : o.sort == "date" ? SortKey::kDate : SortKey::kSize;
    set.reorder(sortOrder(set, key, !o.desc));
    rows = set.rows();
  }

  printRows(ctx.rowFormat(), o.query, rows);
  std::cout << timing;
  return 0;
}

void setupSearch(CLI::App& app, CliContext& ctx) {
  auto o = std::make_shared<SearchOptions>();
  auto* cmd = addSearchCommand(app, *o);
  cmd->callback([&ctx, o] { ctx.action = [&ctx, o] { return runSearch(ctx, *o); }; });
}

const CommandRegistration registration("search", setupSearch);

}  // namespace
}  // namespace morvane::cli
