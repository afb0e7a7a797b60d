/*
 * Writes and reads whole files with POSIX calls. A new file is written in full, flushed and
 * closed, and is removed if any of these steps fails. The atomic form writes such a file under a
 * unique temporary name, renames it over the target, then flushes the folder. Reads fill the
 * caller's string and report read, missing or failed, emptying the string on failure.
 */
#include "base/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace morvane {
namespace {

// write may accept fewer bytes than asked, so the rest is written in a loop; a call interrupted by
// a signal is retried.
bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// "/a/b" gives "/a", "/b" gives "/" and "b" gives ".".
std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void setError(std::string* error, const std::string& what) {
  if (error) *error = errnoText(what);
}

// Written and flushed; on failure the file is removed and errno kept for the message.
bool writeNewFile(const std::string& path, std::string_view content, std::string* error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    setError(error, "cannot create " + path);
    return false;
  }
  bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
  // The message is taken here, before close or unlink can overwrite errno.
  if (!ok) setError(error, "cannot write " + path);
  // A close error counts only when all else succeeded, so the first failure's message is kept.
  if (::close(fd) != 0 && ok) {
    setError(error, "cannot write " + path);
    ok = false;
  }
  if (!ok) ::unlink(path.c_str());
  return ok;
}

}  // namespace

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

bool writeFileDurably(const std::string& path, std::string_view content, std::string* error) {
  return writeNewFile(path, content, error);
}

bool writeFileAtomically(const std::string& path, std::string_view content, std::string* error) {
  static std::atomic<unsigned> counter{0};
  // The process id and a counter make the temporary name unique across processes and threads, for
  // example "Setting.ini.tmp1234.0".
  const std::string temp = path + ".tmp" + std::to_string(::getpid()) + "." +
                           std::to_string(counter.fetch_add(1));
  if (!writeNewFile(temp, content, error)) return false;
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    setError(error, "cannot replace " + path);
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable; a failure here does not undo the write.
  int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileRead readFileContent(const std::string& path, std::string& out) {
  out.clear();
  FileRead result;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file is Missing; any other open failure, such as no permission, is Failed.
    result.status = errno == ENOENT ? FileRead::Status::Missing : FileRead::Status::Failed;
    result.error = errnoText("cannot open " + path);
    return result;
  }
  try {
    struct stat st {};
    // The size only guides the reservation; the loop reads until read returns 0.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        result.error = errnoText("cannot read " + path);
        break;
      }
      if (n == 0) {
        result.status = FileRead::Status::Read;
        break;
      }
      out.append(buffer, static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    result.error = "cannot read " + path + ": out of memory";
  }
  ::close(fd);
  if (!result.read()) {
    out.clear();
    out.shrink_to_fit();
  }
  return result;
}

bool readWholeFile(const std::string& path, std::string& out) { return readFileContent(path, out).read(); }

}  // namespace morvane
