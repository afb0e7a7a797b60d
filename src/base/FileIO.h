#pragma once

#include <string>
#include <string_view>

namespace morvane {

// Replaces `path` with `content` so that a reader (or the next start after a crash) sees
// either the old file or the new one, never a truncated one: the text goes to a temporary file
// in the same folder, is flushed to disk, and is renamed over the old file. Returns false on
// any failure, leaving the old file as it was; `error` (when given) then says why.
bool writeFileAtomically(const std::string& path, std::string_view content, std::string* error = nullptr);

// Writes `content` to a new file `path` (replacing one left there) and flushes it to disk,
// without the rename: for files that are only ever read once a later step declares them whole.
bool writeFileDurably(const std::string& path, std::string_view content, std::string* error = nullptr);

// True when `path` names a regular file (links followed); false when it cannot be examined.
bool isRegularFile(const std::string& path);
// True when `path` names a folder (links followed); false when it cannot be examined.
bool isFolder(const std::string& path);

// What reading a whole file gave: the file was read to its end, there is no such file, or it
// exists and could not be read (no permission, I/O error, out of memory): a failed read is
// never "missing" or "empty".
struct FileRead {
  enum class Status { Read, Missing, Failed } status = Status::Failed;
  std::string error;  // why it failed, for the user and the debug log
  bool read() const { return status == Status::Read; }
  bool missing() const { return status == Status::Missing; }
  bool failed() const { return status == Status::Failed; }
};

// The whole file into `out` (emptied first); a read that stops short is a failure.
FileRead readFileContent(const std::string& path, std::string& out);

// Whole file as bytes; false when it is missing or could not be read to its end.
bool readWholeFile(const std::string& path, std::string& out);

// "<what>: <reason>" from errno.
std::string errnoText(const std::string& what);

}  // namespace morvane
