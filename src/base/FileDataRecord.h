#pragma once

#include "base/DosDateTime.h"

#include <cstdint>
#include <string>

namespace morvane {

enum RecordTypes : int32_t {
  kFolderNameRow = 0,
  kFileNameRow = 1,
  kContentRow = 2,
  kPhraseRow = 3,  // a content row whose file holds the whole query as a phrase
};

// One result row.
struct FileDataRecord {
  std::string filePath;
  std::string WordStr;      // matched index words; empty for name rows
  int64_t Size1 = -1;       // bytes; -1 = no size recorded; 0 for folders
  DosDateTime FileDate1 = -1;  // -1 = no date recorded
  int32_t RecordType = kFileNameRow;

  bool operator==(const FileDataRecord&) const = default;
};

}  // namespace morvane
