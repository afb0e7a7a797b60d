/*
 * Holds every catalogue name in one byte buffer and turns folder numbers into paths. A name is
 * appended once, followed by its folded copy only when folding changes it, and entries refer to it
 * by offset and lengths. A path is built by following parent numbers to the drive root through
 * walkChain, gathering names innermost first and joining them in reverse after the drive's root
 * string. folderReachesRoot uses the same walk without building a string. A broken chain yields a
 * run of separators, which isBrokenPath recognises.
 */
#include "catalogue/CatalogueTables.h"

#include "catalogue/NameFolding.h"

#include <limits>

namespace morvane {

NameRef NameArena::add(std::string_view name) {
  NameRef r;
  // A rejected name yields the default NameRef with length 0, which the tables treat as an empty
  // name.
  if (name.empty() || name.size() > std::numeric_limits<uint16_t>::max()) return r;
  std::string folded;
  // An already folded name leaves `folded` empty, so foldedLength is 0 and NameArena::folded
  // returns the name itself.
  bool same = isFolded(name);
  if (!same) folded = foldName(name);
  if (folded.size() > std::numeric_limits<uint16_t>::max()) return r;
  size_t need = bytes_.size() + name.size() + folded.size();
  // All checks come before any insert, so a rejected name leaves the arena unchanged. For example,
  // an arena of 4294967290 bytes plus a 10-byte name needs 4294967300, which is past the 32-bit
  // offset range.
  if (need > std::numeric_limits<uint32_t>::max()) return r;
  r.offset = static_cast<uint32_t>(bytes_.size());
  r.length = static_cast<uint16_t>(name.size());
  r.foldedLength = static_cast<uint16_t>(folded.size());
  // The folded bytes directly follow the name, which is where folded() looks: offset + length.
  bytes_.insert(bytes_.end(), name.begin(), name.end());
  bytes_.insert(bytes_.end(), folded.begin(), folded.end());
  return r;
}

const FolderInfo* CatalogueTables::folder(int32_t d, int32_t f) const {
  // Negative numbers are rejected before the casts, where they would wrap to huge indices.
  if (d < 0 || static_cast<size_t>(d) >= DriveFolders.size() || f < 0) return nullptr;
  const auto& arr = DriveFolders[static_cast<size_t>(d)].FolderArr;
  return static_cast<size_t>(f) < arr.size() ? &arr[static_cast<size_t>(f)] : nullptr;
}

size_t CatalogueTables::memoryBytes() const {
  // Capacity counts reserved but unused space as well.
  size_t n = FileInfoArr.capacity() * sizeof(FileInfo) + names.bytes().capacity();
  for (const auto& r : DriveFolders) n += r.FolderArr.capacity() * sizeof(FolderInfo);
  for (const auto& l : DriveLetters) n += l.capacity();
  return n;
}

namespace {

// Walks the chain of f up to the root; calls visit(slot) for each folder, innermost first.
// False when the chain is broken. A chain longer than the table has slots must repeat a slot.
template <typename Visit>
bool walkChain(const CatalogueTables& t, int32_t f, int32_t d, Visit&& visit) {
  if (d < 0 || static_cast<size_t>(d) >= t.DriveFolders.size()) return false;
  size_t limit = t.DriveFolders[static_cast<size_t>(d)].FolderArr.size();
  for (size_t steps = 0; f != kRootFolder; ++steps) {
    const FolderInfo* slot = t.folder(d, f);
    // Slots below the first walk folder are default-constructed with empty names, so a parent
    // pointing at one breaks the chain. The root slot is never looked up, because the loop ends on
    // kRootFolder first.
    if (!slot || slot->FolderName.length == 0 || steps >= limit) return false;
    visit(*slot);
    f = slot->ParentNUm;
  }
  return true;
}

}  // namespace

std::string BuildFolderPath(const CatalogueTables& t, int32_t f, int32_t d) {
  std::vector<std::string_view> parts;
  size_t total = 0;
  bool whole = walkChain(t, f, d, [&](const FolderInfo& slot) {
    parts.push_back(t.folderName(slot));
    // The +1 is the '/' that follows each name, so the single reserve below covers the whole path.
    total += parts.back().size() + 1;
  });
  if (!whole) return std::string(kBrokenPathRun, '/');
  const std::string& root = t.DriveLetters[static_cast<size_t>(d)];
  std::string path;
  path.reserve(root.size() + total);
  path += root;
  // Reversing puts the outermost folder first. For example, folder 7 "b" with parent 6 "a" with
  // parent 5 on root "/mnt/" gives "/mnt/a/b/".
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    path += *it;
    path += '/';
  }
  return path;
}

bool folderReachesRoot(const CatalogueTables& t, int32_t f, int32_t d) {
  return walkChain(t, f, d, [](const FolderInfo&) {});
}

bool isBrokenPath(std::string_view path) {
  // Matching half the run also recognises a broken prefix with a file or folder name appended, as
  // filePath and folderPath produce.
  return path.find(std::string(kBrokenPathRun / 2, '/')) != std::string_view::npos;
}

std::string filePath(const CatalogueTables& t, const FileInfo& f) {
  std::string p = BuildFolderPath(t, f.ParentNUm, f.DriverNum);
  p += t.fileName(f);
  return p;
}

std::string folderPath(const CatalogueTables& t, int32_t d, int32_t f) {
  const FolderInfo* slot = t.folder(d, f);
  if (!slot) return std::string(kBrokenPathRun, '/');
  // The parent's path ends with '/', and the slot's own name is appended without one. Slot 7 "b"
  // under 6 "a" gives "/mnt/a/b".
  std::string p = BuildFolderPath(t, slot->ParentNUm, d);
  p += t.folderName(*slot);
  return p;
}

}  // namespace morvane
