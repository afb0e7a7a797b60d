#pragma once

#include "base/RunState.h"
#include "changes/ChangeRecord.h"
#include "index/IndexCheck.h"
#include "index/IndexSaver.h"
#include "index/IndexScope.h"
#include "index/WordIndex.h"
#include "platform/ChangeQueue.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace morvane {

class Catalogue;

// What the maintenance reports: the activity lights (lightOn 1 = idle) and each record once it
// is applied to both halves. Called on the monitor thread.
class MonitorListener {
public:
  virtual ~MonitorListener() = default;
  virtual void setLight(int, int) {}
  virtual void changeApplied(const TRec&) {}
  // Events were lost; the index is being checked against the disk again.
  virtual void rescanning() {}
};

struct ChangeMonitorDeps {
  WordIndex& index;
  RunState& state;            // ProgramRunning, ChangeMonitoringOn, IndexLoaded
  Catalogue* catalogue;       // the catalogue half; may be null
  IndexSaver& saver;          // writes the index, coalesced
  std::function<IndexScope()> scope;
  std::function<std::string(const std::string&)> readFile;
  const std::atomic<bool>& indexingRunning;
  std::vector<std::string> ownFolders;
  // After lost events: brings the index up to date with the disk, reading again the files
  // written after `since` (a DOS date-time; -1: every file).
  std::function<void(int32_t since)> rescan;
};

// The types a user may add one by one (the types content extraction reads).
inline constexpr const char* kReadableFileTypes = ".txt|.doc|.docx|.xls|.pdf|.ppt|.html|.eml|.pas|.java|.rtf";
bool isReadableFileType(const std::string& path);

// True when files below `folder` are ones the index takes in: it lies inside a scope folder and
// under no folder the catalogue's walk skips.
bool scopeCovers(const IndexScope& scope, const std::string& folder);

// The outcome of adding one chosen file.
enum class AddOneResult { Added, AlreadyIndexed, NotPossible };

// Keeps the catalogue and the word index current from file changes: each report is filtered
// into a change record, and each record is applied first to the catalogue and then to the
// index, one at a time in arrival order, on the monitor thread.
//
// Paths are compared exactly (Linux file systems tell "Docs" from "docs").
class ChangeMonitor {
public:
  explicit ChangeMonitor(ChangeMonitorDeps deps);
  ChangeMonitor(const ChangeMonitor&) = delete;
  ChangeMonitor& operator=(const ChangeMonitor&) = delete;
  ~ChangeMonitor();

  void setListener(MonitorListener* listener) { listener_ = listener; }

  // Starts the monitor thread on `queue` (filled by a notifier); it runs until stop() or until
  // ProgramRunning is cleared. Records still queued then are not applied.
  void start(ChangeQueue& queue);
  void stop();

  // One report, filtered and applied on the calling thread (the monitor thread's step).
  void handle(const ChangeEvent& e);
  // One record: skipped when its path is empty or holds "~" or "$".
  void apply(const TRec& r);

  void DeleteAFile(const std::string& path);
  void AddAFile(const std::string& path);
  void RenameAFile(const std::string& oldPath, const std::string& newPath);
  void ModifyAFile(const std::string& FilePath);

  // A file the user chose: added without a scope or type test unless the index holds it.
  AddOneResult AddOneFileToIndex(const std::string& path);

  ChangeFilter& filter() { return filter_; }
  size_t applied() const { return applied_.load(); }

private:
  IndexUpdateContext context();
  FileNumber indexed(const std::string& path) const;
  void light(int n, bool busy);
  // The index half of AddAFile: a file in scope entered, or read again when listed.
  void addToIndex(const std::string& path);
  // Every file in scope below a folder that arrived, entered as if each were reported.
  void addFolderToIndex(const std::string& folder);
  void renameFolderInIndex(const std::string& oldFolder, const std::string& newFolder);
  void removeFolderFromIndex(const std::string& folder);
  void run(std::stop_token stop, ChangeQueue& queue);

  ChangeMonitorDeps deps_;
  ChangeFilter filter_;
  MonitorListener* listener_ = nullptr;
  std::atomic<size_t> applied_{0};
  std::time_t lastHandled_ = 0;  // monitor thread only
  std::jthread thread_;
};

}  // namespace morvane
