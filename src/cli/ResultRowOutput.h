#pragma once

#include "base/FileDataRecord.h"

#include <string>

namespace morvane::cli {

// One result row on standard output: tab-separated (RecordType, path, size, DOS date, word
// text) or, with --json, one JSON object. A remote row names the peer that answered: "peer"
// in JSON, a leading column in text.
void printRow(const FileDataRecord& row, bool json, const std::string* peer = nullptr);

}  // namespace morvane::cli
