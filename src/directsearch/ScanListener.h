#pragma once

#include "base/FileDataRecord.h"

#include <cstdint>
#include <string>

namespace morvane {

// What a folder scan reports, from its own threads, one call at a time and in the walk's order.
// Calls are made while the scan holds its own lock: they should be quick (store, post, print).
class ScanListener {
public:
  virtual ~ScanListener() = default;
  // A file of a chosen type is taken up: `examined` counts it, `found` the files found before.
  virtual void fileExamined(int64_t /*examined*/, int64_t /*found*/, const std::string& /*path*/) {}
  // A file holds the text: its row (RecordType 3, the first matching line); counts include it.
  virtual void fileFound(const FileDataRecord& /*row*/, int64_t /*examined*/, int64_t /*found*/) {}
  // The walk is over: finished, stopped, or the program is ending. Always the last call.
  virtual void scanEnded(int64_t /*examined*/, int64_t /*found*/) {}
};

}  // namespace morvane
