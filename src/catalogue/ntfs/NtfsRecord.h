#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace morvane {

// Decoding of NTFS file records. Trusts nothing in the bytes: every offset and length is checked
// against the record before it is read, so a hostile record gives "no entry", never a read
// outside it.

// Applies the update-sequence fix-ups in place. False when the array does not fit in the record
// or a sector's last two bytes do not hold the sequence number (a torn or corrupt record).
bool applyFixups(std::span<uint8_t> record, uint32_t sectorSize);

// What the catalogue takes from one file record.
struct FileRecordInfo {
  uint64_t baseRecord = 0;  // nonzero: an extension record of that base record
  bool inUse = false;
  bool isFolder = false;
  bool hasFileName = false;
  std::u16string name;  // from the last $FILE_NAME that is not a DOS 8.3 name (else the DOS one)
  uint32_t parent = 5;  // from the last $FILE_NAME of any namespace
  int64_t size = 0;     // first $DATA; the $FILE_NAME size when there is none in this record
  uint64_t lastWrite = 0;  // $STANDARD_INFORMATION last-write FILETIME (UTC)
};

// nullopt when the record fails validation ("FILE" signature, first attribute below 1024).
std::optional<FileRecordInfo> ReadFileRecord(std::span<const uint8_t> record);

// One extent of a non-resident attribute: `clusters` clusters from `lcn` (sparse: no lcn).
struct DataRun {
  std::optional<int64_t> lcn;
  uint64_t clusters = 0;
};
// Decodes a mapping-pairs array; nullopt when it is malformed (a run past the end, a negative
// cluster number).
std::optional<std::vector<DataRun>> decodeDataRuns(std::span<const uint8_t> pairs);

// One attribute of a record as the volume reader needs it ($MFT's own $DATA and $BITMAP).
struct RawAttribute {
  uint32_t type = 0;
  bool nonResident = false;
  std::span<const uint8_t> value;  // resident value
  std::span<const uint8_t> runs;   // non-resident mapping pairs
  uint64_t dataSize = 0, initializedSize = 0;
  uint64_t firstVcn = 0;
};
// The attributes of a record, in order; stops at the end marker or at the first attribute that
// does not fit.
std::vector<RawAttribute> recordAttributes(std::span<const uint8_t> record);

// The catalogue's name of a record without $FILE_NAME: "\$### ID=<n> ###".
std::string unnamedRecordName(uint64_t recordNumber);

// UTF-8 of UTF-16 text; unpaired surrogates become U+FFFD.
std::string utf8Of(const std::u16string& text);

}  // namespace morvane
