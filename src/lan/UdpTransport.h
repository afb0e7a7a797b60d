#pragma once

#include "platform/NetworkAdapters.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace morvane::lan {

inline constexpr uint16_t kLanPort = 9862;
// The receive buffer of every peer: a longer message cannot arrive whole, so it is neither
// sent nor accepted.
inline constexpr size_t kMaxDatagram = 8192;

// UDP for the LAN messages, on plain POSIX sockets: a listener on all interfaces that
// receives broadcasts and hands each datagram to a callback on its own thread, and a sender
// that broadcasts through every LAN adapter or unicasts to one address. Sends are serialised.
class UdpTransport {
public:
  // Called on the listener thread with the datagram's bytes and its source (host order).
  using Receiver = std::function<void(std::string_view bytes, uint32_t sourceAddress)>;

  UdpTransport() = default;
  UdpTransport(const UdpTransport&) = delete;
  UdpTransport& operator=(const UdpTransport&) = delete;
  ~UdpTransport();

  void setPort(uint16_t port) { port_ = port; }
  uint16_t port() const { return port_; }

  // Binds 0.0.0.0:port with broadcast reception and starts the listener thread. On failure
  // returns false and the reason in `error`.
  bool startListener(Receiver receiver, std::string* error = nullptr);
  void stopListener();
  bool listening() const { return listenFd_ >= 0; }

  bool activateSender(std::string* error = nullptr);
  void deactivateSender();
  bool senderActive() const { return senderFd_.load() >= 0; }

  // For each LAN adapter: one datagram to its broadcast address and one to 255.255.255.255
  // out of that adapter, both from the adapter's address. Stops at the first failing adapter.
  // Returns the number of datagrams sent (0 while the sender is inactive or for a message
  // over kMaxDatagram).
  size_t broadcast(std::string_view message);
  // One datagram to `address` from each LAN adapter; a failing adapter does not stop the
  // others.
  size_t unicast(uint32_t address, std::string_view message);

  // Datagrams the listener refused before queueing: too long, or the receiver saw none.
  uint64_t oversizeDropped() const { return oversize_.load(); }

private:
  bool sendFrom(const platform::NetworkAdapter& adapter, uint32_t destination,
                std::string_view message);
  void listenLoop(Receiver receiver);

  uint16_t port_ = kLanPort;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  std::jthread listener_;
  std::atomic<int> senderFd_{-1};
  std::mutex sendMutex_;
  std::atomic<uint64_t> oversize_{0};
};

// The port check of "Connect to Network": the port counts as in use only when binding a TCP
// socket to the wildcard address on it fails with "address in use".
bool isPortInUse(uint16_t port);

}  // namespace morvane::lan
