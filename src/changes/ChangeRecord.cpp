/*
 * Turns notifier reports into change records: an overflow becomes a rescan and clears the repeat
 * memory, a rename across the ignored-path boundary becomes a deletion or creation, and ignored
 * paths and exact repeats are dropped. The one shared state, last_, is read by repeated() and
 * overwritten by the modify case.
 */
#include "changes/ChangeRecord.h"

#include "base/DosDateTime.h"
#include "base/FileIO.h"

#include <dirent.h>
#include <sys/stat.h>

namespace morvane {

// An empty entry is skipped because every path starts with it; the second test also matches the
// own folder itself when it is written without the trailing slash that the entry carries.
bool ChangeFilter::ignoredPath(const std::string& path) const {
  for (const auto& own : ownFolders_)
    if (!own.empty() && (path.starts_with(own) || path + "/" == own)) return true;
  return path.find("RECYCLER") != std::string::npos || path.find("/.Trash-") != std::string::npos ||
         path.find("/Trash/files/") != std::string::npos ||
         path.find("/Trash/info/") != std::string::npos;
}

bool ChangeFilter::repeated(const std::string& identity) {
  if (identity == last_) return true;
  last_ = identity;
  return false;
}

ChangeEvent ChangeFilter::acrossTheBoundary(const ChangeEvent& e) const {
  using Kind = ChangeEvent::Kind;
  if (e.kind != Kind::Renamed && e.kind != Kind::FolderRenamed) return e;
  const bool from = ignoredPath(e.path), to = ignoredPath(e.path2);
  if (from == to) return e;
  // A move into the trash (or the program's folders) takes the file out of view, and a restore
  // brings it back: a deletion and a creation, not a rename.
  ChangeEvent out = e;
  // Example: a move from /home/u/a.txt to /home/u/.local/share/Trash/files/a.txt has only `to`
  // set, so it becomes Deleted of /home/u/a.txt; a restore has only `from` set and becomes Created
  // of the restored path.
  out.kind = to ? Kind::Deleted : Kind::Created;
  if (from) out.path = e.path2;
  out.path2.clear();
  return out;
}

FilteredChange ChangeFilter::WMSHNOTIFY(const ChangeEvent& reported) {
  using Kind = ChangeEvent::Kind;
  using Action = FilteredChange::Action;
  FilteredChange out;
  if (reported.kind == Kind::Overflow) {
    last_.clear();
    out.action = Action::Rescan;
    return out;
  }
  const ChangeEvent e = acrossTheBoundary(reported);
  // Tested after the rewrite, so a move into the trash keeps its watched old path and survives,
  // and a restore now carries its watched new path.
  if (ignoredPath(e.path)) return out;
  out.record.path = e.path;
  out.record.dateTime = e.time;
  switch (e.kind) {
    case Kind::Renamed:
      if (repeated("rename\n" + e.path + "\n" + e.path2)) return out;
      out.record.changeType = 3;
      out.record.path2 = e.path2;
      out.action = Action::Queue;
      return out;
    case Kind::Created:
      if (repeated("create\n" + e.path)) return out;
      out.record.changeType = 2;
      out.action = e.folder ? Action::CreateFolder : Action::Queue;
      return out;
    case Kind::Deleted:
      if (repeated("delete\n" + e.path)) return out;
      out.record.changeType = 1;
      out.action = e.folder ? Action::DeleteFolder : Action::Queue;
      return out;
    case Kind::Modified: {
      std::string file = e.path;
      if (e.folder) {
        auto recent = FindRecentlyModifiedFile(e.path, nowDosDateTime());
        if (!recent) return out;
        file = *recent;
      } else if (!isRegularFile(file)) {
        return out;
      }
      // The bare path never equals a tagged identity such as "create\n…", so modifications are
      // never dropped as repeats and each one resets the memory for the report after it.
      last_ = file;
      out.record.changeType = 4;
      out.record.path = file;
      out.action = Action::Queue;
      return out;
    }
    case Kind::FolderRenamed:
      if (repeated("folder rename\n" + e.path + "\n" + e.path2)) return out;
      out.record.path2 = e.path2;
      out.action = Action::RenameFolder;
      return out;
    case Kind::Overflow: break;
  }
  return out;
}

std::optional<std::string> FindRecentlyModifiedFile(const std::string& folder, int32_t now) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
  std::optional<std::string> found;
  while (const dirent* d = ::readdir(dir)) {
    const std::string path = prefix + d->d_name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    const int32_t t = dosDateTimeOf(st.st_mtime);
    // A write time later than `now` gives a negative difference and so matches too; the first
    // match in readdir order wins, not the newest.
    if (int64_t(now) - t < 10) {
      found = path;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace morvane
