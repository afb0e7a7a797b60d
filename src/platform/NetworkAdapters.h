#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvane::platform {

// One IPv4 address of a network adapter, as the operating system lists it.
struct NetworkAdapter {
  std::string name;       // interface name ("eth0")
  unsigned index = 0;     // interface index
  uint32_t address = 0;   // host byte order
  uint32_t broadcast = 0; // the subnet broadcast address; 0 when the adapter has none
  bool up = false;
  bool loopback = false;
};

// The IPv4 addresses of the adapters, in the order the system lists them, read afresh on
// every call (adapters come and go). Empty when the table cannot be read.
std::vector<NetworkAdapter> listIpv4Adapters();

// The adapters a LAN peer talks through: up, not loopback, able to broadcast.
std::vector<NetworkAdapter> lanAdapters();

std::string formatIpv4(uint32_t hostOrder);
// Dotted quad to host byte order; false for anything else.
bool parseIpv4(const std::string& text, uint32_t& hostOrder);

}  // namespace morvane::platform
