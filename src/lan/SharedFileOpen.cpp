#include "lan/SharedFileOpen.h"

#include "lan/ShareTest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace morvane::lan {
namespace {

std::string canonicalFolder(const std::string& folder) {
  if (folder.empty() || folder.front() != '/') return {};
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

std::string descriptorPath(int fd) {
  char buffer[PATH_MAX + 1];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(link.c_str(), buffer, PATH_MAX);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace

SharedFile openSharedFile(const std::string& path, const std::vector<std::string>& folders) {
  SharedFile file;
  if (path.empty() || path.front() != '/') {
    file.error = "not an absolute path";
    return file;
  }
  // O_NONBLOCK: a FIFO planted in a shared folder must not hang the open; O_NOCTTY: a terminal
  // device must not become ours. Either is refused below as not a regular file.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) {
    file.error = "cannot open";
    return file;
  }
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    file.error = "not a regular file";
    return file;
  }
  std::string real = descriptorPath(fd.get());
  bool inside = false;
  if (!real.empty() && real.front() == '/')
    for (const auto& folder : folders) {
      std::string realFolder = canonicalFolder(folder);
      if (!realFolder.empty() && isInsideFolder(real, realFolder)) {
        inside = true;
        break;
      }
    }
  if (!inside) {
    file.error = "not inside a shared folder";
    return file;
  }
  // Reads block from here on; the descriptor was opened non-blocking only for the open.
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  file.fd = std::move(fd);
  file.size = static_cast<uint64_t>(st.st_size);
  file.realPath = std::move(real);
  return file;
}

}  // namespace morvane::lan
