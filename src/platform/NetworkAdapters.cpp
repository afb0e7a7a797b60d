/*
 * Reads the system's interface address list with getifaddrs, keeps only IPv4 entries and turns
 * each into a NetworkAdapter with its addresses in host byte order. lanAdapters narrows that list,
 * and the two Ipv4 helpers convert between host byte order and dotted text.
 */
#include "platform/NetworkAdapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace morvane::platform {

std::vector<NetworkAdapter> listIpv4Adapters() {
  std::vector<NetworkAdapter> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    NetworkAdapter adapter;
    adapter.name = a->ifa_name ? a->ifa_name : "";
    adapter.index = ::if_nametoindex(adapter.name.c_str());
    adapter.address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
    // Without the broadcast flag and an IPv4 broadcast address, broadcast stays 0, which
    // lanAdapters then drops.
    if ((a->ifa_flags & IFF_BROADCAST) && a->ifa_broadaddr &&
        a->ifa_broadaddr->sa_family == AF_INET)
      adapter.broadcast =
          ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_broadaddr)->sin_addr.s_addr);
    adapter.up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
    // A 127.x.x.x address counts as loopback even on an interface not flagged so.
    adapter.loopback = (a->ifa_flags & IFF_LOOPBACK) || (adapter.address >> 24) == 127;
    out.push_back(std::move(adapter));
  }
  ::freeifaddrs(list);
  return out;
}

std::vector<NetworkAdapter> lanAdapters() {
  std::vector<NetworkAdapter> out;
  for (auto& a : listIpv4Adapters())
    if (a.up && !a.loopback && a.broadcast != 0 && a.index != 0) out.push_back(std::move(a));
  return out;
}

std::string formatIpv4(uint32_t hostOrder) {
  return std::to_string(hostOrder >> 24) + "." + std::to_string((hostOrder >> 16) & 0xFF) + "." +
         std::to_string((hostOrder >> 8) & 0xFF) + "." + std::to_string(hostOrder & 0xFF);
}

bool parseIpv4(const std::string& text, uint32_t& hostOrder) {
  in_addr a{};
  if (::inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  hostOrder = ntohl(a.s_addr);
  return true;
}

}  // namespace morvane::platform
