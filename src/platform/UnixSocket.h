#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// Local sockets for one user's programs to talk to each other (the query socket).
//
// Safety: the socket lives in a folder only this user can reach, the socket file itself is
// 0600, and both ends check the other's user id (SO_PEERCRED); a peer of another user is
// refused. Every read and write has a deadline and every message a size bound, so a silent
// or slow peer costs only its own connection.

// The user's private runtime folder: $XDG_RUNTIME_DIR when it is an absolute folder owned by
// this user and closed to others; otherwise "/tmp/morvane-<uid>", made 0700 when missing and
// refused when it is not a real folder of this user (a link, another owner). Ends without
// "/"; empty with the reason in *error when none can be had.
std::string userRuntimeFolder(std::string* error);

// A file descriptor closed when it goes.
class SocketFd {
public:
  SocketFd() = default;
  explicit SocketFd(int fd) : fd_(fd) {}
  SocketFd(SocketFd&& o) noexcept : fd_(o.release()) {}
  SocketFd& operator=(SocketFd&& o) noexcept;
  ~SocketFd();
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

private:
  int fd_ = -1;
};

// Listens at `path` (nonblocking; the file made 0600 before it takes its name). A socket
// file left by a program that ended is replaced; one that a live program answers on is not
// (error says so). Invalid with the reason in *error on failure.
SocketFd listenUnix(const std::string& path, std::string* error);

// Connects to `path` and checks that the listener runs as this user. Invalid with the reason
// in *error (missing: *missing set) on failure.
SocketFd connectUnix(const std::string& path, std::chrono::milliseconds timeout, std::string* error,
                     bool* missing = nullptr);

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> peerUid(int fd);

using Deadline = std::chrono::steady_clock::time_point;

// One message: a 4-byte little-endian length, then that many bytes. False on a closed or
// failed connection, on the deadline, or (receive) when the length exceeds `maxBytes`.
bool sendFrame(int fd, std::string_view payload, Deadline deadline);
bool receiveFrame(int fd, std::string& payload, size_t maxBytes, Deadline deadline, std::string* error = nullptr);

}  // namespace morvane
