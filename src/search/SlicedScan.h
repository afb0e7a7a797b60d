#pragma once

#include "base/FileDataRecord.h"
#include "search/TSearchClass.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <type_traits>
#include <vector>

namespace morvane {

// Runs slice(begin, end, rowsOut) over [0, count) in up to `maxSlices` ordered slices, each on
// a short-lived thread but the first, then appends the rows in slice order, so the rows come
// as one scan from 0 to count would give them. A cancelled run appends nothing more.
//
// A slice that throws ends only this scan: its exception is carried to the caller's thread
// (an exception leaving a thread would end the program), after the rows a scan in order would
// have appended before the failure: those of the earlier slices and the failed slice's own.
template <class Row = FileDataRecord, class Slice>
void runSliced(SearchRun& run, size_t count, size_t maxSlices, Slice slice) {
  const size_t slices = count < 4096 ? 1 : std::max<size_t>(1, maxSlices);
  std::vector<std::vector<Row>> rows(slices);
  std::vector<std::exception_ptr> failures(slices);
  auto guarded = [&](size_t s) {
    try {
      slice(count * s / slices, count * (s + 1) / slices, rows[s]);
    } catch (...) {
      failures[s] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  for (size_t s = 1; s < slices; ++s) threads.emplace_back(guarded, s);
  guarded(0);
  for (auto& t : threads) t.join();
  if constexpr (std::is_same_v<Row, ResultRef>) {
    size_t total = run.count();
    for (const auto& r : rows) total += r.size();
    run.reserve(total);
  }
  for (size_t s = 0; s < slices; ++s) {
    if constexpr (std::is_same_v<Row, ResultRef>) {
      // References are appended a slice at a time.
      if (run.cancelled()) return;
      run.append(rows[s]);
    } else {
      for (auto& row : rows[s]) {
        if (run.cancelled()) return;
        run.append(std::move(row));
      }
    }
    if (failures[s]) std::rethrow_exception(failures[s]);
  }
}

// The slices a name search uses: one per core, at most 8.
inline size_t nameSearchSlices() { return std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), 8); }

}  // namespace morvane
