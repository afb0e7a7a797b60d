#pragma once

#include "catalogue/CatalogueTables.h"
#include "catalogue/StoredChecksum.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class DataFolders;

// The stored catalogue, "Morvane/Catalogue.dat" in the data folder: the catalogue's entries as
// the walk (or the NTFS read) produced them, so that the next start is searchable before the
// drives are read again. The walk stays the truth: a loaded file is only a head start, and
// the drives are read again behind it.
//
// Layout (integers little-endian, no padding):
//   header, 72 bytes
//     0  magic "MVCATLG" 0x1A
//     8  u32 version (1)
//    12  u32 header size (72)
//    16  u32 drive count
//    20  u32 flags (0)
//    24  i64 saved at (seconds since 1970, UTC)
//    32  u64 folder slots, all drives together
//    40  u64 file entries
//    48  u64 body length in bytes
//    56  u64 checksum of the body (storedChecksum)
//    64  u64 checksum of bytes 0..63
//   body
//     per drive: u32 root length, the root (ends with "/"), u8 1 when read from the NTFS
//                device, u32 folder slot count
//     per drive, per folder slot in number order: u16 name length, the name, i32 parent,
//                u32 last-write DOS date-time (an empty slot has length 0)
//     per file: u16 name length (never 0: deleted files are not stored), the name, i32 drive,
//                i32 parent, i64 size, u32 last-write DOS date-time
//
// What a reader trusts: nothing. Every length is checked against the bytes that remain, every
// count and both checksums against the header, the drives against the ones asked for; a file
// failing any check is refused with the reason and never partly used. Parent numbers are not
// checked: the tables treat a chain that leaves the table as broken, as they do after a load.
// Deleted file entries are left out, so file indexes change across a save; folder numbers do
// not.

inline constexpr uint32_t kStoredCatalogueVersion = 1;

// "Morvane/Catalogue.dat" in the data folder.
std::string storedCataloguePath(const DataFolders& folders);
inline constexpr size_t kStoredCatalogueHeaderSize = 72;

struct StoredDrive {
  std::string root;
  bool ntfs = false;
};

// The stored form of `t` (drives described by `drives`, one per table drive).
std::string encodeStoredCatalogue(const CatalogueTables& t, const std::vector<StoredDrive>& drives,
                                  int64_t savedAt);

struct StoredCatalogueHeader {
  uint32_t version = 0;
  uint32_t driveCount = 0;
  int64_t savedAt = 0;
  uint64_t folders = 0, files = 0, bodyLength = 0;
};

// What reading the stored catalogue gave. Missing is only "no such file"; a file that exists
// and could not be read is Unreadable, one that was read and failed a check is Refused, each
// with the reason.
struct StoredCatalogueRead {
  enum class Status { Loaded, Missing, Unreadable, Refused } status = Status::Refused;
  std::string reason;
  StoredCatalogueHeader header;
  CatalogueTables tables;
  std::vector<StoredDrive> drives;
  bool loaded() const { return status == Status::Loaded; }
};

// Decodes `bytes`; `roots` (when not empty) are the drives the caller catalogues, which the
// file must cover exactly, in order.
StoredCatalogueRead decodeStoredCatalogue(std::string_view bytes, const std::vector<std::string>& roots);

// Reads the file at `path` (mapped, not copied) and decodes it.
StoredCatalogueRead readStoredCatalogue(const std::string& path, const std::vector<std::string>& roots);

// Only the header, checked (magic, version, size, header checksum), for status reports.
StoredCatalogueRead readStoredCatalogueHeader(const std::string& path);

}  // namespace morvane
