/*
 * Receives one file over TCP after asking its owner to send it. fetch is serialized by
 * fetchMutex_. It starts the listener on first use, records that a connection is expected from the
 * owner's IPv4 address, sends the request and waits. The acceptor thread hands the matching
 * connection over through delivered_ and arrived_ and closes all others. receive then reads a
 * "[SendFile]" header line, writes exactly FileSize bytes into an exclusive ".part" file and
 * renames it into place. Every blocking step wakes at least every kPollSlice to check the cancel
 * flag and its time limits.
 */
#include "lan/FileReceiver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace morvane::lan {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How often a blocked step looks at the cancel flag.
constexpr auto kPollSlice = 200ms;
// The minimum gap between progress callbacks, so a fast transfer does not flood listeners.
constexpr auto kProgressInterval = 100ms;

// The poll time-out up to deadline, capped at one slice: with 1.5 s left it gives 200. Once the
// deadline has passed it gives 0, so poll returns at once and the caller's deadline check fires.
int sliceMillis(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left <= 0ms) return 0;
  return static_cast<int>(std::min<std::chrono::milliseconds>(left, kPollSlice).count());
}

// Loops over partial writes and retries on EINTR. A zero-length write or any other error returns
// false with errno set.
bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Moves the finished ".part" file to its name: the plain name, or "name (2).ext" and so on
// when that is taken (never replacing a file), or over an earlier copy when `replace`.
bool placeFile(const std::string& part, const std::string& folder, const std::string& name,
               bool replace, std::string& saved, std::string& error) {
  // A plain rename overwrites an existing file of that name.
  if (replace) {
    saved = folder + name;
    if (::rename(part.c_str(), saved.c_str()) == 0) return true;
    error = std::string("cannot rename the received file: ") + std::strerror(errno);
    return false;
  }
  // RENAME_NOREPLACE fails with EEXIST instead of overwriting, so a taken name moves on to the
  // next number, up to 9999.
  for (int n = 1; n < 10000; ++n) {
    saved = folder + numberedName(name, n);
    if (::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, saved.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) continue;
    // EINVAL or ENOSYS means the flag is unsupported and the hard-link path is tried. Any other
    // error stops the search.
    if (errno != EINVAL && errno != ENOSYS) break;
    // A file system without RENAME_NOREPLACE: a hard link is just as exclusive.
    if (::link(part.c_str(), saved.c_str()) == 0) {
      ::unlink(part.c_str());
      return true;
    }
    if (errno != EEXIST) break;
  }
  // Reached when every number is taken or another error occurred. errno comes from the last
  // failing call.
  error = std::string("cannot name the received file: ") + std::strerror(errno);
  return false;
}

// Creates the ".part" file for `name` in `folder` that no one else has.
UniqueFd createPart(const std::string& folder, const std::string& name, std::string& part) {
  // O_EXCL makes creation fail on an existing name, so two fetches never share a .part file, and
  // O_NOFOLLOW refuses a symbolic link at that name. Only EEXIST moves on. Any other error returns
  // the empty descriptor with errno set for the caller's message.
  for (int n = 1; n < 10000; ++n) {
    part = folder + numberedName(name, n) + ".part";
    UniqueFd fd(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (fd || errno != EEXIST) return fd;
  }
  return {};
}

}  // namespace

FileReceiver::~FileReceiver() { stop(); }

bool FileReceiver::listen(std::string* error) {
  std::lock_guard lock(mutex_);
  // The socket is kept across fetches, so later calls return here at once.
  if (listenFd_ >= 0) return true;
  UniqueFd sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  int one = 1;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(options_.port);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  // SO_REUSEADDR lets the port be bound again while earlier connections linger in TIME_WAIT.
  if (!sock || ::setsockopt(sock.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      ::bind(sock.get(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
      ::listen(sock.get(), 16) != 0) {
    if (error) *error = "cannot listen on TCP port " + std::to_string(options_.port) + ": " + std::strerror(errno);
    return false;
  }
  // The eventfd only wakes the acceptor out of its poll, which has no time-out, when stop runs.
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  listenFd_ = sock.release();
  acceptor_ = std::jthread([this](std::stop_token stop) { acceptLoop(stop); });
  return true;
}

void FileReceiver::stop() {
  if (acceptor_.joinable()) {
    acceptor_.request_stop();
    uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    acceptor_.join();
  }
  // Descriptors are closed only after the acceptor has joined, so it never polls a closed one.
  std::lock_guard lock(mutex_);
  if (listenFd_ >= 0) ::close(listenFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (delivered_ >= 0) ::close(delivered_);
  listenFd_ = wakeFd_ = delivered_ = -1;
}

void FileReceiver::acceptLoop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    // An interrupted poll is retried. Any other error ends the thread.
    if (::poll(p, 2, -1) < 0 && errno != EINTR) break;
    if (p[1].revents) break;
    if (!(p[0].revents & POLLIN)) continue;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    UniqueFd conn(::accept4(listenFd_, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC));
    if (!conn) continue;
    std::lock_guard lock(mutex_);
    // A connection is handed over only while a fetch waits, nothing has been delivered yet and the
    // peer's address, converted to host order, equals pendingOwner_.
    if (pending_ && delivered_ < 0 && ntohl(from.sin_addr.s_addr) == pendingOwner_) {
      delivered_ = conn.release();
      arrived_.notify_all();
    } else {
      ++refused_;  // closed unread as `conn` goes
    }
  }
}

UniqueFd FileReceiver::awaitConnection(uint32_t owner, const std::atomic<bool>& cancel,
                                       std::string& error) {
  std::unique_lock lock(mutex_);
  // Waits up to connectWait in slices, checking cancel at each one.
  auto deadline = Clock::now() + options_.connectWait;
  (void)owner;
  while (delivered_ < 0) {
    if (cancel) {
      error = "cancelled";
      break;
    }
    if (Clock::now() >= deadline) {
      error = "the owner did not connect";
      break;
    }
    arrived_.wait_for(lock, kPollSlice);
  }
  // pending_ is cleared whatever the outcome, so the acceptor refuses a late connection. On cancel
  // or time-out an empty UniqueFd is returned.
  pending_ = false;
  UniqueFd conn(delivered_);
  delivered_ = -1;
  return conn;
}

FetchResult FileReceiver::fetch(const FetchRequest& request, const std::function<bool()>& ask,
                                const Progress& progress, const std::atomic<bool>& cancel) {
  // Only one fetch at a time, because delivered_ and pendingOwner_ describe a single expected
  // connection.
  std::lock_guard one(fetchMutex_);
  FetchResult result;
  if (!listen(&result.error)) return result;
  {
    // Ready before the request goes out: the owner may connect at once.
    std::lock_guard lock(mutex_);
    // A connection left over from an earlier fetch is discarded so this fetch cannot take it.
    if (delivered_ >= 0) ::close(delivered_);
    delivered_ = -1;
    pending_ = true;
    pendingOwner_ = request.owner;
  }
  if (!ask()) {
    std::lock_guard lock(mutex_);
    pending_ = false;
    result.error = "the request could not be sent (networking off?)";
    return result;
  }
  UniqueFd conn = awaitConnection(request.owner, cancel, result.error);
  if (!conn) {
    // Tells a user cancel apart from a time-out. error already holds the reason set by
    // awaitConnection.
    result.cancelled = cancel;
    return result;
  }
  return receive(conn.get(), request, progress, cancel);
}

FetchResult FileReceiver::receive(int sock, const FetchRequest& request, const Progress& progress,
                                  const std::atomic<bool>& cancel) {
  FetchResult result;
  auto fail = [&](std::string error) {
    result.cancelled = cancel;
    result.error = cancel ? "cancelled" : std::move(error);
    return result;
  };
  // Large enough both for header reads of up to headerLimit and for data reads of bufferSize.
  std::vector<char> buffer(std::max<size_t>(options_.bufferSize, options_.headerLimit));

  // The header: lines without "[SendFile]" are skipped, within the byte and time bounds.
  std::string head;
  std::optional<SendFileHeader> header;
  auto headerDeadline = Clock::now() + options_.headerWait;
  size_t consumed = 0;
  while (!header) {
    size_t lf = head.find('\n');
    if (lf != std::string::npos) {
      std::string_view line(head.data(), lf);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // A line that does not parse leaves header empty and the loop goes on. consumed counts
      // skipped lines against headerLimit.
      header = parseSendFileHeader(line);
      consumed += lf + 1;
      head.erase(0, lf + 1);
      continue;
    }
    // With headerLimit 4096 and 4000 bytes consumed, the next read asks for at most 96 bytes. If
    // they hold no line end, this check fails.
    if (consumed + head.size() >= options_.headerLimit) return fail("the header line is too long");
    if (cancel) return fail("cancelled");
    if (Clock::now() >= headerDeadline) return fail("no header line within the time allowed");
    pollfd p{sock, POLLIN, 0};
    if (::poll(&p, 1, sliceMillis(headerDeadline)) <= 0) continue;
    // Bytes after the header line may land in head too. They are file data.
    ssize_t n = ::recv(sock, buffer.data(), options_.headerLimit - consumed - head.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("the owner closed the connection before the header");
    head.append(buffer.data(), static_cast<size_t>(n));
  }
  result.size = header->FileSize;

  std::string name = plainFileName(request.remotePath);
  std::string part;
  UniqueFd file = createPart(request.folder, name, part);
  if (!file) return fail("cannot create a file in " + request.folder + ": " + std::strerror(errno));
  auto dropPart = [&] {
    file.reset();
    ::unlink(part.c_str());
  };
  // The whole slice goes into tv_usec as 200000 microseconds, with tv_sec left at 0.
  timeval slice{0, static_cast<suseconds_t>(std::chrono::microseconds(kPollSlice).count())};
  ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
  uint64_t received = 0;
  // Bytes read along with the header are written first, but never more than FileSize of them.
  size_t extra = std::min<uint64_t>(head.size(), header->FileSize);
  if (extra > 0 && !writeAll(file.get(), head.data(), extra)) {
    dropPart();
    return fail(std::string("cannot write the received file: ") + std::strerror(errno));
  }
  received = extra;
  auto lastData = Clock::now();
  // Starts at the epoch so the first chunk is reported at once.
  auto lastReport = Clock::time_point{};
  while (received < header->FileSize) {
    if (cancel) {
      dropPart();
      return fail("cancelled");
    }
    if (Clock::now() - lastData >= options_.stallTimeout) {
      dropPart();
      return fail("the transfer stalled after " + std::to_string(received) + " of " +
                  std::to_string(header->FileSize) + " bytes");
    }
    // A blocking read that wakes at least every slice (the socket's receive time-out) to
    // look at the cancel flag and the stall: no poll call per read while data flows.
    size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), header->FileSize - received));
    ssize_t n = ::recv(sock, buffer.data(), want, 0);
    // EAGAIN here is the receive time-out expiring, not an error. The loop goes back to check
    // cancel and the stall timer.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) {
      dropPart();
      return fail("the owner closed the connection after " + std::to_string(received) + " of " +
                  std::to_string(header->FileSize) + " bytes");
    }
    if (!writeAll(file.get(), buffer.data(), static_cast<size_t>(n))) {
      // errno is saved before dropPart, whose unlink may change it.
      int err = errno;
      dropPart();
      return fail(std::string("cannot write the received file: ") + std::strerror(err));
    }
    received += static_cast<uint64_t>(n);
    lastData = Clock::now();
    if (progress && lastData - lastReport >= kProgressInterval) {
      lastReport = lastData;
      progress(received, header->FileSize);
    }
  }
  // A write error may only surface at close. The descriptor is released first so UniqueFd does not
  // close it a second time.
  if (::close(file.release()) != 0) {
    ::unlink(part.c_str());
    return fail(std::string("cannot write the received file: ") + std::strerror(errno));
  }
  if (!placeFile(part, request.folder, name, request.replace, result.savedPath, result.error)) {
    ::unlink(part.c_str());
    return result;
  }
  // A last report with the full count, because the throttle may have skipped the final chunk.
  if (progress) progress(received, header->FileSize);
  result.ok = true;
  result.bytes = received;
  return result;
}

}  // namespace morvane::lan
