// Reading folders and drives again after the load (members of Catalogue): a folder that arrives
// whole, and a drive whose change reports were lost.
#include "base/DebugLog.h"
#include "base/PathText.h"
#include "catalogue/Catalogue.h"
#include "catalogue/FolderWalk.h"
#include "catalogue/ntfs/NtfsReader.h"

#include <mutex>

namespace morvane {
namespace {

constexpr size_t kFirstNewFolder = 16;

}  // namespace

void Catalogue::mergeFound(int32_t d, int32_t folder, const CatalogueTables& found, bool fromDevice,
                           Seen* seen) {
  auto& arr = tables_.DriveFolders[size_t(d)].FolderArr;
  const auto& walked = found.DriveFolders[0].FolderArr;
  // Found folder number -> ours; -1 unknown yet, -2 none (no chain to the found root).
  std::vector<int32_t> ours(walked.size(), -1);
  if (size_t(kRootFolder) < ours.size()) ours[kRootFolder] = folder;
  // NTFS system records (below 16) stay out, as their contents stay out of a load.
  auto valid = [&](int32_t n) {
    return n >= 0 && size_t(n) < walked.size() &&
           (!fromDevice || n == kRootFolder || size_t(n) >= kFirstNewFolder);
  };
  std::vector<int32_t> chain;
  for (size_t start = 0; start < walked.size(); ++start) {
    if (ours[start] != -1) continue;
    if (!valid(int32_t(start))) {
      ours[start] = -2;
      continue;
    }
    // An NTFS read may number a folder before its parent: follow the chain up to a known folder.
    chain.clear();
    int32_t n = int32_t(start);
    while (valid(n) && ours[size_t(n)] == -1 && walked[size_t(n)].FolderName.length &&
           chain.size() < walked.size()) {
      chain.push_back(n);
      n = walked[size_t(n)].ParentNUm;
    }
    int32_t parent = valid(n) && ours[size_t(n)] >= 0 ? ours[size_t(n)] : -2;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (parent >= 0) {
        const FolderInfo& w = walked[size_t(*it)];
        std::string_view name = found.folderName(w);
        int32_t mine = lookup_.findFolder(tables_, d, parent, name);
        if (mine < 0) {
          if (arr.size() < kFirstNewFolder) arr.resize(kFirstNewFolder);
          FolderInfo slot;
          slot.FolderName = tables_.names.add(name);
          slot.ParentNUm = parent;
          slot.DriverNum = d;
          slot.AlteredTime = w.AlteredTime;
          mine = int32_t(arr.size());
          arr.push_back(slot);
          noteFolder(d, mine);
        } else {
          arr[size_t(mine)].AlteredTime = w.AlteredTime;
        }
        if (seen) {
          if (seen->folders.size() <= size_t(mine)) seen->folders.resize(size_t(mine) + 1);
          seen->folders[size_t(mine)] = true;
        }
        parent = mine;
      }
      ours[size_t(*it)] = parent;
    }
    if (chain.empty()) ours[start] = -2;
  }
  for (const FileInfo& f : found.FileInfoArr) {
    if (!f.fileName.length || !valid(f.ParentNUm) || ours[size_t(f.ParentNUm)] < 0) continue;
    const int32_t parent = ours[size_t(f.ParentNUm)];
    std::string_view name = found.fileName(f);
    int64_t mine = lookup_.findFile(tables_, d, parent, name);
    if (mine >= 0) {
      FileInfo& entry = tables_.FileInfoArr[size_t(mine)];
      entry.setSize(f.size());
      entry.AlteredTime = f.AlteredTime;
    } else {
      FileInfo entry = f;
      entry.fileName = tables_.names.add(name);
      entry.DriverNum = d;
      entry.ParentNUm = parent;
      tables_.FileInfoArr.push_back(entry);
      mine = int64_t(tables_.FileInfoArr.size() - 1);
      noteFile(uint32_t(mine));
    }
    if (seen) {
      if (seen->files.size() <= size_t(mine)) seen->files.resize(size_t(mine) + 1);
      seen->files[size_t(mine)] = true;
    }
  }
}

bool Catalogue::CatalogueAddFolder(const std::string& path) {
  if (!loaded() || path.empty() || path.back() == '/') return false;
  // Its contents are read before the lock is taken; readers wait only for the merge. Like the
  // other updates it runs whole, whatever ProgramRunning says.
  CatalogueTables found;
  found.DriveLetters.push_back(path + "/");
  found.DriveFolders.emplace_back();
  DriveLoad load{found, 0, 0, {}, {}, {}, &skipRule_};
  ScanFolderTree(load, path + "/", kRootFolder);
  std::unique_lock lock(lock_);
  ensureLookup();
  int32_t d = driveOf(path);
  if (d < 0) return false;
  int32_t number = resolveFolder(d, path, true);
  if (number < 0) return false;
  mergeFound(d, number, found, false, nullptr);
  noteChanges(1);
  return true;
}

void Catalogue::rereadDrive(int32_t d) {
  const DriveMount& drive = drives_[size_t(d)];
  CatalogueTables found;
  found.DriveLetters.push_back(drive.root);
  found.DriveFolders.emplace_back();
  // A whole drive may take long: program exit ends it, and a read cut short changes nothing.
  DriveLoad load{found, 0, 0, {}, [this] { return !state_.ProgramRunning; }, {}, &skipRule_};
  bool read = false;
  if (driveIsNtfs_[size_t(d)]) {
    std::string error;
    read = ReadNtfsVolume(load, drive.ntfsDevice, &error);
    if (!read && log_) log_->write("NTFS read of " + drive.ntfsDevice + " failed: " + error);
  }
  if (!read) ScanFolderTree(load, drive.root, kRootFolder);
  if (load.stopping()) return;
  std::unique_lock lock(lock_);
  ensureLookup();
  Seen seen;
  auto& arr = tables_.DriveFolders[size_t(d)].FolderArr;
  // New entries are appended: what the tables grow by is what the disk added.
  uint64_t differences = tables_.FileInfoArr.size() + arr.size();
  mergeFound(d, kRootFolder, found, read, &seen);
  differences = tables_.FileInfoArr.size() + arr.size() - differences;
  seen.files.resize(tables_.FileInfoArr.size());
  for (size_t i = 0; i < tables_.FileInfoArr.size(); ++i) {
    FileInfo& f = tables_.FileInfoArr[i];
    if (f.DriverNum == d && f.fileName.length && !seen.files[i]) {
      f.fileName = NameRef{};
      ++differences;
    }
  }
  seen.folders.resize(arr.size());
  // An NTFS drive's system records (below 16) are not merged, so they stay as loaded.
  const size_t first = driveIsNtfs_[size_t(d)] ? kFirstNewFolder : 0;
  for (size_t n = first; n < arr.size(); ++n)
    if (int32_t(n) != kRootFolder && arr[n].FolderName.length && !seen.folders[n]) {
      arr[n].FolderName = NameRef{};
      ++differences;
    }
  if (differences) noteChanges(differences);
}

bool Catalogue::rereadDrives(const std::string& path) {
  if (!loaded()) return false;
  int32_t only = -1;
  if (!path.empty()) {
    std::shared_lock lock(lock_);
    // driveOf takes a path below a root; the root itself is one too here.
    only = driveOf(withTrailingSlash(path) + ".");
    if (only < 0) return false;
  }
  for (size_t d = 0; d < drives_.size() && state_.ProgramRunning; ++d)
    if (only < 0 || only == int32_t(d)) rereadDrive(int32_t(d));
  return true;
}

}  // namespace morvane
