/*
 * Opens an NTFS volume read-only and learns where its master file table lives. open validates the
 * boot sector, reads the $MFT's own record at the cluster the boot sector names, decodes that
 * record's $DATA runs into mftRuns_ and a record count, and loads the $BITMAP into bitmap_. After
 * open succeeds, readRecords maps record numbers to byte offsets through mftRuns_ and inUse
 * consults bitmap_. All reads use pread, so no file position is shared between calls.
 */
#include "catalogue/ntfs/NtfsVolume.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace morvane {
namespace {

bool powerOfTwo(uint64_t v) { return v && !(v & (v - 1)); }

constexpr uint32_t kMftData = 0x80;
constexpr uint32_t kMftBitmap = 0xB0;

}  // namespace

std::optional<NtfsBootSector> parseNtfsBootSector(std::span<const uint8_t> s) {
  // The OEM name sits at offset 3 and the 55 AA signature ends the 512-byte sector.
  if (s.size() < 512 || std::memcmp(s.data() + 3, "NTFS    ", 8) != 0 || s[510] != 0x55 ||
      s[511] != 0xAA)
    return std::nullopt;
  NtfsBootSector b;
  b.bytesPerSector = uint32_t(s[11]) | uint32_t(s[12]) << 8;
  if (!powerOfTwo(b.bytesPerSector) || b.bytesPerSector < 256 || b.bytesPerSector > 4096)
    return std::nullopt;
  uint8_t spc = s[13];
  // Values up to 128 are the count itself; 244 to 255 mean 2^(256 - spc), so 244 gives 4096;
  // anything in between gives 0, which powerOfTwo rejects.
  uint64_t sectorsPerCluster = spc <= 128 ? spc : (spc >= 244 ? uint64_t(1) << (256 - spc) : 0);
  if (!powerOfTwo(sectorsPerCluster)) return std::nullopt;
  uint64_t cluster = sectorsPerCluster * b.bytesPerSector;
  // Capping the cluster at 2 MiB keeps bytesPerCluster within a uint32_t.
  if (cluster > (uint64_t(1) << 21)) return std::nullopt;
  b.bytesPerCluster = uint32_t(cluster);
  std::memcpy(&b.mftCluster, s.data() + 48, 8);
  auto perRecord = static_cast<int8_t>(s[64]);
  // A positive byte counts clusters per record; a negative one means 2^-n bytes, so -10 gives
  // 1024. 0 gives 1 and -31 or lower gives 0, and the checks below reject both.
  uint64_t record = perRecord > 0 ? uint64_t(perRecord) * cluster
                                  : (perRecord > -31 ? uint64_t(1) << -perRecord : 0);
  if (!powerOfTwo(record) || record < 256 || record > 65536 || record % b.bytesPerSector)
    return std::nullopt;
  b.bytesPerRecord = uint32_t(record);
  // Keeps mftCluster * cluster at or below 2^48, so the $MFT record's byte offset in open cannot
  // overflow.
  if (b.mftCluster > (uint64_t(1) << 48) / cluster) return std::nullopt;
  return b;
}

NtfsVolume::~NtfsVolume() {
  if (fd_ >= 0) ::close(fd_);
}

// pread may return fewer bytes than asked, so the loop continues until all arrive; EINTR is
// retried, while an error or end of file (0) fails.
bool NtfsVolume::readBytes(uint64_t offset, size_t length, uint8_t* out) const {
  while (length) {
    ssize_t n = ::pread(fd_, out, length, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    offset += uint64_t(n);
    length -= size_t(n);
  }
  return true;
}

// Walks the runs while keeping runStart, the attribute offset of each run, and reads only the
// parts that overlap [from, from + length); sparse parts become zeros. Example: 4096-byte
// clusters, runs {2 at 100} and {3 at 500}, from 10000, length 4000: the first run ends at 8192,
// so 4000 bytes are read at 500 * 4096 + 1808. The result is true only when the runs covered every
// byte.
bool NtfsVolume::readAttributeData(const std::vector<DataRun>& runs, uint64_t from,
                                   size_t length, uint8_t* out) const {
  uint64_t cluster = boot_.bytesPerCluster;
  uint64_t runStart = 0;  // byte offset of the run within the attribute
  for (const auto& run : runs) {
    if (!length) break;
    uint64_t runBytes = run.clusters * cluster;
    if (from < runStart + runBytes) {
      uint64_t inRun = from - runStart;
      size_t take = size_t(std::min<uint64_t>(length, runBytes - inRun));
      if (!run.lcn) {
        std::memset(out, 0, take);
      } else if (!readBytes(uint64_t(*run.lcn) * cluster + inRun, take, out)) {
        return false;
      }
      out += take;
      from += take;
      length -= take;
    }
    runStart += runBytes;
  }
  return length == 0;
}

bool NtfsVolume::open(const std::string& device, std::string* error) {
  auto failed = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // fd_ is set before the checks, so on any later failure the destructor still closes it.
  fd_ = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return failed(device + ": " + std::strerror(errno));
  uint8_t sector[512];
  if (!readBytes(0, sizeof sector, sector)) return failed("cannot read the boot sector");
  auto boot = parseNtfsBootSector(sector);
  if (!boot) return failed("not an NTFS boot sector");
  boot_ = *boot;

  std::vector<uint8_t> record(boot_.bytesPerRecord);
  if (!readBytes(boot_.mftCluster * boot_.bytesPerCluster, record.size(), record.data()) ||
      !applyFixups(record, boot_.bytesPerSector) || std::memcmp(record.data(), "FILE", 4) != 0)
    return failed("the $MFT record cannot be read");
  const RawAttribute* data = nullptr;
  const RawAttribute* bitmap = nullptr;
  auto attributes = recordAttributes(record);
  for (const auto& a : attributes) {
    // data and bitmap point into `attributes`, so they are used only within open. Only a
    // non-resident $DATA starting at VCN 0 has runs that begin at record 0.
    if (a.type == kMftData && a.nonResident && a.firstVcn == 0 && !data) data = &a;
    if (a.type == kMftBitmap && !bitmap) bitmap = &a;
  }
  if (!data) return failed("the $MFT record holds no data runs");
  auto runs = decodeDataRuns(data->runs);
  if (!runs) return failed("the $MFT data runs are malformed");
  mftRuns_ = std::move(*runs);
  uint64_t mapped = 0;
  for (const auto& r : mftRuns_) mapped += r.clusters * boot_.bytesPerCluster;
  // Records beyond the runs of this record (an $MFT continued in extension records) are not
  // reached.
  uint64_t valid = std::min({data->dataSize, data->initializedSize, mapped});
  recordCount_ = valid / boot_.bytesPerRecord;

  if (bitmap) {
    // One bit per record, rounded up: 1000 records need 125 bytes and 1001 need 126.
    uint64_t need = (recordCount_ + 7) / 8;
    if (!bitmap->nonResident) {
      bitmap_.assign(bitmap->value.begin(),
                     bitmap->value.begin() + ptrdiff_t(std::min<uint64_t>(need, bitmap->value.size())));
    } else if (auto bitmapRuns = decodeDataRuns(bitmap->runs)) {
      // A failed read empties bitmap_, as malformed bitmap runs and a missing bitmap also leave
      // it, and inUse then treats every record as in use.
      bitmap_.resize(size_t(std::min(need, bitmap->dataSize)));
      if (!readAttributeData(*bitmapRuns, 0, bitmap_.size(), bitmap_.data())) bitmap_.clear();
    }
  }
  return true;
}

bool NtfsVolume::inUse(uint64_t record) const {
  if (bitmap_.empty()) return true;  // no bitmap: every record is looked at
  // A record past the end of a short bitmap counts as not in use.
  if (record / 8 >= bitmap_.size()) return false;
  return bitmap_[record / 8] & (1u << (record % 8));
}

bool NtfsVolume::readRecords(uint64_t first, uint64_t count, std::vector<uint8_t>& out) const {
  // Written so that first + count is never computed; the range must lie within recordCount_.
  if (first > recordCount_ || count > recordCount_ - first) return false;
  out.resize(size_t(count * boot_.bytesPerRecord));
  return readAttributeData(mftRuns_, first * boot_.bytesPerRecord, out.size(), out.data());
}

}  // namespace morvane
