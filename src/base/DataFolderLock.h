#pragma once

#include <string>

namespace morvane {

// One writer per data folder: an exclusive flock on a lock file, held from acquire() until
// release() or the end of the process (a killed writer releases it with its last descriptor).
// The holder writes "<pid> <program>" into the file so that a refused writer can say who holds
// it. Readers never take it.
class DataFolderLock {
public:
  explicit DataFolderLock(std::string path) : path_(std::move(path)) {}
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  ~DataFolderLock() { release(); }

  const std::string& path() const { return path_; }
  // Takes the lock without waiting. False when another process (or another lock object on the
  // same file) holds it, or the file cannot be opened; *error then says which process holds it
  // or why it failed. Taking a lock already held by this object succeeds.
  bool acquire(const std::string& program, std::string* error);
  void release();
  bool held() const { return fd_ >= 0; }

private:
  std::string path_;
  int fd_ = -1;
};

// The short name of the running program, for lock files and messages.
std::string runningProgramName();

}  // namespace morvane
