#include "base/DosDateTime.h"
#include "base/Text.h"
#include "cli/CliContext.h"
#include "cli/ResultRowOutput.h"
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

struct SearchOptions {
  std::string query;
  std::string mode = "name";
  int sizeMode = 0;
  int64_t sizeMin = 10, sizeMax = 10LL * 1073741824;
  int dateMode = 0;
  std::string dateFrom, dateTo;
  std::string sort;
  bool desc = false;
  int repeat = 0;
};

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" as a date-time value.
std::optional<double> parseDate(const std::string& text) {
  LocalDateTime t;
  int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour,
                      &t.minute, &t.second);
  if (n != 3 && n != 6) return std::nullopt;
  if (packDosDateTime({t.year, t.month, t.day, t.hour, t.minute, t.second - t.second % 2}) == 0)
    return std::nullopt;
  return dateTimeValueOf(t);
}

int runSearch(CliContext& ctx, const SearchOptions& o) {
  Engine& engine = ctx.engine();
  RunState& state = engine.state();
  state.ProgramRunning = true;

  FilterState filters = FilterState::startingAt(std::time(nullptr));
  filters.SizeSetMode = o.sizeMode;
  filters.SizeMin = o.sizeMin;
  filters.SizeMax = o.sizeMax;
  filters.TimeSetMode = o.dateMode;
  if (!o.dateFrom.empty()) {
    auto d = parseDate(o.dateFrom);
    if (!d) return fail("--date-from: expected YYYY-MM-DD [HH:MM:SS], got \"" + o.dateFrom + "\"");
    filters.RangeFrom = *d;
  }
  if (!o.dateTo.empty()) {
    auto d = parseDate(o.dateTo);
    if (!d) return fail("--date-to: expected YYYY-MM-DD [HH:MM:SS], got \"" + o.dateTo + "\"");
    filters.RangeTo = *d;
  }

  const bool names = o.mode == "name" || o.mode == "both";
  const bool content = o.mode == "content" || o.mode == "both";
  const SearchSources sources{content, names, names};
  if (names || content) engine.loadCatalogue();
  if (content) {
    if (!engine.indexStore().storedIndexExists()) {
      const std::string hint = "no index yet: morvane-cli index build --scope DIR --types .txt,.pdf";
      // With names asked too the name rows still come; the content half is what is missing.
      if (!names) return fail(hint);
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
  ResultSetPtr set = worker.runNow(o.query, filters, sources);
  std::vector<double> times;
  for (int i = 0; i < o.repeat; ++i) {
    const auto start = std::chrono::steady_clock::now();
    set = worker.runNow(o.query, filters, sources);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::vector<FileDataRecord> rows = set ? set->rows : std::vector<FileDataRecord>{};
  if (o.sort == "name") o.desc ? nameSortDes(rows) : NameSortAsc(rows);
  else if (o.sort == "date") o.desc ? DateSortDes(rows) : DateSortAsc(rows);
  else if (o.sort == "size") o.desc ? SizeSortDes(rows) : SizeSortAsc(rows);

  ResultRowOutput output(ctx.rowFormat(), o.query);
  for (const auto& r : rows) output.add(r);
  output.finish();
  if (!times.empty()) {
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p95 = times[std::min(times.size() - 1, static_cast<size_t>(std::ceil(times.size() * 0.95)) - 1)];
    std::printf("median_ms=%.3f p95_ms=%.3f\n", median, p95);
  }
  return 0;
}

void setupSearch(CLI::App& app, CliContext& ctx) {
  auto o = std::make_shared<SearchOptions>();
  auto* cmd = app.add_subcommand("search", "search file names, folder names and indexed content");
  cmd->add_option("QUERY", o->query, "what to look for (a trailing blank asks for whole words)")->required();
  cmd->add_option("--mode", o->mode, "name, content or both")->check(CLI::IsMember({"name", "content", "both"}));
  cmd->add_option("--size-mode", o->sizeMode, "0/1 any, 2 <=100KB, 3 <=1MB, 4 >=1MB, 5 >=1GB, 6 range")
      ->check(CLI::Range(0, 6));
  cmd->add_option("--size-min", o->sizeMin, "lower bound of size mode 6, bytes")->check(CLI::NonNegativeNumber);
  cmd->add_option("--size-max", o->sizeMax, "upper bound of size mode 6, bytes")->check(CLI::NonNegativeNumber);
  cmd->add_option("--date-mode", o->dateMode, "0/1 any, 2 today, 3 this week, 4 this month, 5 this year, 6 range")
      ->check(CLI::Range(0, 6));
  cmd->add_option("--date-from", o->dateFrom, "lower bound of date mode 6 (YYYY-MM-DD [HH:MM:SS])");
  cmd->add_option("--date-to", o->dateTo, "upper bound of date mode 6");
  cmd->add_option("--sort", o->sort, "name, date or size")->check(CLI::IsMember({"name", "date", "size"}));
  cmd->add_flag("--desc", o->desc, "sort descending");
  cmd->add_option("--repeat", o->repeat, "run the search N more times and print median and p95 times")
      ->check(CLI::NonNegativeNumber);
  cmd->callback([&ctx, o] { ctx.action = [&ctx, o] { return runSearch(ctx, *o); }; });
}

const CommandRegistration registration("search", setupSearch);

}  // namespace
}  // namespace morvane::cli
