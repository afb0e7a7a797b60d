/*
 * Stands in for a LAN host inside a network namespace of NetnsLab. It binds a broadcast-capable
 * UDP socket to the LAN port, sends messages stamped with a sender node and a rising ExactTime,
 * and collects datagrams that contain a given command.
 */
#include "support/HostSocket.h"

#include "lan/LanMessage.h"
#include "lan/UdpTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string_view>

namespace morvane::test {

HostSocket::HostSocket(NetnsLab& lab, int n) {
  inNamespace(lab.host(n), [&] {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_port = htons(lan::kLanPort);
    // If bind fails, the socket is closed and fd_ is left unset; the destructor closes only a
    // valid descriptor.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0) {
      ::close(fd);
      return;
    }
    // A 200 ms receive timeout keeps `heard` from blocking past its window by more than that.
    timeval timeout{0, 200000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    fd_ = fd;
  });
}

HostSocket::~HostSocket() {
  if (fd_ >= 0) ::close(fd_);
}

void HostSocket::send(const std::string& to, std::string message) {
  message = lan::setNode(message, "HardcodeAndPcName", "forge|forger");
  // clock_ grows by one with each send, so every message carries a newer ExactTime.
  message = lan::setNode(message, "ExactTime", std::to_string(++clock_));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(lan::kLanPort);
  inet_pton(AF_INET, to.c_str(), &address.sin_addr);
  ::sendto(fd_, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

std::vector<std::string> HostSocket::heard(const std::string& command, std::chrono::milliseconds window) {
  std::vector<std::string> out;
  char buffer[lan::kMaxDatagram];
  // Each recv may wait up to 200 ms, so the loop can run that much past `window`. Datagrams that
  // do not contain `command` as a substring are dropped.
  for (auto end = std::chrono::steady_clock::now() + window; std::chrono::steady_clock::now() < end;) {
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n > 0 && std::string_view(buffer, size_t(n)).find(command) != std::string_view::npos)
      out.emplace_back(buffer, size_t(n));
  }
  return out;
}

}  // namespace morvane::test
