/*
 * Lets one process at a time hold a data folder. acquire opens the lock file, takes a non-blocking
 * exclusive flock, and on success writes its own pid and program name into the file. A refused
 * process reads that text back to name the holder.
 */
#include "base/DataFolderLock.h"

#include "base/FileIO.h"
#include "base/Text.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace morvane {

bool DataFolderLock::acquire(const std::string& program, std::string* error) {
  if (fd_ >= 0) return true;
  // O_CLOEXEC keeps child processes from inheriting the descriptor and, with it, the lock.
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = errnoText("cannot open the lock file " + path_);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    if (error && !busy) *error = errnoText("cannot lock " + path_);
    if (error && busy) {
      std::string holder;
      readWholeFile(path_, holder);
      holder = std::string(trimmed(holder));
      // The holder text splits at its first blank into pid and program. Text without a blank is
      // reported as another process.
      const size_t blank = holder.find(' ');
      *error = "the index in " + path_.substr(0, path_.rfind('/') + 1) + " is being written by " +
               (blank == std::string::npos
                    ? std::string("another process")
                    : holder.substr(blank + 1) + " (pid " + holder.substr(0, blank) + ")");
    }
    ::close(fd);
    return false;
  }
  const std::string me = std::to_string(::getpid()) + " " + program + "\n";
  // Who holds it is information for others; the lock itself is the flock.
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, me.data(), me.size(), 0);
  fd_ = fd;
  return true;
}

void DataFolderLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing releases the flock
  fd_ = -1;
}

std::string runningProgramName() {
  std::string comm;
  if (!readWholeFile("/proc/self/comm", comm)) return "a Morvane program";
  return std::string(trimmed(comm));
}

}  // namespace morvane
