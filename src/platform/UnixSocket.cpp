/*
 * Gives one user's programs a local stream socket to talk over. userRuntimeFolder finds a folder
 * only this user can reach, and listenUnix and connectUnix open the two ends, each checking that
 * the other runs as this user. sendFrame and receiveFrame then move length-prefixed messages.
 * Every socket is nonblocking, so each wait goes through poll with a steady-clock deadline, and
 * SocketFd closes the descriptor on every early return.
 */
#include "platform/UnixSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace morvane {
namespace {

std::string errnoReason(const std::string& what) { return what + ": " + std::strerror(errno); }

// A folder of this user that no one else may enter: not a link, owned by us, no group or
// other bits.
bool privateFolder(const std::string& path, std::string* why) {
  // lstat, not stat, so a symbolic link to a folder is seen as a link and refused as not a folder.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    *why = errnoReason(path);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) *why = path + ": not a folder";
  else if (st.st_uid != ::geteuid()) *why = path + ": owned by another user";
  else if (st.st_mode & 077) *why = path + ": open to other users";
  else return true;
  return false;
}

bool fillAddress(const std::string& path, sockaddr_un& address, std::string* error) {
  address = {};
  address.sun_family = AF_UNIX;
  // The path needs room for its terminating NUL, so a path exactly as long as sun_path is refused;
  // the memcpy below copies that NUL too.
  if (path.size() >= sizeof(address.sun_path)) {
    if (error) *error = path + ": path too long for a local socket";
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A nonblocking local socket and the address of `path` for it.
SocketFd localSocket(const std::string& path, sockaddr_un& address, std::string* error) {
  if (!fillAddress(path, address, error)) return {};
  SocketFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid() && error) *error = errnoReason("socket");
  return fd;
}

int msLeft(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // A passed deadline gives 0, so poll only checks readiness; the wait is capped at 2^30 ms so
  // that it fits an int.
  return left.count() < 0 ? 0 : static_cast<int>(std::min<int64_t>(left.count(), 1 << 30));
}

// Waits until fd is ready for `events` or the deadline passes.
bool waitFor(int fd, short events, Deadline deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, msLeft(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    // An interrupted poll is retried with only the time that is left, not the full wait.
    if (errno != EINTR) return false;
  }
}

}  // namespace

std::string userRuntimeFolder(std::string* error) {
  std::string why;
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && xdg[0] == '/') {
    std::string folder(xdg);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (privateFolder(folder, &why)) return folder;
  }
  const std::string fallback = "/tmp/morvane-" + std::to_string(::geteuid());
  // An existing folder is accepted here and checked below, so a link or another user's folder
  // planted at that name is refused.
  if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = errnoReason(fallback);
    return {};
  }
  if (!privateFolder(fallback, &why)) {
    if (error) *error = why;
    return {};
  }
  return fallback;
}

SocketFd& SocketFd::operator=(SocketFd&& o) noexcept {
  // Closes what this one held before taking over the other's descriptor; moving an object into
  // itself changes nothing.
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.release();
  }
  return *this;
}

SocketFd::~SocketFd() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<uid_t> peerUid(int fd) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) return std::nullopt;
  return cred.uid;
}

SocketFd listenUnix(const std::string& path, std::string* error) {
  sockaddr_un address;
  if (!fillAddress(path, address, error)) return {};
  {
    std::string why;
    bool missing = false;
    // A 500 ms probe: if something answers, the path belongs to a live program and is left alone;
    // if not, the rename below replaces the stale file.
    if (connectUnix(path, std::chrono::milliseconds(500), &why, &missing).valid()) {
      if (error) *error = path + ": another program already answers there";
      return {};
    }
  }
  // Bound under a passing name, made 0600, then renamed: the socket is never reachable with
  // looser permissions, and no process-wide umask is touched.
  const std::string staging = path + ".new" + std::to_string(::getpid());
  sockaddr_un stagingAddress;
  SocketFd fd = localSocket(staging, stagingAddress, error);
  if (!fd.valid()) return {};
  ::unlink(staging.c_str());
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&stagingAddress), sizeof stagingAddress) != 0 ||
      ::chmod(staging.c_str(), 0600) != 0 || ::listen(fd.get(), 64) != 0 ||
      ::rename(staging.c_str(), path.c_str()) != 0) {
    // On any failed step the staging file is removed, and the socket is closed when fd goes out of
    // scope.
    if (error) *error = errnoReason(path);
    ::unlink(staging.c_str());
    return {};
  }
  return fd;
}

SocketFd connectUnix(const std::string& path, std::chrono::milliseconds timeout, std::string* error, bool* missing) {
  if (missing) *missing = false;
  sockaddr_un address;
  SocketFd fd = localSocket(path, address, error);
  if (!fd.valid()) return {};
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // A full backlog: the listener is busy; wait as long as we may.
    if (errno != EAGAIN && errno != EINPROGRESS) {
      // missing tells the caller that no listener is there (no file, or a file nobody accepts on),
      // as opposed to some other error.
      if (missing) *missing = errno == ENOENT || errno == ECONNREFUSED;
      if (error) *error = errnoReason(path);
      return {};
    }
    if (!waitFor(fd.get(), POLLOUT, std::chrono::steady_clock::now() + timeout)) {
      if (error) *error = path + ": no answer";
      return {};
    }
    int soError = 0;
    socklen_t length = sizeof soError;
    // Becoming writable after a nonblocking connect only means the connect finished; SO_ERROR says
    // whether it succeeded.
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &soError, &length) != 0 || soError != 0) {
      errno = soError;
      if (error) *error = errnoReason(path);
      return {};
    }
  }
  const auto uid = peerUid(fd.get());
  // A peer whose user id cannot be read is refused like one of another user.
  if (!uid || *uid != ::geteuid()) {
    if (error) *error = path + ": the program listening there runs as another user";
    return {};
  }
  return fd;
}

bool sendFrame(int fd, std::string_view payload, Deadline deadline) {
  if (payload.size() > UINT32_MAX) return false;
  const uint32_t length = static_cast<uint32_t>(payload.size());
  char head[4];
  std::memcpy(head, &length, 4);
  std::string_view parts[2] = {std::string_view(head, 4), payload};
  for (std::string_view part : parts) {
    while (!part.empty()) {
      // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising SIGPIPE;
      // after a partial send the rest of the part goes out on the next pass.
      const ssize_t n = ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
      if (n > 0) {
        part.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!waitFor(fd, POLLOUT, deadline)) return false;
      } else {
        // A zero return or any other error fails the whole frame, though the peer may already hold
        // part of it.
        return false;
      }
    }
  }
  return true;
}

bool receiveFrame(int fd, std::string& payload, size_t maxBytes, Deadline deadline, std::string* error) {
  auto fill = [&](char* into, size_t size) {
    size_t got = 0;
    while (got < size) {
      const ssize_t n = ::recv(fd, into + got, size - got, 0);
      if (n > 0) {
        got += static_cast<size_t>(n);
      } else if (n == 0) {
        if (error) *error = "the connection was closed";
        return false;
      } else if (errno == EINTR) {
        continue;
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!waitFor(fd, POLLIN, deadline)) {
          if (error) *error = "no answer in time";
          return false;
        }
      } else {
        if (error) *error = std::strerror(errno);
        return false;
      }
    }
    return true;
  };
  char head[4];
  if (!fill(head, 4)) return false;
  uint32_t length = 0;
  std::memcpy(&length, head, 4);
  // The bound is checked before resizing, so a header of 5000 with maxBytes 1024 fails without
  // allocating anything.
  if (length > maxBytes) {
    if (error) *error = "a message of " + std::to_string(length) + " bytes is larger than allowed";
    return false;
  }
  payload.resize(length);
  // A length of 0 yields an empty payload and true.
  return fill(payload.data(), length);
}

}  // namespace morvane
