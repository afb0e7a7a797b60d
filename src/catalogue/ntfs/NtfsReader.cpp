#include "catalogue/ntfs/NtfsReader.h"

#include "catalogue/ntfs/NtfsRecord.h"
#include "catalogue/ntfs/NtfsTime.h"
#include "catalogue/ntfs/NtfsVolume.h"

#include <limits>

namespace morvane {
namespace {

// Records below this number are the volume's own files and the root folder.
constexpr uint64_t kFirstUserRecord = 16;
// Records read per call: large sequential reads, a few MB of buffer.
constexpr uint64_t kRecordsPerRead = 4096;

}  // namespace

bool ReadNtfsVolume(DriveLoad& load, const std::string& device, std::string* error) {
  NtfsVolume volume;
  if (!volume.open(device, error)) return false;
  uint64_t total = std::min<uint64_t>(volume.recordCount(),
                                      uint64_t(std::numeric_limits<int32_t>::max()) - 100);
  auto& folders = load.folders().FolderArr;
  DosDateTime loadTime = nowDosDateTime();
  std::vector<uint8_t> chunk;
  const uint32_t size = volume.recordSize();
  // From the highest record down, in chunks read front to back.
  for (uint64_t end = total; end > 0;) {
    uint64_t first = end > kRecordsPerRead ? end - kRecordsPerRead : 0;
    if (load.stopping()) return true;
    if (!volume.readRecords(first, end - first, chunk)) break;  // the rest of the volume is lost
    for (uint64_t n = end; n-- > first;) {
      if (n < kFirstUserRecord) break;
      if (!volume.inUse(n)) continue;
      std::span<uint8_t> record(chunk.data() + (n - first) * size, size);
      if (!applyFixups(record, volume.sectorSize())) continue;
      auto info = ReadFileRecord(record);
      if (!info || !info->inUse || info->baseRecord != 0) continue;
      std::string name =
          info->hasFileName && !info->name.empty() ? utf8Of(info->name) : unnamedRecordName(n);
      int32_t parent = info->hasFileName ? int32_t(info->parent) : 5;
      DosDateTime time = ntfsDosDateTime(info->lastWrite, loadTime);
      if (info->isFolder) {
        if (folders.size() < n + 1) folders.resize(size_t(n) + 100);
        FolderInfo& slot = folders[size_t(n)];
        slot.FolderName = load.tables.names.add(name);
        slot.ParentNUm = parent;
        slot.DriverNum = load.drive;
        slot.AlteredTime = time;
      } else {
        load.appendFile(name, parent, info->size, time);
      }
    }
    end = first;
  }
  return true;
}

}  // namespace morvane
