#pragma once

#include "base/FileDataRecord.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace morvane {

// A published result set: immutable once handed out, so a list view may read any row of it
// from any thread while the worker builds the next one.
struct ResultSet {
  uint64_t stamp = 0;                // the request that produced it
  std::vector<FileDataRecord> rows;  // in result order
  bool complete = false;             // false for the early set of the first rows
};

using ResultSetPtr = std::shared_ptr<const ResultSet>;

}  // namespace morvane
