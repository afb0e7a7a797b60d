#pragma once

#include <mutex>
#include <string>

namespace morvane {

// "DebugLog.txt": diagnostics, one CR LF line each. Safe from any thread; a write that fails
// (disk full, file not writable) is dropped without disturbing the caller.
class DebugLog {
public:
  explicit DebugLog(std::string path);

  const std::string& path() const { return path_; }

  // Replaces the whole log by "[<date> <time>] program start".
  void start();
  // Appends "[<time>]  <text>"; starts the log first when the file does not exist.
  void write(const std::string& text);

private:
  void startLocked();

  std::string path_;
  std::mutex mutex_;
};

}  // namespace morvane
