/*
 * Carries LAN messages over UDP on port_. startListener binds a broadcast-capable socket on all
 * interfaces and runs listenLoop on a jthread. That loop polls the socket together with an
 * eventfd, and stopListener writes to the eventfd to end it. The sender is a second broadcast
 * socket whose descriptor sits in an atomic. broadcast, unicast and deactivateSender all hold
 * sendMutex_, so no send runs on a descriptor while it is being closed. sendFrom picks the
 * outgoing adapter and source address for each datagram through IP_PKTINFO.
 */
#include "lan/UdpTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace morvane::lan {
namespace {

// Both arguments are in host order; the result holds them in network order, as the socket calls
// need.
sockaddr_in socketAddress(uint32_t hostOrder, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(hostOrder);
  return sa;
}

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A UDP socket allowed to broadcast; -1 with the reason in *error.
int openBroadcastSocket(std::string* error) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = errnoText("socket");
    return -1;
  }
  // Without SO_BROADCAST the kernel refuses sends to a broadcast address.
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  return fd;
}

}  // namespace

UdpTransport::~UdpTransport() {
  stopListener();
  deactivateSender();
}

bool UdpTransport::startListener(Receiver receiver, std::string* error) {
  // A second start while running keeps the running listener, and the new receiver is dropped.
  if (listening()) return true;
  int fd = openBroadcastSocket(error);
  if (fd < 0) return false;
  // Room for a burst of result messages while the dispatcher is busy; the kernel caps it.
  int buffer = 1 << 20;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  sockaddr_in sa = socketAddress(INADDR_ANY, port_);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    if (error) *error = errnoText("bind");
    ::close(fd);
    return false;
  }
  // The eventfd is what ends the blocking poll in listenLoop; it is nonblocking, so the write in
  // stopListener never stalls.
  int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    if (error) *error = errnoText("eventfd");
    ::close(fd);
    return false;
  }
  listenFd_ = fd;
  wakeFd_ = wake;
  // Both descriptors are stored before the thread starts, so listenLoop reads them already set.
  listener_ = std::jthread([this, receiver = std::move(receiver)] { listenLoop(receiver); });
  return true;
}

void UdpTransport::stopListener() {
  if (!listening()) return;
  // Writing 1 makes the eventfd readable, and listenLoop returns on it. The descriptors are closed
  // only after the join, so the thread never polls a closed one.
  uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
  if (listener_.joinable()) listener_.join();
  ::close(listenFd_);
  ::close(wakeFd_);
  listenFd_ = -1;
  wakeFd_ = -1;
}

void UdpTransport::listenLoop(Receiver receiver) {
  std::vector<char> buffer(kMaxDatagram);
  pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  for (;;) {
    // A timeout of -1 blocks until a datagram or the wake-up arrives. EINTR retries, and any other
    // error ends the thread.
    int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake-up wins over waiting datagrams, which are left unread once a stop is asked.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    // Drain what is waiting before polling again; the wake-up is checked between batches.
    for (int batch = 0; batch < 256; ++batch) {
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      // MSG_TRUNC makes recvfrom return the datagram's full length even when only 8192 bytes fit.
      // A 9000-byte datagram therefore returns 9000 and is counted and skipped instead of being
      // handed on cut short. MSG_DONTWAIT ends the batch with an error once the queue is empty.
      ssize_t n = ::recvfrom(listenFd_, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                             reinterpret_cast<sockaddr*>(&from), &fromLen);
      if (n < 0) break;
      if (static_cast<size_t>(n) > buffer.size()) {
        ++oversize_;
        continue;
      }
      // The view points into the reused buffer and is valid only during the call.
      receiver(std::string_view(buffer.data(), static_cast<size_t>(n)),
               ntohl(from.sin_addr.s_addr));
    }
  }
}

bool UdpTransport::activateSender(std::string* error) {
  if (senderActive()) return true;
  int fd = openBroadcastSocket(error);
  if (fd < 0) return false;
  senderFd_ = fd;
  return true;
}

void UdpTransport::deactivateSender() {
  std::lock_guard lock(sendMutex_);
  // The atomic is cleared before the close, so senderActive() is false at once. The lock waits for
  // any send in progress.
  int fd = senderFd_.exchange(-1);
  if (fd >= 0) ::close(fd);
}

bool UdpTransport::sendFrom(const platform::NetworkAdapter& adapter, uint32_t destination,
                            std::string_view message) {
  // The source address and the outgoing adapter are chosen per datagram (IP_PKTINFO), which
  // is what binding the sender to each adapter in turn achieves, without a socket per adapter.
  sockaddr_in to = socketAddress(destination, port_);
  iovec iov{const_cast<char*>(message.data()), message.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr msg{};
  msg.msg_name = &to;
  msg.msg_namelen = sizeof to;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = IPPROTO_IP;
  c->cmsg_type = IP_PKTINFO;
  c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  in_pktinfo info{};
  // The adapter index selects the outgoing interface, and ipi_spec_dst the source address.
  info.ipi_ifindex = static_cast<int>(adapter.index);
  info.ipi_spec_dst.s_addr = htonl(adapter.address);
  std::memcpy(CMSG_DATA(c), &info, sizeof info);
  // A short or failed send counts as failure.
  return ::sendmsg(senderFd_.load(), &msg, MSG_NOSIGNAL) == static_cast<ssize_t>(message.size());
}

size_t UdpTransport::broadcast(std::string_view message) {
  std::lock_guard lock(sendMutex_);
  // The check runs under the lock, so the descriptor cannot be closed between the check and the
  // sends.
  if (senderFd_.load() < 0 || message.size() > kMaxDatagram) return 0;
  size_t sent = 0;
  // Example: two working adapters give 4. If the second adapter's first send fails, the result is
  // 2.
  for (const auto& adapter : platform::lanAdapters()) {
    if (!sendFrom(adapter, adapter.broadcast, message)) break;
    ++sent;
    if (!sendFrom(adapter, INADDR_BROADCAST, message)) break;
    ++sent;
  }
  return sent;
}

size_t UdpTransport::unicast(uint32_t address, std::string_view message) {
  std::lock_guard lock(sendMutex_);
  if (senderFd_.load() < 0 || message.size() > kMaxDatagram) return 0;
  size_t sent = 0;
  // A failing adapter is skipped, so the count is the number of adapters that sent.
  for (const auto& adapter : platform::lanAdapters())
    if (sendFrom(adapter, address, message)) ++sent;
  return sent;
}

bool isPortInUse(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in sa = socketAddress(INADDR_ANY, port);
  // Any bind error other than EADDRINUSE counts as free. Short-circuiting means errno is read only
  // after a failed bind.
  bool inUse = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno == EADDRINUSE;
  ::close(fd);
  return inUse;
}

}  // namespace morvane::lan
