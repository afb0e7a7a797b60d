#pragma once

#include <atomic>

namespace morvane {

// The flags every subsystem reads: each written by one side and polled by the others.
struct RunState {
  std::atomic<bool> ProgramRunning{false};
  std::atomic<bool> SearchRunning{false};
  std::atomic<bool> IndexLoaded{false};
  std::atomic<bool> CatalogueLoaded{false};
  std::atomic<bool> IndexCheckDone{false};
  std::atomic<bool> ChangeMonitoringOn{false};
  std::atomic<bool> DirectSearchRunning{false};
};

}  // namespace morvane
