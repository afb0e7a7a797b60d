/*
 * Serves file requests on the owner's side. sendFile checks the requested path against the shared
 * text and name folders, opens it, and starts one thread per send that runs run(). Each thread
 * connects back to the asker, writes the header line and streams the file with sendfile;
 * finished() then updates the counters and the busy flag. The list of sends, the counters and
 * stopping_ share mutex_, and each send publishes its socket there so fileGetOk and stop can shut
 * it from other threads. Ended sends stay in the list until the next sendFile reaps them or stop
 * joins them.
 */
#include "lan/FileSender.h"

#include "base/DebugLog.h"
#include "lan/ShareLists.h"
#include "lan/SharedFileOpen.h"
#include "lan/UniqueFd.h"
#include "platform/NetworkAdapters.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace morvane::lan {
namespace {

// Large enough that the kernel streams without pause, small enough that a stop is seen soon.
constexpr size_t kSendfileChunk = 16 * 1024 * 1024;

// Narrows a duration to the int milliseconds that poll takes; 10000 ms gives 10000.
int millis(std::chrono::milliseconds d) { return static_cast<int>(d.count()); }

// A connected socket to `address`:`port`, or an invalid one after `timeout`.
UniqueFd connectTo(uint32_t address, uint16_t port, std::chrono::milliseconds timeout, std::string& error) {
  // The socket starts non-blocking so the connect can be bounded by poll, and it is made blocking
  // again before it is returned, so later writes wait on SO_SNDTIMEO instead.
  UniqueFd sock(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!sock) {
    error = std::strerror(errno);
    return {};
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(address);
  if (::connect(sock.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    if (errno != EINPROGRESS) {
      error = std::strerror(errno);
      return {};
    }
    pollfd p{sock.get(), POLLOUT, 0};
    int ready = ::poll(&p, 1, millis(timeout));
    int soError = 0;
    socklen_t len = sizeof soError;
    // poll returning 0 is the timeout and a negative return leaves errno set; a socket that polls
    // ready can still hold a failed connect in SO_ERROR, whose code is then reported.
    if (ready <= 0 || ::getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
      error = ready == 0 ? "connect timed out" : std::strerror(soError ? soError : errno);
      return {};
    }
  }
  ::fcntl(sock.get(), F_SETFL, ::fcntl(sock.get(), F_GETFL) & ~O_NONBLOCK);
  return sock;
}

// Writes the whole string, looping over partial sends and retrying on EINTR. MSG_NOSIGNAL turns a
// closed peer into a false return instead of SIGPIPE, and a zero-byte send also returns false.
bool sendAll(int sock, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(sock, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// One send: the checked open file, the asker's address and the name the header announces. socket
// is -1 except while connected, and done turns true once finished() has run, which is what lets
// reap join the thread.
struct FileSender::Send {
  SharedFile file;
  uint32_t address = 0;
  std::string name;
  std::atomic<int> socket{-1};
  std::atomic<bool> done{false};
  std::thread thread;
};

FileSender::FileSender(const ShareLists& shares, DebugLog& log, BusyChanged busyChanged)
    : shares_(shares), log_(log), busyChanged_(std::move(busyChanged)) {}

FileSender::~FileSender() { stop(); }

bool FileSender::sendFile(const std::string& path, uint32_t sourceAddress, std::string* why) {
  // Ended threads are joined and freed first, so the list does not grow with finished sends.
  reap();
  // Every refusal counts in refused_, but the log line is limited to one per source address every
  // 10 seconds, and it is written after the lock is released.
  auto refuse = [&](const std::string& reason) {
    bool log;
    {
      std::lock_guard lock(mutex_);
      ++refused_;
      // The log must not become a flood's target.
      log = logLimit_.allow(sourceAddress, std::chrono::seconds(10));
    }
    if (log)
      log_.write("file request from " + platform::formatIpv4(sourceAddress) + " refused: " + reason);
    if (why) *why = reason;
    return false;
  };
  auto folders = shares_.ShareTextFolders();
  for (auto& folder : shares_.ShareNameFolders()) folders.push_back(folder);
  SharedFile file = openSharedFile(path, folders);
  if (!file) return refuse(file.error);

  auto send = std::make_unique<Send>();
  send->file = std::move(file);
  send->address = sourceAddress;
  // The name part of the path the peer asked for: what it knows the file as.
  send->name = path.substr(path.find_last_of('/') + 1);
  Send* raw = send.get();
  std::unique_lock lock(mutex_);
  if (stopping_ || running_ >= options_.maxRunning) {
    std::string reason = stopping_ ? "stopping" : "too many transfers running";
    lock.unlock();
    return refuse(reason);
  }
  ++running_;
  sends_.push_back(std::move(send));
  // The thread is created while mutex_ is held, so run cannot reach finished() and be marked done
  // before raw->thread is assigned; reap and stop take the same lock before they join.
  raw->thread = std::thread([this, raw] { run(*raw); });
  // busyChanged(true) goes out only for the send that took the count from 0 to 1, and only after
  // the lock is released.
  bool first = running_ == 1;
  lock.unlock();
  if (first && busyChanged_) busyChanged_(true);
  return true;
}

void FileSender::run(Send& send) {
  // sendfile has no MSG_NOSIGNAL: a peer that goes away must give EPIPE here, not end the
  // program. A SIGPIPE left pending on this thread goes with it.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

  std::string error;
  std::string peer = platform::formatIpv4(send.address);
  UniqueFd sock = connectTo(send.address, options_.port, options_.connectTimeout, error);
  bool complete = false;
  if (sock) {
    {
      std::lock_guard lock(mutex_);
      // Publishing the socket and checking stopping_ under one lock covers a stop() that ran
      // between the connect and this point: such a send is shut at once instead of running to the
      // end.
      send.socket = sock.get();
      if (stopping_) ::shutdown(sock.get(), SHUT_RDWR);
    }
    // The stall timeout is split into seconds and microseconds: 30000 ms gives 30 s and 0 µs, and
    // 1500 ms gives 1 s and 500000 µs. A write blocked past it fails with EAGAIN, which is
    // reported as a stalled receiver.
    timeval stall{options_.stallTimeout.count() / 1000,
                  static_cast<suseconds_t>(options_.stallTimeout.count() % 1000 * 1000)};
    ::setsockopt(sock.get(), SOL_SOCKET, SO_SNDTIMEO, &stall, sizeof stall);
    if (sendAll(sock.get(), buildSendFileHeader(send.name, send.file.size))) {
      off_t offset = 0;
      auto size = static_cast<off_t>(send.file.size);
      while (offset < size) {
        // sendfile advances offset itself, so a 40 MiB file goes out as 16, 16 and 8 MiB. An empty
        // file skips the loop and counts as complete.
        size_t chunk = static_cast<size_t>(std::min<off_t>(size - offset, kSendfileChunk));
        ssize_t n = ::sendfile(sock.get(), send.file.fd.get(), &offset, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          error = n == 0 ? "the file became shorter while it was sent"
                         : (errno == EAGAIN ? "the receiver stalled" : std::strerror(errno));
          break;
        }
      }
      complete = offset == size;
    } else {
      error = "cannot write the header";
    }
    if (complete) {
      // The connection stays until the receiver has its bytes: it answers "[FileGetOk]"
      // (fileGetOk shuts the socket) and closes its end; either ends this wait.
      ::shutdown(sock.get(), SHUT_WR);
      pollfd p{sock.get(), POLLIN, 0};
      ::poll(&p, 1, millis(options_.stallTimeout));
    }
    // socket goes back to -1 under the lock before sock closes at the end of this scope, so
    // fileGetOk or stop never shut a descriptor number that has been reused.
    std::lock_guard lock(mutex_);
    send.socket = -1;
  }
  if (!complete)
    log_.write("sending " + send.file.realPath + " to " + peer + " failed: " + error);
  send.file.fd.reset();
  finished(send, complete);
}

// Counts a complete send, marks the send done for reap and wakes idle_ waiters. busyChanged(false)
// goes out only when the count returns to 0, after the lock is released.
void FileSender::finished(Send& send, bool complete) {
  bool last;
  {
    std::lock_guard lock(mutex_);
    if (complete) ++sent_;
    send.done = true;
    last = --running_ == 0;
    idle_.notify_all();
  }
  if (last && busyChanged_) busyChanged_(false);
}

// Shuts every send to that address that still holds a socket, which also ends the wait that
// follows the last byte in run().
void FileSender::fileGetOk(uint32_t sourceAddress) {
  std::lock_guard lock(mutex_);
  for (auto& send : sends_)
    if (send->address == sourceAddress && send->socket >= 0) ::shutdown(send->socket, SHUT_RDWR);
}

// Ended sends are moved out under the lock and joined outside it. A thread marked done may still
// be returning from finished(), so join can wait briefly.
void FileSender::reap() {
  std::list<std::unique_ptr<Send>> ended;
  {
    std::lock_guard lock(mutex_);
    for (auto it = sends_.begin(); it != sends_.end();) {
      if ((*it)->done) {
        ended.push_back(std::move(*it));
        it = sends_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& send : ended) send->thread.join();
}

// stopping_ makes sendFile refuse and makes a send that connects later shut itself. The list is
// then taken whole and each thread is joined outside the lock, because each thread's finished()
// takes mutex_.
void FileSender::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& send : sends_)
      if (send->socket >= 0) ::shutdown(send->socket, SHUT_RDWR);
  }
  std::list<std::unique_ptr<Send>> all;
  {
    std::lock_guard lock(mutex_);
    all.swap(sends_);
  }
  for (auto& send : all) send->thread.join();
}

// Read under mutex_ because send threads change the counters.
size_t FileSender::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

uint64_t FileSender::sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

uint64_t FileSender::refused() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

}  // namespace morvane::lan
