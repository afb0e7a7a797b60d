#pragma once

#include "base/FileIO.h"

#include <cstddef>
#include <string>
#include <vector>

namespace morvane::lan {

// One received file as the receive log keeps it.
struct ReceiveLogLine {
  std::string filename;
  std::string size;
  std::string ownerName;
  std::string GetTime;
  std::string savePath;
};

// The receive log "Log.txt" in the receive-log folder: one CR LF line per received file, its
// filename, size, ownerName, GetTime and savePath joined by "|", every blank written "#@" (and
// read back as a blank). The "File-Get Results" list is loaded from it at start.
class ReceiveLog {
public:
  // `folder` ends in "/" (DataFolders::getReceiveLogPath).
  explicit ReceiveLog(std::string folder) : folder_(std::move(folder)) {}

  std::string path() const { return folder_ + "Log.txt"; }

  // Appends one line, creating the file when missing; false (and why) when it cannot.
  bool append(const ReceiveLogLine& line, std::string* error = nullptr) const;
  // The first `limit` lines. A missing log is an empty history; one that cannot be read is a
  // failure (its status), never an empty one.
  FileRead load(std::vector<ReceiveLogLine>& lines, size_t limit) const;
  // Deletes the log ("Clear Results List"); false when it exists and cannot be removed.
  bool clear(std::string* error = nullptr) const;

  // One line's text without its line end, and back.
  static std::string formatLine(const ReceiveLogLine& line);
  static ReceiveLogLine parseLine(std::string_view text);

private:
  std::string folder_;
};

}  // namespace morvane::lan
