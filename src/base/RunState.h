#pragma once

#include <atomic>

namespace morvane {

// The flags every subsystem reads: each written by one side and polled by the others.
struct RunState {
  std::atomic<bool> ProgramRunning{false};
  std::atomic<bool> SearchRunning{false};
  // Which searches the worker runs; all clear until the search mode is first applied.
  std::atomic<bool> ContentSearchOn{false};
  std::atomic<bool> FileNameSearchOn{false};
  std::atomic<bool> FolderNameSearchOn{false};
  std::atomic<bool> IndexLoaded{false};
  std::atomic<bool> CatalogueLoaded{false};
  std::atomic<bool> IndexCheckDone{false};
  std::atomic<bool> ChangeMonitoringOn{false};
  std::atomic<bool> DirectSearchRunning{false};
};

}  // namespace morvane
