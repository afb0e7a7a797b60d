// The updates that keep the catalogue current after its load (members of Catalogue).
#include "catalogue/Catalogue.h"
#include "catalogue/FolderWalk.h"

#include <sys/stat.h>

#include <mutex>
#include <optional>

namespace morvane {
namespace {

constexpr size_t kFirstNewFolder = 16;

std::string_view lastComponent(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view folderOf(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

struct FileStat {
  int64_t size = 0;
  DosDateTime time = 0;
  bool isFolder = false;
};

std::optional<FileStat> statPath(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStat{S_ISDIR(st.st_mode) ? 0 : int64_t(st.st_size), dosDateTimeOf(st.st_mtime),
                  S_ISDIR(st.st_mode)};
}

}  // namespace

void Catalogue::ensureLookup() {
  if (lookupBuilt_) return;
  lookup_.build(tables_);
  lookupBuilt_ = true;
}

int32_t Catalogue::driveOf(const std::string& path) const {
  int32_t best = -1;
  size_t bestLength = 0;
  for (size_t d = 0; d < tables_.DriveLetters.size(); ++d) {
    const std::string& root = tables_.DriveLetters[d];
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
        root.size() > bestLength) {
      best = int32_t(d);
      bestLength = root.size();
    }
  }
  return best;
}

int32_t Catalogue::resolveFolder(int32_t d, std::string_view folder, bool create) {
  const std::string& root = tables_.DriveLetters[size_t(d)];
  // folder is the root without its final "/", or lies below it.
  if (folder.size() + 1 == root.size()) return kRootFolder;
  std::string_view rest = folder.substr(root.size());
  int32_t number = kRootFolder;
  bool walked = !driveIsNtfs_[size_t(d)];
  while (!rest.empty()) {
    auto slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty()) continue;
    int32_t next = lookup_.findFolder(tables_, d, number, part);
    if (next < 0) {
      // A folder made during the run: entered when it exists, unless the walk would skip it.
      if (!create || (walked && skipRule_.skips(part))) return -1;
      std::string full(folder.substr(0, size_t(part.data() + part.size() - folder.data())));
      auto st = statPath(full);
      if (!st || !st->isFolder) return -1;
      auto& arr = tables_.DriveFolders[size_t(d)].FolderArr;
      // New numbers stay clear of the root (5) and of NTFS's system records (below 16), whose
      // contents must keep their dropped paths.
      if (arr.size() < kFirstNewFolder) arr.resize(kFirstNewFolder);
      FolderInfo slot;
      slot.FolderName = tables_.names.add(part);
      slot.ParentNUm = number;
      slot.DriverNum = d;
      slot.AlteredTime = st->time;
      next = int32_t(arr.size());
      arr.push_back(slot);
      noteFolder(d, next);
    }
    number = next;
  }
  return number;
}

int64_t Catalogue::findFile(const std::string& path) {
  int32_t d = driveOf(path);
  if (d < 0) return -1;
  int32_t parent = resolveFolder(d, folderOf(path), false);
  if (parent < 0) return -1;
  return lookup_.findFile(tables_, d, parent, lastComponent(path));
}

bool Catalogue::CatalogueAddFile(const std::string& path) {
  if (!loaded() || lastComponent(path).empty()) return false;
  // File system calls happen before the lock is taken.
  auto st = statPath(path);
  std::unique_lock lock(lock_);
  ensureLookup();
  int32_t d = driveOf(path);
  if (d < 0) return false;
  // A file reported twice (made during the load, or created over an existing one) keeps one
  // entry, brought up to date.
  int64_t existing = findFile(path);
  if (existing >= 0) {
    FileInfo& f = tables_.FileInfoArr[size_t(existing)];
    if (st) f.setSize(st->size);
    f.AlteredTime = nowDosDateTime();
    noteChanges(1);
    return true;
  }
  // Folders missing from the catalogue are looked at on disk under the lock; that happens only
  // for the first file of a new folder.
  int32_t parent = resolveFolder(d, folderOf(path), true);
  if (parent < 0) return false;
  FileInfo f;
  f.fileName = tables_.names.add(lastComponent(path));
  f.DriverNum = d;
  f.ParentNUm = parent;
  f.setSize(st ? st->size : 0);
  f.AlteredTime = nowDosDateTime();
  tables_.FileInfoArr.push_back(f);
  noteFile(uint32_t(tables_.FileInfoArr.size() - 1));
  noteChanges(1);
  return true;
}

bool Catalogue::CatalogueDeleteFile(const std::string& path) {
  if (!loaded()) return false;
  std::unique_lock lock(lock_);
  ensureLookup();
  int64_t i = findFile(path);
  if (i < 0) return false;
  tables_.FileInfoArr[size_t(i)].fileName = NameRef{};
  noteChanges(1);
  return true;
}

bool Catalogue::CatalogueRenameFile(const std::string& oldPath, const std::string& newPath) {
  if (!loaded() || lastComponent(newPath).empty()) return false;
  std::unique_lock lock(lock_);
  ensureLookup();
  int64_t i = findFile(oldPath);
  if (i < 0) {
    // Moved in from where the walk never looks (a skipped folder, the trash): a new file here.
    lock.unlock();
    return CatalogueAddFile(newPath);
  }
  // A rename over an existing file replaces it; the kernel reports no deletion for it.
  int64_t replaced = findFile(newPath);
  if (replaced >= 0 && replaced != i) tables_.FileInfoArr[size_t(replaced)].fileName = NameRef{};
  FileInfo& f = tables_.FileInfoArr[size_t(i)];
  // A move to another folder takes the new folder, so that the entry's path stays true.
  if (folderOf(oldPath) != folderOf(newPath)) {
    int32_t d = driveOf(newPath);
    if (d != f.DriverNum) return false;
    int32_t parent = resolveFolder(d, folderOf(newPath), true);
    if (parent < 0) {
      // Moved where the walk never looks (a skipped folder): it is no longer at its old path.
      f.fileName = NameRef{};
      noteChanges(1);
      return true;
    }
    f.ParentNUm = parent;
  }
  f.fileName = tables_.names.add(lastComponent(newPath));
  f.AlteredTime = nowDosDateTime();
  noteFile(uint32_t(i));
  noteChanges(1);
  return true;
}

bool Catalogue::CatalogueTouchFile(const std::string& path) {
  if (!loaded()) return false;
  auto st = statPath(path);
  std::unique_lock lock(lock_);
  ensureLookup();
  int64_t i = findFile(path);
  if (i < 0) return false;
  FileInfo& f = tables_.FileInfoArr[size_t(i)];
  f.AlteredTime = nowDosDateTime();
  // The size follows too: a size filter must not go by the length the file had at the load.
  if (st && !st->isFolder) f.setSize(st->size);
  noteChanges(1);
  return true;
}

bool Catalogue::CatalogueRenameFolder(const std::string& oldPath, const std::string& newPath) {
  if (!loaded() || lastComponent(newPath).empty()) return false;
  std::unique_lock lock(lock_);
  ensureLookup();
  int32_t d = driveOf(oldPath);
  if (d < 0) return false;
  int32_t number = resolveFolder(d, oldPath, false);
  if (number == kRootFolder) return false;
  if (number < 0) {
    // Moved in from where the walk never looks: it arrives with all it holds.
    lock.unlock();
    return CatalogueAddFolder(newPath);
  }
  if (folderOf(oldPath) != folderOf(newPath)) {
    if (driveOf(newPath) != d) return false;
    // A folder cannot move below itself; a parent inside it would make a loop.
    if (newPath.rfind(oldPath + "/", 0) == 0) return false;
    int32_t parent = resolveFolder(d, folderOf(newPath), true);
    if (parent < 0) {
      // Moved where the walk never looks: gone from its old path, its contents with it.
      tables_.DriveFolders[size_t(d)].FolderArr[size_t(number)].FolderName = NameRef{};
      noteChanges(1);
      return true;
    }
    tables_.DriveFolders[size_t(d)].FolderArr[size_t(number)].ParentNUm = parent;
  }
  // The new path may already hold a slot: an empty folder renamed over, or a folder entered for
  // a file whose event was read after this rename (fanotify names folders as they are when read).
  // Its entries move into the renamed folder, which takes its place. Rare, so a scan will do.
  int32_t replaced = resolveFolder(d, newPath, false);
  if (replaced >= 0 && replaced != number && replaced != kRootFolder) {
    for (size_t i = 0; i < tables_.FileInfoArr.size(); ++i) {
      FileInfo& f = tables_.FileInfoArr[i];
      if (f.DriverNum == d && f.ParentNUm == replaced && f.fileName.length) {
        f.ParentNUm = number;
        noteFile(uint32_t(i));
      }
    }
    auto& arr = tables_.DriveFolders[size_t(d)].FolderArr;
    for (size_t n = 0; n < arr.size(); ++n)
      if (arr[n].ParentNUm == replaced && arr[n].FolderName.length) {
        arr[n].ParentNUm = number;
        noteFolder(d, int32_t(n));
      }
    arr[size_t(replaced)].FolderName = NameRef{};
  }
  auto& slot = tables_.DriveFolders[size_t(d)].FolderArr[size_t(number)];
  slot.FolderName = tables_.names.add(lastComponent(newPath));
  slot.AlteredTime = nowDosDateTime();
  noteFolder(d, number);
  noteChanges(1);
  return true;
}

}  // namespace morvane

namespace morvane {

bool Catalogue::CatalogueDeleteFolder(const std::string& path) {
  if (!loaded()) return false;
  std::unique_lock lock(lock_);
  ensureLookup();
  int32_t d = driveOf(path);
  if (d < 0) return false;
  int32_t number = resolveFolder(d, path, false);
  if (number < 0 || number == kRootFolder) return false;
  // Entries below keep their parent numbers; their paths now end at an empty slot, which readers
  // drop, as they would a file whose folder is gone.
  tables_.DriveFolders[size_t(d)].FolderArr[size_t(number)].FolderName = NameRef{};
  noteChanges(1);
  return true;
}

bool Catalogue::applyChange(const ChangeEvent& e) {
  using Kind = ChangeEvent::Kind;
  switch (e.kind) {
    case Kind::Created: return e.folder ? CatalogueAddFolder(e.path) : CatalogueAddFile(e.path);
    case Kind::Deleted:
      return e.folder ? CatalogueDeleteFolder(e.path) : CatalogueDeleteFile(e.path);
    case Kind::Renamed: return CatalogueRenameFile(e.path, e.path2);
    case Kind::FolderRenamed: return CatalogueRenameFolder(e.path, e.path2);
    case Kind::Modified: return CatalogueTouchFile(e.path);
    case Kind::Overflow: return false;
  }
  return false;
}

}  // namespace morvane
