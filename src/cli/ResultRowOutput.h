#pragma once

#include "base/FileDataRecord.h"

namespace morvane::cli {

// One result row on standard output: tab-separated (RecordType, path, size, DOS date, word
// text) or, with --json, one JSON object.
void printRow(const FileDataRecord& row, bool json);

}  // namespace morvane::cli
