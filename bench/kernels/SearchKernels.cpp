// Search kernels on a synthetic million-entry catalogue and result set: name search by
// substring and wildcard, and the column sorts.
#include "base/RunState.h"
#include "catalogue/CatalogueTables.h"
#include "search/ResultSorts.h"
#include "search/SearchNames.h"

#include <benchmark/benchmark.h>

#include <random>

namespace morvane {
namespace {

// Builds the catalogue once, on the first call, as a function-local static, so every NameSearch
// benchmark searches the same tables. The fixed seed 1 makes the names identical on every run, and
// 60,000 folders plus 940,000 files give the million entries.
const CatalogueTables& millionNames() {
  static const CatalogueTables t = [] {
    CatalogueTables t;
    std::mt19937 rng(1);
    const char* stems[] = {"lib", "config", "test", "main", "README", "index", "util", "Makefile",
                           "module", "driver", "core", "image", "data", "font", "locale"};
    const char* exts[] = {".c", ".h", ".txt", ".png", ".so", ".py", ".mo", "", ".gz", ".html"};
    t.DriveLetters.push_back("/");
    FolderRecord folders;
    // The folder array starts with six default entries, so generated folders begin at index 6;
    // every parent number below is offset by 6 for that reason.
    folders.FolderArr.resize(6);
    for (int i = 0; i < 60000; ++i) {
      FolderInfo f;
      f.FolderName = t.names.add(std::string(stems[rng() % 15]) + std::to_string(i % 97));
      // The first 50 folders get parent 5, which also keeps the modulus nonzero at i = 0. Each
      // later folder picks a parent among folders already pushed, so parents precede children: at
      // i = 50 the array holds 56 entries and the parent is 6 + rng() % 50, in 6..55.
      f.ParentNUm = i < 50 ? 5 : static_cast<int32_t>(6 + rng() % (folders.FolderArr.size() - 6));
      f.AlteredTime = packDosDateTime({2020, 5, 5, 5, 5, 6});
      folders.FolderArr.push_back(f);
    }
    t.DriveFolders.push_back(std::move(folders));
    for (int i = 0; i < 940000; ++i) {
      FileInfo f;
      f.fileName = t.names.add(std::string(stems[rng() % 15]) + "_" + std::to_string(rng() % 5000) + exts[rng() % 10]);
      // Each file's parent is one of the 60,000 generated folders, indices 6 through 60,005.
      f.ParentNUm = static_cast<int32_t>(6 + rng() % 60000);
      f.setSize(rng() % 100000);
      f.AlteredTime = packDosDateTime({2021, 1 + int(rng() % 12), 3, 4, 5, 6});
      t.FileInfoArr.push_back(f);
    }
    return t;
  }();
  return t;
}

// Each iteration runs a fresh SearchRun over files and then folders; the rows counter reports the
// count of the last iteration only.
void NameSearch(benchmark::State& s, const char* query) {
  const auto& t = millionNames();
  RunState state;
  state.ProgramRunning = true;
  SearchEvents events;
  std::atomic<uint64_t> stamp{1};
  size_t rows = 0;
  for (auto _ : s) {
    SearchRun run(stamp, 1, state, events, query, false, {});
    SearchFileName(run, t);
    SearchFolderName(run, t);
    rows = run.count();
  }
  s.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK_CAPTURE(NameSearch, one_char, "a")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NameSearch, three_chars, "con")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NameSearch, eight_chars, "config_1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NameSearch, wildcard, "*.h")->Unit(benchmark::kMillisecond);

std::vector<FileDataRecord> millionRows() {
  std::mt19937 rng(2);
  std::vector<FileDataRecord> rows(1000000);
  for (auto& r : rows) {
    r.filePath = "/some/folder/file" + std::to_string(rng() % 100000) + ".txt";
    // The ternary draws twice: about one row in ten gets size -1, and the rest get a fresh draw
    // below ten million.
    r.Size1 = rng() % 10 == 0 ? -1 : rng() % 10000000;
    r.FileDate1 = packDosDateTime({2000 + int(rng() % 25), 1, 1, 0, 0, 0});
  }
  return rows;
}

// The copy of the million rows is made with timing paused, so only the sort is measured. Each
// iteration sorts a new unsorted copy, because sorting in place would hand the next iteration
// input that is already sorted.
void Sort(benchmark::State& s, void (*sort)(std::vector<FileDataRecord>&)) {
  const auto rows = millionRows();
  for (auto _ : s) {
    s.PauseTiming();
    auto copy = rows;
    s.ResumeTiming();
    sort(copy);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK_CAPTURE(Sort, size_ascending, SizeSortAsc)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sort, name_ascending, NameSortAsc)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane
