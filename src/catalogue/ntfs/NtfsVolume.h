#pragma once

#include "catalogue/ntfs/NtfsRecord.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace morvane {

// The geometry an NTFS boot sector gives. Trusts nothing: values outside what NTFS allows make
// the sector unusable.
struct NtfsBootSector {
  uint32_t bytesPerSector = 0;
  uint32_t bytesPerCluster = 0;
  uint32_t bytesPerRecord = 0;
  uint64_t mftCluster = 0;
};
std::optional<NtfsBootSector> parseNtfsBootSector(std::span<const uint8_t> sector);

// An opened NTFS volume (block device or image file) and its master file table's layout.
class NtfsVolume {
public:
  NtfsVolume() = default;
  NtfsVolume(const NtfsVolume&) = delete;
  NtfsVolume& operator=(const NtfsVolume&) = delete;
  ~NtfsVolume();

  // Opens the device and reads the boot sector, the $MFT record, its data runs and its bitmap.
  bool open(const std::string& device, std::string* error);

  uint64_t recordCount() const { return recordCount_; }
  uint32_t recordSize() const { return boot_.bytesPerRecord; }
  uint32_t sectorSize() const { return boot_.bytesPerSector; }
  // Whether the $MFT bitmap marks the record in use.
  bool inUse(uint64_t record) const;
  // Reads `count` consecutive records from `first` into out (count * recordSize bytes), with
  // large reads along the data runs. Sparse parts read as zeros.
  bool readRecords(uint64_t first, uint64_t count, std::vector<uint8_t>& out) const;

private:
  bool readBytes(uint64_t offset, size_t length, uint8_t* out) const;
  bool readAttributeData(const std::vector<DataRun>& runs, uint64_t from, size_t length,
                         uint8_t* out) const;

  int fd_ = -1;
  NtfsBootSector boot_;
  std::vector<DataRun> mftRuns_;
  std::vector<uint8_t> bitmap_;
  uint64_t recordCount_ = 0;
};

}  // namespace morvane
