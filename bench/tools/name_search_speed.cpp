// Name search and name sort at memory speed, in one process that holds the catalogue of a tree:
// each query's in-process time (median and p95 of RUNS) and rows, the same query built as rows
// were built before rows became references (tests/support/ReferenceRows, one thread), and the
// column sorts of the set of every entry.
//   name_search_speed TREE RUNS QUERY...
// Prints "entries N", then one line per figure: "name QUERY median_ms= p95_ms= rows=", "old
// QUERY ms= rows=", "sort KEY rows= ms=", "ranks_ms=".
#include "base/RunState.h"
#include "catalogue/Catalogue.h"
#include "catalogue/NameScanIndex.h"
#include "search/CatalogueRows.h"
#include "search/ContentQuery.h"
#include "search/ResultSorts.h"
#include "search/SearchNames.h"
#include "support/ReferenceRows.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <ctime>

using namespace morvane;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// CPU time of every thread of the process: a search's work, which another program's load on
// the shared cores changes far less than its wall time.
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(std::ceil(v.size() * p)) - 1);
  return v[i];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: name_search_speed TREE RUNS QUERY...\n");
    return 2;
  }
  const std::string tree = std::string(argv[1]) + "/";
  const int runs = std::atoi(argv[2]);
  RunState state;
  state.ProgramRunning = true;
  Catalogue catalogue(state);
  auto start = Clock::now();
  catalogue.LoadCatalogue({DriveMount{tree, ""}}, nullptr);
  std::printf("load_ms=%.0f\n", ms(start));
  start = Clock::now();
  catalogue.waitForRanks(std::chrono::minutes(10));
  std::printf("ranks_ms=%.0f ranked=%d\n", ms(start), catalogue.ranks() ? 1 : 0);
  size_t entries = catalogue.tables().FileInfoArr.size();
  for (const auto& d : catalogue.tables().DriveFolders)
    for (const auto& f : d.FolderArr) entries += f.FolderName.length ? 1 : 0;
  std::printf("entries %zu\n", entries);
  {
    // The folded-name buffers and their block filters, made again as after a load.
    NameScanIndex again;
    start = Clock::now();
    again.rebuild(catalogue.tables());
    std::printf("scan_index_rebuild_ms=%.1f scan_index_mib=%.1f\n", ms(start), again.memoryBytes() / 1048576.0);
    NameScanIndex unfiltered(NameBlockFilter::Shape{1024, SIZE_MAX});
    start = Clock::now();
    unfiltered.rebuild(catalogue.tables());
    std::printf("without_block_filters rebuild_ms=%.1f mib=%.1f\n", ms(start), unfiltered.memoryBytes() / 1048576.0);
  }
  auto rows = std::make_shared<CatalogueRows>(catalogue.tables(), &catalogue.CatalogueLock(), &catalogue.ranks());
  SearchEvents quiet;
  std::atomic<uint64_t> stamp{1};
  auto search = [&](const std::string& q) {
    SearchRun run(stamp, 1, state, quiet, std::string(trimQuery(q)), endsWithBlank(q), {});
    std::shared_lock lock(catalogue.CatalogueLock());
    SearchFileName(run, catalogue.tables(), &catalogue.scanIndex(), rows);
    SearchFolderName(run, catalogue.tables(), &catalogue.scanIndex(), rows);
    return run.takeSet();
  };
  for (int a = 3; a < argc; ++a) {
    const std::string q = argv[a];
    std::vector<double> times, cpu;
    size_t count = 0;
    for (int r = 0; r < runs; ++r) {
      start = Clock::now();
      const double cpuStart = cpuMs();
      count = search(q).size();
      times.push_back(ms(start));
      cpu.push_back(cpuMs() - cpuStart);
    }
    std::printf("name %s median_ms=%.3f p95_ms=%.3f cpu_median_ms=%.3f rows=%zu\n", q.c_str(),
                percentile(times, 0.5), percentile(times, 0.95), percentile(cpu, 0.5), count);
    start = Clock::now();
    const size_t old = test::builtNameRows(catalogue.tables(), std::string(trimQuery(q)), {}).size();
    std::printf("old %s ms=%.1f rows=%zu\n", q.c_str(), ms(start), old);
  }
  // Every entry: the largest set a name search gives.
  const ResultSet all = search("*");
  for (auto [name, key] : {std::pair{"name", SortKey::kName}, {"size", SortKey::kSize}, {"date", SortKey::kDate}}) {
    std::vector<double> times;
    for (int r = 0; r < std::max(3, runs / 4); ++r) {
      start = Clock::now();
      const auto order = sortOrder(all, key, true);
      times.push_back(ms(start));
    }
    std::printf("sort %s rows=%zu median_ms=%.1f p95_ms=%.1f\n", name, all.size(), percentile(times, 0.5),
                percentile(times, 0.95));
  }
  std::vector<FileDataRecord> built = all.rows();
  start = Clock::now();
  NameSortAsc(built);
  std::printf("old sort name rows=%zu ms=%.0f\n", built.size(), ms(start));
  return 0;
}
