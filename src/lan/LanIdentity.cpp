/*
 * Works out how this computer names itself on the LAN: a hashed machine id, the host name and the
 * first usable IPv4 address.
 */
#include "lan/LanIdentity.h"

#include "base/FileIO.h"
#include "platform/NetworkAdapters.h"

#include <sodium.h>

#include <unistd.h>

namespace morvane::lan {

std::string machineIdFrom(const std::string& machineIdFile) {
  std::string content;
  // An empty file counts as unreadable, so the id then hashes "host:" plus the host name.
  if (!readWholeFile(machineIdFile, content) || content.empty()) content = "host:" + localPcName();
  // The key only separates this use of the id from any other hash of the same file.
  if (sodium_init() < 0) return {};
  static constexpr unsigned char kKey[] = "Morvane LAN machine id";
  unsigned char hash[16];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(content.data()),
                     content.size(), kKey, sizeof kKey - 1);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Each of the 16 bytes becomes two lower-case digits, high half first, so 0xA7 gives "a7".
  for (unsigned char b : hash) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

std::string localPcName() {
  char name[256] = {};
  // The zeroed buffer and the size minus one keep a terminating NUL even if the name is cut; a
  // failed call gives "localhost".
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

std::string getLocalIp() {
  // Adapters are taken in the order listIpv4Adapters returns them.
  for (const auto& a : platform::listIpv4Adapters())
    if (a.up && !a.loopback) return platform::formatIpv4(a.address);
  return {};
}

}  // namespace morvane::lan
