/*
 * Byte-level helpers for the socket exchange between the engine and its child. writeAll and
 * readExact loop over partial transfers and EINTR, and readExact can be bounded by a deadline
 * through poll. The encoders build the little-endian framing that both sides parse.
 */
#include "extract/ExtractorProtocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace morvane::extractor_protocol {

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. ENOTSOCK falls back to
    // write for descriptors that are not sockets.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool readExact(int fd, char* buffer, size_t size,
               const std::chrono::steady_clock::time_point* deadline, bool* timedOut) {
  if (timedOut) *timedOut = false;
  size_t done = 0;
  while (done < size) {
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        if (timedOut) *timedOut = true;
        return false;
      }
      pollfd p{fd, POLLIN, 0};
      // One millisecond is added so poll does not wake just short of the deadline, and the wait is
      // capped at 2^30 to fit an int. A poll result of 0 loops back to the deadline check.
      int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30)));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return false;
      if (r == 0) continue;
    }
    ssize_t n = ::read(fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 is end of stream and fails without setting timedOut.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

namespace {
// Writes the low `bytes` bytes of `value`, least significant first: 300 with 4 bytes gives 2C 01
// 00 00.
void putLe(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
}  // namespace

// Kind 'D' with payload "ab" gives 'D' 02 00 00 00 'a' 'b'.
std::string encodeRequest(char kind, std::string_view payload) {
  std::string out(1, kind);
  putLe(out, payload.size(), 4);
  out.append(payload);
  return out;
}

std::string encodeReplyHeader(char status, uint64_t size) {
  std::string out(1, status);
  putLe(out, size, 8);
  return out;
}

}  // namespace morvane::extractor_protocol
