#pragma once

#include "directsearch/ScanListener.h"
#include "directsearch/ScanRequest.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace morvane {

class ContentExtractor;
struct RunState;

// Content search without an index: walks the scope folders, reads every file of a chosen type
// (as ReadFileContent reads it) and reports each file that has a line holding the text, with
// that first line, in the walk's order.
//
// The walk goes depth first, each folder's entries in name order, a subfolder's files before
// the entries after it. Folders named with a leading "." or one of the skipped names
// (isSkippedFolderName) are not entered below a scope folder; a scope folder itself is always
// searched. Symbolic links are not followed, and a folder on a pseudo file system (proc, sysfs
// ...) reached from another one is not entered.
//
// One thread lists the folders while readers on every core read and search the files; what
// they find is put back in the walk's order before it is reported.
class FolderScan {
public:
  FolderScan(RunState& state, ContentExtractor& extractor);
  ~FolderScan();  // stops a running scan and waits for it
  FolderScan(const FolderScan&) = delete;
  FolderScan& operator=(const FolderScan&) = delete;

  // Starts a scan on its own thread, once the previous one has ended. DirectSearchRunning is
  // set here and cleared when the walk ends; DirectSearchStop is cleared.
  void start(ScanRequest request, ScanListener& listener);
  // The same scan on the calling thread.
  void run(const ScanRequest& request, ScanListener& listener);
  // Sets DirectSearchStop: no further file is examined or reported.
  void stop() { DirectSearchStop = true; }
  // Waits for a scan started with start().
  void wait();

  // Readers besides the walk; 0 (the default) is one per core.
  void setReaders(unsigned readers) { readers_ = readers; }

private:
  class Pass;
  void runPass(const ScanRequest& request, ScanListener& listener);

  RunState& state_;
  ContentExtractor& extractor_;
  std::atomic<bool> DirectSearchStop{false};
  unsigned readers_ = 0;
  std::mutex startMutex_;
  std::jthread thread_;  // last: joined before the members it uses go
};

}  // namespace morvane
