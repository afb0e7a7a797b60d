#pragma once

#include "platform/ChangeEvent.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace morvane {

// One change to apply to the catalogue and the index.
struct TRec {
  int32_t changeType = 0;  // 1 deleted, 2 created, 3 name changed, 4 modified
  std::string path;        // for a rename: the old path
  std::string path2;       // the new path of a rename
  std::time_t dateTime = 0;
  bool operator==(const TRec&) const = default;
};

// What a notifier report comes to after filtering.
struct FilteredChange {
  enum class Action { Drop, Queue, RenameFolder, DeleteFolder, CreateFolder, Rescan } action =
      Action::Drop;
  TRec record;  // for Queue; path/path2 also for the folder actions
};

// Turns notifier reports into change records as the shell reports were turned into them:
// reports for the program's own folders and for the trash are dropped (a move into them is a
// deletion, a move out of them a creation), a report identical to the one before it (kind and
// paths) is dropped, and an update is queued only for a file that exists. Not thread-safe: one
// consumer feeds it.
class ChangeFilter {
public:
  explicit ChangeFilter(std::vector<std::string> ownFolders) : ownFolders_(std::move(ownFolders)) {}

  FilteredChange WMSHNOTIFY(const ChangeEvent& e);
  const std::string& LastChangeEvent() const { return last_; }

  // True for paths in the program's own folders, "RECYCLER" or a freedesktop trash.
  bool ignoredPath(const std::string& path) const;

private:
  bool repeated(const std::string& identity);
  // A rename between an ignored path and a watched one, as the deletion or creation it is.
  ChangeEvent acrossTheBoundary(const ChangeEvent& e) const;

  std::vector<std::string> ownFolders_;
  std::string last_;
};

// The first file (not a folder) of `folder`, in directory order, whose last write lies less
// than 10 DOS date-time units before `now` (a later one counts too). Its path, or nullopt.
std::optional<std::string> FindRecentlyModifiedFile(const std::string& folder, int32_t now);

}  // namespace morvane
