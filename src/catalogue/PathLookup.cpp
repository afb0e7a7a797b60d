/*
 * Maps (drive, parent, name) to the lowest matching file index or folder slot. build hashes every
 * named entry into a vector sorted by (hash, id): one file table for all drives and one folder
 * table for each drive. noteFile and noteFolder add later keys to a multimap and never remove old
 * ones. find collects the candidates with one hash from both places and lets the caller's match
 * test them against the live tables.
 */
#include "catalogue/PathLookup.h"

#include <algorithm>

namespace morvane {

uint32_t PathLookup::hashOf(int32_t drive, int32_t parent, std::string_view name) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  auto mix = [&h](unsigned char c) {
    h ^= c;
    h *= 1099511628211ull;
  };
  // Mixes the drive and parent in low byte first, then the name's bytes. The 64-bit FNV-1a hash is
  // then folded to 32 bits by xoring its two halves.
  for (int i = 0; i < 4; ++i) mix(static_cast<unsigned char>(uint32_t(drive) >> (8 * i)));
  for (int i = 0; i < 4; ++i) mix(static_cast<unsigned char>(uint32_t(parent) >> (8 * i)));
  for (char c : name) mix(static_cast<unsigned char>(c));
  return static_cast<uint32_t>(h ^ (h >> 32));
}

template <typename Match>
int64_t PathLookup::Table::find(uint32_t hash, Match&& match) const {
  int64_t best = -1;
  // Key{hash, 0} sorts before every key with that hash, so the scan starts at that hash's first
  // id.
  auto it = std::lower_bound(sorted.begin(), sorted.end(), Key{hash, 0});
  for (; it != sorted.end() && it->hash == hash; ++it)
    if (match(it->id)) {
      best = it->id;
      break;  // ids ascend within one hash
    }
  auto [b, e] = extra.equal_range(hash);
  for (; b != e; ++b)
    if ((best < 0 || b->second < best) && match(b->second)) best = b->second;
  return best;
}

void PathLookup::build(const CatalogueTables& t) {
  files_ = {};
  files_.sorted.reserve(t.FileInfoArr.size());
  for (size_t i = 0; i < t.FileInfoArr.size(); ++i) {
    const FileInfo& f = t.FileInfoArr[i];
    // Empty names are never indexed, so an empty slot cannot be found.
    if (f.fileName.length == 0) continue;
    files_.sorted.push_back({hashOf(f.DriverNum, f.ParentNUm, t.fileName(f)), uint32_t(i)});
  }
  std::sort(files_.sorted.begin(), files_.sorted.end());
  folders_.assign(t.DriveFolders.size(), {});
  for (size_t d = 0; d < t.DriveFolders.size(); ++d) {
    const auto& arr = t.DriveFolders[d].FolderArr;
    for (size_t n = 0; n < arr.size(); ++n) {
      if (arr[n].FolderName.length == 0) continue;
      folders_[d].sorted.push_back(
          {hashOf(int32_t(d), arr[n].ParentNUm, t.folderName(arr[n])), uint32_t(n)});
    }
    std::sort(folders_[d].sorted.begin(), folders_[d].sorted.end());
  }
}

void PathLookup::noteFile(const CatalogueTables& t, uint32_t index) {
  const FileInfo& f = t.FileInfoArr[index];
  // The entry's old key stays where it was, and it fails the match once the entry's name or parent
  // differs.
  files_.extra.emplace(hashOf(f.DriverNum, f.ParentNUm, t.fileName(f)), index);
}

void PathLookup::noteFolder(const CatalogueTables& t, int32_t drive, int32_t number) {
  if (folders_.size() <= size_t(drive)) folders_.resize(size_t(drive) + 1);
  const FolderInfo* slot = t.folder(drive, number);
  if (!slot) return;
  folders_[size_t(drive)].extra.emplace(hashOf(drive, slot->ParentNUm, t.folderName(*slot)),
                                        uint32_t(number));
}

int64_t PathLookup::findFile(const CatalogueTables& t, int32_t drive, int32_t parent,
                             std::string_view name) const {
  return files_.find(hashOf(drive, parent, name), [&](uint32_t i) {
    // Each candidate id is checked against the size of the file table as it is now.
    if (i >= t.FileInfoArr.size()) return false;
    const FileInfo& f = t.FileInfoArr[i];
    // Files of every drive share one table, so the drive is compared too; folder tables are kept
    // per drive, so they need no such check.
    return f.DriverNum == drive && f.ParentNUm == parent && f.fileName.length &&
           t.fileName(f) == name;
  });
}

int32_t PathLookup::findFolder(const CatalogueTables& t, int32_t drive, int32_t parent,
                               std::string_view name) const {
  // A drive outside the built tables gives -1, the same as no match.
  if (drive < 0 || size_t(drive) >= folders_.size()) return -1;
  return static_cast<int32_t>(
      folders_[size_t(drive)].find(hashOf(drive, parent, name), [&](uint32_t n) {
        const FolderInfo* slot = t.folder(drive, int32_t(n));
        return slot && slot->ParentNUm == parent && slot->FolderName.length &&
               t.folderName(*slot) == name;
      }));
}

}  // namespace morvane
