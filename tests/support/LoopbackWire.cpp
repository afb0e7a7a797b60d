/*
 * Each added peer gets a loopback UDP socket on a free port and a reader thread. The reader
 * unwraps incoming datagrams and passes them to that peer's receive path. send wraps a message
 * with the sender's nominal address and posts it from the sender's socket to the receiver's. ends_
 * is read without the lock, so every add happens before traffic starts.
 */
#include "support/LoopbackWire.h"

#include "lan/LanMessage.h"
#include "lan/UdpTransport.h"
#include "platform/NetworkAdapters.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace morvane::test {

LoopbackWire::~LoopbackWire() {
  stopping_ = true;
  for (auto& [ip, end] : ends_) {
    // Readers are joined before their sockets close, so none polls a closed descriptor.
    if (end.reader.joinable()) end.reader.join();
    ::close(end.fd);
  }
}

bool LoopbackWire::add(const std::string& ip, lan::LanService& lan) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  int buffer = 4 << 20;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    ::close(fd);
    return false;
  }
  End& end = ends_[ip];
  end.lan = &lan;
  end.fd = fd;
  end.port = ntohs(sa.sin_port);
  end.reader = std::thread([this, fd, &lan] {
    char data[lan::kMaxDatagram];
    while (!stopping_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      const ssize_t n = ::recvfrom(fd, data, sizeof data, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
      if (n <= 0) continue;
      // The first bytes name the nominal sender (up to a NUL), the rest is the datagram.
      std::string_view bytes(data, size_t(n));
      const size_t nul = bytes.find('\0');
      // Datagrams without a NUL, or with a sender address that does not parse, are dropped.
      if (nul == std::string_view::npos) continue;
      uint32_t source = 0;
      if (!platform::parseIpv4(std::string(bytes.substr(0, nul)), source)) continue;
      lan.receiveDatagram(bytes.substr(nul + 1), source);
    }
  });
  return true;
}

size_t LoopbackWire::send(const std::string& from, const std::string& to, std::string message) {
  {
    std::lock_guard lock(mutex_);
    // Recorded before the lookup, so sends to unknown addresses also appear in destinations().
    destinations_.push_back(to);
  }
  auto it = ends_.find(to);
  auto self = ends_.find(from);
  if (it == ends_.end() || self == ends_.end()) {
    ++unknown_;
    return 0;
  }
  message = lan::setNode(std::move(message), "HardcodeAndPcName", "wire|" + from);
  // One counter serves all peers: successive sends carry ExactTime 1, 2, 3, and so on.
  message = lan::setNode(std::move(message), "ExactTime", std::to_string(++clock_));
  const std::string datagram = from + std::string(1, '\0') + message;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(it->second.port);
  const ssize_t sent = ::sendto(self->second.fd, datagram.data(), datagram.size(), 0,
                                reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  // A short send counts as 0.
  return sent == static_cast<ssize_t>(datagram.size()) ? 1 : 0;
}

std::vector<std::string> LoopbackWire::destinations() const {
  std::lock_guard lock(mutex_);
  return destinations_;
}

}  // namespace morvane::test
