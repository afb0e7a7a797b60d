#pragma once

#include "base/RunState.h"
#include "index/IndexScope.h"
#include "index/WordIndex.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace morvane {

class DebugLog;
class SettingsFile;

// One catalogue file as the start-up check sees it.
struct FileListTempRecord {
  std::string filePath;
  int64_t size1 = 0;
  int32_t modified = 0;  // last write, DOS date-time
};

// What the index updates need from outside, passed in so that each piece can be replaced:
// the text of a file (content extraction), its size and date, and the flags that stop work.
struct IndexUpdateContext {
  WordIndex& index;
  RunState& state;                       // ProgramRunning ends work; IndexCheckDone is set
  const std::atomic<bool>& indexingRunning;  // a build has started: the check gives way
  std::function<std::string(const std::string& path)> readFile;
  std::function<FileIndexInfoRecord(const std::string& path)> statFile;  // default: stat()
  // Diagnostic lines of the check; empty: none are written.
  std::function<void(const std::string&)> checkLog;
  // The program's own folders: the check's creation pass adds nothing inside them.
  std::vector<std::string> ownFolders = {};

  void log(const std::string& line) const {
    if (checkLog) checkLog(line);
  }
};

// Appends `path` to the file list under the next number, with its size and date, and enters
// each distinct word of its text under that number, all in one change: the text is read
// first. A file that cannot be read enters no word. Returns the new number.
FileNumber AddFileToIndex(const IndexUpdateContext& ctx, const std::string& path);

// Reads file n again: its number leaves the lines of words the text no longer holds (a line
// left without files becomes an empty line) and joins the lines of words it now holds.
// False when ProgramRunning was cleared before the update was complete.
bool UpdateFileInIndex(const IndexUpdateContext& ctx, FileNumber n);

// UpdateFileInIndex for each number in order, scanning the buckets once per group of files
// instead of once per file. False when ProgramRunning was cleared before all were done.
bool UpdateFilesInIndex(const IndexUpdateContext& ctx, const std::vector<FileNumber>& numbers);

struct CheckResult {
  enum class Status { NothingToCheck, Completed, EndedEarly } status = Status::NothingToCheck;
  size_t checkListFiles = 0;
  size_t removed = 0;   // marked "@@@"
  size_t modified = 0;  // read again
  size_t added = 0;     // new files
};

// Calls take(entry) for each catalogue file in catalogue order; stops when take returns false.
// The source takes the catalogue's lock around each entry itself and never holds it while
// calling take, so the check never holds two locks.
using CatalogueFiles = std::function<void(const std::function<bool(const FileListTempRecord&)>& take)>;

// Brings the loaded index up to date with the catalogue after the program was not running:
// files that no longer exist become "@@@" (a file outside the scope, which the user added
// himself, stays while it exists), files written after `exitTime` (the DOS
// date-time of the last exit; -1 when unknown, so every file counts as written) are read
// again, and new files in scope are added (by the builder's selection rule). Sets IndexCheckDone once every indexed file has its
// size and date. `writeIndex` is called once at the end of a complete check; a check that ends
// early (program end, a build starting) writes nothing.
//
// Does nothing when the index is not loaded, the file list is empty or a build runs.
// Takes IndexLock itself; the caller holds no lock.
CheckResult CheckIndex(const IndexUpdateContext& ctx, const CatalogueFiles& catalogue,
                       const IndexScope& scope, int32_t exitTime,
                       const std::function<void()>& writeIndex);
CheckResult CheckIndex(const IndexUpdateContext& ctx, const std::vector<FileListTempRecord>& catalogue,
                       const IndexScope& scope, int32_t exitTime,
                       const std::function<void()>& writeIndex);

// "ExitTime" from the settings: the DOS date-time of the last exit; -1 when it is missing or
// not a number.
int32_t readExitTime(const SettingsFile& settings);

// A check-log sink writing to the debug log in debug builds and nowhere in release builds.
std::function<void(const std::string&)> debugBuildCheckLog(DebugLog& log);

}  // namespace morvane
