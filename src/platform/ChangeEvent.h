#pragma once

#include <ctime>
#include <string>

namespace morvane {

// One file-system change below a watched root, as the notifiers deliver it.
struct ChangeEvent {
  enum class Kind {
    Created,        // a file (or, with folder set, a folder) appeared: made or moved in
    Deleted,        // it disappeared: removed or moved out
    Renamed,        // a file got a new name or folder: path -> path2
    Modified,       // a file was written and closed
    FolderRenamed,  // a folder got a new name or parent: path -> path2
    Overflow,       // the kernel or our queue dropped events: what is known may be stale
  };
  Kind kind = Kind::Created;
  std::string path;
  std::string path2;
  bool folder = false;
  std::time_t time = 0;  // when the event was read
};

const char* kindName(ChangeEvent::Kind kind);

}  // namespace morvane
