#pragma once

#include "base/DosDateTime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// Folder number of a drive's root folder; folders found by the folder walk are numbered from 6.
inline constexpr int32_t kRootFolder = 5;
inline constexpr int32_t kFirstWalkFolder = 6;

// What BuildFolderPath gives for a folder whose parent chain is broken (an empty slot, a number
// outside the table, a loop): a run of separators without a drive root, long enough that every
// reader drops it.
inline constexpr size_t kBrokenPathRun = 20;

// A name in the catalogue's arena. Its folded copy follows the name's bytes; foldedLength 0
// means the name is its own folded form. length 0 is an empty name (deleted file, empty slot).
struct NameRef {
  uint32_t offset = 0;
  uint16_t length = 0;
  uint16_t foldedLength = 0;
};

// Every name of the catalogue in one growing buffer, so that an entry costs no allocation.
class NameArena {
public:
  // Stores the name and, when folding changes it, its folded copy. A name longer than 65535
  // bytes, or one that would push the arena past 4 GiB, is stored empty.
  NameRef add(std::string_view name);
  std::string_view name(NameRef r) const { return {bytes_.data() + r.offset, r.length}; }
  std::string_view folded(NameRef r) const {
    return r.foldedLength ? std::string_view(bytes_.data() + r.offset + r.length, r.foldedLength)
                          : name(r);
  }
  const std::vector<char>& bytes() const { return bytes_; }
  void shrinkToFit() { bytes_.shrink_to_fit(); }

private:
  std::vector<char> bytes_;
};

// One file.
struct FileInfo {
  NameRef fileName;   // empty: a deleted file
  int32_t DriverNum = 0;
  int32_t ParentNUm = kRootFolder;
  uint32_t sizeLow = 0, sizeHigh = 0;  // split so that the record packs to 28 bytes
  DosDateTime AlteredTime = 0;

  int64_t size() const { return static_cast<int64_t>((uint64_t(sizeHigh) << 32) | sizeLow); }
  void setSize(int64_t s) {
    sizeLow = static_cast<uint32_t>(uint64_t(s));
    sizeHigh = static_cast<uint32_t>(uint64_t(s) >> 32);
  }
};

// One folder slot; an empty FolderName is an empty slot.
struct FolderInfo {
  NameRef FolderName;
  int32_t ParentNUm = 0;
  int32_t DriverNum = 0;
  DosDateTime AlteredTime = 0;
};

// One drive's folders, indexed by folder number.
struct FolderRecord {
  std::vector<FolderInfo> FolderArr;
};

// The name catalogue. Drive slot d has root DriveLetters[d] (a mount point ending in "/") and
// folders DriveFolders[d]. The number of drives is not capped.
struct CatalogueTables {
  std::vector<FileInfo> FileInfoArr;
  std::vector<FolderRecord> DriveFolders;
  std::vector<std::string> DriveLetters;
  NameArena names;

  size_t DriveCount() const { return DriveLetters.size(); }
  std::string_view fileName(const FileInfo& f) const { return names.name(f.fileName); }
  std::string_view folderName(const FolderInfo& f) const { return names.name(f.FolderName); }

  // The slot of folder f on drive d, or nullptr when f lies outside the table.
  const FolderInfo* folder(int32_t d, int32_t f) const;

  // Bytes held by the tables and names (capacity, not just size).
  size_t memoryBytes() const;
};

// Full path of folder f on drive d, ending with "/"; folder 5 is the drive root. Every folder
// name up to the root is joined, however deep. A chain that meets an empty slot, a number outside
// the table or itself gives kBrokenPathRun separators, which readers drop.
std::string BuildFolderPath(const CatalogueTables& t, int32_t f, int32_t d);

// Whether folder f's chain reaches drive d's root: the paths that BuildFolderPath builds whole.
bool folderReachesRoot(const CatalogueTables& t, int32_t f, int32_t d);

// True for a path that BuildFolderPath gave for a broken chain.
bool isBrokenPath(std::string_view path);

// Calls fn(path, file) for each named file entry whose folder chain is whole, in table order,
// building each folder's path once for the files that follow it; fn returns false to stop.
template <class Fn>
void forEachFilePath(const CatalogueTables& t, Fn&& fn) {
  int32_t lastDrive = -1, lastParent = -1;
  std::string folder;
  for (const FileInfo& f : t.FileInfoArr) {
    if (f.fileName.length == 0) continue;
    if (f.DriverNum != lastDrive || f.ParentNUm != lastParent) {
      folder = BuildFolderPath(t, f.ParentNUm, f.DriverNum);
      lastDrive = f.DriverNum;
      lastParent = f.ParentNUm;
    }
    if (isBrokenPath(folder)) continue;
    if (!fn(folder + std::string(t.fileName(f)), f)) return;
  }
}

// Full path of a file entry and of a folder slot.
std::string filePath(const CatalogueTables& t, const FileInfo& f);
std::string folderPath(const CatalogueTables& t, int32_t d, int32_t f);

}  // namespace morvane
